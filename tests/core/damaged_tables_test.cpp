// Every table the program opens, damaged one field at a time (the cases come from the declared
// layouts): a field missing, or a field of another kind. A damaged table is refused with the
// file and the field named and left byte for byte as it was, readable by python3-dbfread; it
// is never taken as an older layout to be rebuilt with a column left blank. Numbers of any
// numeric kind are read alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "core/layouts.h"
#include "platform/dbf/table.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using core::TableLayout;
using core::TablePlace;
using dbf::FieldDef;
using dbf::FieldType;

// The removals that leave an older layout the program converts itself: any field of the
// account list after those every generation had (up to DOP_TAR), any field of the enterprise
// card but NAME, the last field of the budget-sphere records; the fields the service tables
// got with their last upgrade.
bool ConvertsWithout(const std::string& table, const std::string& field);
const std::map<std::string, std::set<std::string>> kOlderLayouts = {
    {"SPS_BUD.DBF", {"RESERVE"}},
    {"EFS13.DBF", {"NOM_ZL"}},
    {"SPS_STG.DBF", {"VSL3", "KD_STV", "NM_RB", "IDENT_PDR", "DOLGN", "STAG0"}},
    {"SPS_LGOT.DBF",
     {"IDENT_STG", "TERR_USL", "POZ_SPS", "OSN_STG", "STAG3", "OSN_VSL", "VSL1", "VSL2", "VSL3", "KD_STV", "NM_RB",
      "IDENT_PDR", "DOLGN", "STAG0"}},
};

bool ConvertsWithout(const std::string& table, const std::string& field) {
  if (table == "SPS_LS.DBF") {
    for (const FieldDef& f : core::LayoutOf(table).fields) {
      if (f.name == "PR_RSCH") return true;  // the first field a generation added
      if (f.name == field) return false;
    }
  }
  if (table == "TUNING.DBF") return field != "NAME";
  auto older = kOlderLayouts.find(table);
  return older != kOlderLayouts.end() && older->second.count(field) > 0;
}

bool Opened(const TableLayout& l) {
  return l.place == TablePlace::ProgramDir || l.place == TablePlace::OldDir || l.place == TablePlace::SprDir ||
         l.place == TablePlace::ReportDir;
}

// A value every field of the kind holds.
dbf::Value Sample(const FieldDef& f) {
  switch (f.type) {
    case FieldType::Character: return std::string(f.width >= 5 ? "Ёлкин" : "Ё");
    case FieldType::Date: return *tx::Date::FromYmd(2024, 12, 31);
    case FieldType::Logical: return true;
    default: return 1.0;
  }
}

// The field in place of `f` that holds another kind of value.
FieldDef OtherKind(const FieldDef& f) {
  switch (f.type) {
    case FieldType::Character: return {f.name, FieldType::Numeric, std::min(f.width, 20), 0};
    case FieldType::Date: return {f.name, FieldType::Character, 8, 0};
    case FieldType::Logical: return {f.name, FieldType::Character, 1, 0};
    default: return {f.name, FieldType::Character, 10, 0};
  }
}

struct Case {
  std::string what;  // for messages
  fs::path file;
  std::string field;     // the field at fault
  bool refused = true;   // else taken (an older layout, or a number of another kind)
  std::string bytes;     // the file as written
  bool peer = false;     // read back by python3-dbfread too
};

// Writes the table with two rows, as a plain DBF writer would (dBase III, FoxPro when a
// binary field is there), with the code-page mark of the layout.
void Write(const fs::path& file, const std::vector<FieldDef>& fields, tx::CodePage cp) {
  bool fox = false;
  int recLen = 1;
  std::vector<int> widths;
  for (const FieldDef& f : fields) {
    int w = f.width;
    if (f.type == FieldType::Date) w = 8;
    if (f.type == FieldType::Logical) w = 1;
    if (f.type == FieldType::Integer || f.type == FieldType::ShortInt) w = 4, fox = true;
    if (f.type == FieldType::Double) w = 8, fox = true;
    widths.push_back(w);
    recLen += w;
  }
  const std::size_t headerLen = 32 + 32 * fields.size() + 1 + (fox ? 263 : 0);
  std::string h(headerLen, '\0');
  h[0] = static_cast<char>(fox ? 0x30 : 0x03);
  h[1] = 124, h[2] = 12, h[3] = 31;
  h[4] = 2;
  h[8] = static_cast<char>(headerLen & 0xFF), h[9] = static_cast<char>(headerLen >> 8);
  h[10] = static_cast<char>(recLen & 0xFF), h[11] = static_cast<char>(recLen >> 8);
  h[29] = static_cast<char>(cp == tx::CodePage::Cp1251 ? 0xC9 : 0x65);
  int off = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    char* d = &h[32 + 32 * i];
    std::memcpy(d, fields[i].name.data(), std::min<std::size_t>(fields[i].name.size(), 10));
    d[11] = fields[i].type == FieldType::ShortInt ? 'I' : static_cast<char>(fields[i].type);
    if (fox) d[12] = static_cast<char>(off);
    d[16] = static_cast<char>(widths[i]);
    d[17] = static_cast<char>(fields[i].type == FieldType::Numeric || fields[i].type == FieldType::Float ? fields[i].decimals : 0);
    off += widths[i];
  }
  h[32 + 32 * fields.size()] = 0x0D;
  std::string rec(1, ' ');
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    const int w = widths[i];
    std::string v;
    switch (f.type) {
      case FieldType::Character: v = tx::Encode(std::get<std::string>(Sample(f)), cp), v.resize(w, ' '); break;
      case FieldType::Date: v = "20241231"; break;
      case FieldType::Logical: v = "T"; break;
      case FieldType::Integer:
      case FieldType::ShortInt: v = std::string("\x01\0\0\0", 4); break;
      case FieldType::Double: {
        const double one = 1.0;
        v.assign(reinterpret_cast<const char*>(&one), 8);
        break;
      }
      default: {
        std::string t = f.decimals > 0 && w >= f.decimals + 2 ? "1." + std::string(f.decimals, '0') : "1";
        v = std::string(w - std::min<int>(w, static_cast<int>(t.size())), ' ') + t.substr(0, w);
      }
    }
    rec += v;
  }
  fs::create_directories(file.parent_path());
  testsupport::WriteFileBytes(file, h + rec + rec + "\x1A");
}

std::string ReadBytes(const fs::path& p) { return testsupport::ReadFileBytes(p); }

TEST(DamagedTables, EveryFieldMissingOrOfAnotherKindIsRefusedNamedAndLeftAsItWas) {
  testsupport::TempDir dir;
  std::vector<Case> cases;
  std::set<std::string> seen;
  int n = 0;
  for (const TableLayout& l : core::AllLayouts()) {
    if (!Opened(l) || !seen.insert(tx::Upper(l.fileName) + "/" + std::to_string(l.fields.size())).second) continue;
    const std::string upper = tx::Upper(l.fileName);
    for (std::size_t i = 0; i < l.fields.size(); ++i) {
      const FieldDef& f = l.fields[i];
      std::vector<FieldDef> missing = l.fields;
      missing.erase(missing.begin() + static_cast<long>(i));
      std::vector<FieldDef> other = l.fields;
      other[i] = OtherKind(f);
      const bool isOlder = ConvertsWithout(upper, tx::Upper(f.name));
      // Another DBF tool reads one table of each layout and damage back, as all are left.
      cases.push_back({l.fileName + " without " + f.name, dir / std::to_string(n++) / l.fileName, f.name, !isOlder, {},
                       i == 0});
      Write(cases.back().file, missing, l.codePage);
      cases.push_back({l.fileName + " with " + f.name + " of another kind", dir / std::to_string(n++) / l.fileName,
                       f.name, true, {}, i == l.fields.size() - 1});
      Write(cases.back().file, other, l.codePage);
      // Numbers of another kind, for the first whole-number field and the first field with
      // decimals of each table: any numeric kind that keeps the decimals is taken (B always, I
      // only for whole numbers).
      const bool firstOfItsKind = dbf::IsNumberType(f.type) &&
                                  std::none_of(l.fields.begin(), l.fields.begin() + static_cast<long>(i), [&](const FieldDef& d) {
                                    return dbf::IsNumberType(d.type) && (d.decimals > 0) == (f.decimals > 0);
                                  });
      if (firstOfItsKind) {
        std::vector<FieldDef> asDouble = l.fields, asInteger = l.fields;
        asDouble[i] = {f.name, FieldType::Double, 8, 0};
        asInteger[i] = {f.name, FieldType::Integer, 4, 0};
        cases.push_back({l.fileName + " with " + f.name + " as B", dir / std::to_string(n++) / l.fileName, f.name,
                         false, {}});
        Write(cases.back().file, asDouble, l.codePage);
        cases.push_back({l.fileName + " with " + f.name + " as I", dir / std::to_string(n++) / l.fileName, f.name,
                         f.decimals > 0, {}});
        Write(cases.back().file, asInteger, l.codePage);
      }
    }
  }
  ASSERT_GT(cases.size(), 2000u);
  for (Case& c : cases) c.bytes = ReadBytes(c.file);

  // The program opens each through its layout check, as every form does.
  dbf::SetLayoutCheck(&core::CheckTableLayout);
  int refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dbf::Table t("Probe");
    t.SetDatabaseName(c.file.parent_path());
    t.SetTableName(c.file.filename().string());
    try {
      t.Open();
      EXPECT_FALSE(c.refused) << "taken";
      if (!c.refused) {
        t.First();
        EXPECT_EQ(t.RecordCount(), 2);
        if (dbf::Field* f = t.FindField(c.field); f && dbf::IsNumberType(f->Type())) {
          EXPECT_EQ(f->AsFloat(), 1.0);
        }
      }
      t.Close();
    } catch (const dbf::Error& e) {
      EXPECT_TRUE(c.refused) << e.what();
      const std::string text = e.what();
      EXPECT_NE(text.find(c.file.filename().string()), std::string::npos) << text;
      EXPECT_NE(text.find(tx::Upper(c.field)), std::string::npos) << text;
      ++refused;
    }
    if (c.refused) {
      EXPECT_EQ(ReadBytes(c.file), c.bytes) << "the refused table changed";
    }
  }
  EXPECT_GT(refused, 1000);

  // Another DBF tool still reads the refused tables whole.
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0) GTEST_SKIP() << "no python3-dbfread";
  std::string list;
  for (const Case& c : cases)
    if (c.refused && c.peer) list += c.file.string() + "\n";
  testsupport::WriteFileBytes(dir / "list.txt", list);
  testsupport::WriteFileBytes(dir / "read.py", R"(import dbfread, sys
for path in open(sys.argv[1], encoding='utf-8').read().split('\n'):
    if not path: continue
    try:
        n = len(list(dbfread.DBF(path, encoding='cp866', char_decode_errors='replace')))
    except Exception as e:
        n = 'error %s' % e
    if n != 2: print(path, n)
)");
  auto r = testsupport::RunCommand("/usr/bin/python3 " + (dir / "read.py").string() + " " + (dir / "list.txt").string() +
                                   " 2>&1");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "") << "tables python3-dbfread does not read with their two rows";
}

}  // namespace
