// The table-layout registry: every declaration is a valid DBF layout, the names a layout
// is looked up by are unique, the layouts agree with the program's own layout tests, and
// the written templates read back with a peer DBF reader.
#include "core/layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/tempdir.h"

namespace {

using core::AllLayouts;
using core::FindLayout;
using core::LayoutOf;
using core::TableLayout;
using core::TablePlace;
using dbf::FieldType;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Where(const TableLayout& l) {
  return l.fileName + (l.firstYear || l.lastYear
                           ? " (" + std::to_string(l.firstYear) + "-" + std::to_string(l.lastYear) + ")"
                           : std::string());
}

int IndexOf(const TableLayout& l, const std::string& name) {
  for (size_t i = 0; i < l.fields.size(); ++i)
    if (Upper(l.fields[i].name) == Upper(name)) return static_cast<int>(i);
  return -1;
}

const dbf::FieldDef& Field(const TableLayout& l, const std::string& name) {
  const int i = IndexOf(l, name);
  if (i < 0) throw std::logic_error(l.fileName + " has no field " + name);
  return l.fields[static_cast<size_t>(i)];
}

TEST(Layouts, EveryLayoutIsAValidTable) {
  ASSERT_FALSE(AllLayouts().empty());
  for (const TableLayout& l : AllLayouts()) {
    SCOPED_TRACE(Where(l));
    EXPECT_FALSE(l.fileName.empty());
    EXPECT_FALSE(l.purpose.empty());
    ASSERT_FALSE(l.fields.empty());
    if (l.place != TablePlace::Memory) {
      const std::string ext = Upper(l.fileName.substr(l.fileName.size() >= 4 ? l.fileName.size() - 4 : 0));
      EXPECT_EQ(ext, ".DBF");
    }
    std::set<std::string> seen;
    long recordLength = 1;  // deletion flag
    for (const dbf::FieldDef& f : l.fields) {
      SCOPED_TRACE(f.name);
      ASSERT_FALSE(f.name.empty());
      EXPECT_LE(f.name.size(), 10u);
      EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(f.name[0])));
      EXPECT_TRUE(std::all_of(f.name.begin(), f.name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
      }));
      EXPECT_TRUE(seen.insert(Upper(f.name)).second) << "duplicate field";
      switch (f.type) {
        case FieldType::Character:
          EXPECT_GE(f.width, 1);
          EXPECT_LE(f.width, 254);
          EXPECT_EQ(f.decimals, 0);
          recordLength += f.width;
          break;
        case FieldType::Numeric:
        case FieldType::Float:
          EXPECT_GE(f.width, 1);
          EXPECT_LE(f.width, 20);
          EXPECT_GE(f.decimals, 0);
          if (f.decimals > 0) {
            EXPECT_LE(f.decimals, f.width - 2);
          }
          recordLength += f.width;
          break;
        case FieldType::Date:
        case FieldType::Double:
        case FieldType::Currency:
        case FieldType::DateTime:
          recordLength += 8;
          break;
        case FieldType::Logical:
          recordLength += 1;
          break;
        case FieldType::Integer:
        case FieldType::ShortInt:
          recordLength += 4;
          break;
        case FieldType::Memo:
          ADD_FAILURE() << "no table of the program has memo fields";
          break;
      }
      // Memory-only types stay in memory tables.
      if (l.place != TablePlace::Memory) {
        EXPECT_NE(f.type, FieldType::Double);
        EXPECT_NE(f.type, FieldType::DateTime);
      }
    }
    EXPECT_LT(recordLength, 65536);
  }
}

// A name is looked up per folder: no two templates land on one file, and versions of an
// import file by year never overlap.
TEST(Layouts, FileNamesAreUniquePerPlace) {
  std::map<std::string, const TableLayout*> templates;
  std::vector<const TableLayout*> others;
  for (const TableLayout& l : AllLayouts()) {
    if (auto folder = core::TemplateFolder(l.place)) {
      const std::string key = folder->string() + "/" + Upper(l.fileName);
      EXPECT_TRUE(templates.emplace(key, &l).second) << "two templates write " << key;
    } else {
      others.push_back(&l);
    }
  }
  for (size_t i = 0; i < others.size(); ++i) {
    for (size_t j = i + 1; j < others.size(); ++j) {
      const TableLayout& a = *others[i];
      const TableLayout& b = *others[j];
      if (a.place != b.place || Upper(a.fileName) != Upper(b.fileName)) continue;
      const int aFirst = a.firstYear, aLast = a.lastYear ? a.lastYear : 9999;
      const int bFirst = b.firstYear, bLast = b.lastYear ? b.lastYear : 9999;
      EXPECT_TRUE(aLast < bFirst || bLast < aFirst) << Where(a) << " overlaps " << Where(b);
    }
  }
}

TEST(Layouts, AccountTableHasTheFullRecordInOrder) {
  const TableLayout& ls = LayoutOf("SPS_LS.DBF");
  EXPECT_EQ(ls.place, TablePlace::ProgramDir);
  EXPECT_EQ(ls.codePage, tx::CodePage::Cp866);
  ASSERT_EQ(ls.fields.size(), 132u);
  EXPECT_EQ(ls.fields.front().name, "FAM");
  EXPECT_EQ(ls.fields.back().name, "TP_NDFL");

  // 1-based positions of the record, with the types that conversions rely on.
  struct Pos {
    int n;
    const char* name;
    FieldType type;
    int width;
  };
  const Pos positions[] = {
      {4, "TN", FieldType::Character, 8},        {7, "DAT_BORN", FieldType::Date, 8},
      {23, "IDENT", FieldType::Numeric, 15},     {24, "STR_NOM", FieldType::Character, 14},
      {30, "COUNT_STG", FieldType::ShortInt, 4}, {31, "PRIZ", FieldType::Logical, 1},
      {41, "SUMMA1", FieldType::Numeric, 15},    {52, "SUMMA12", FieldType::Numeric, 15},
      {53, "SUM_B1", FieldType::Numeric, 15},    {64, "SUM_B12", FieldType::Numeric, 15},
      {65, "PCHK", FieldType::Numeric, 10},      {68, "NM_DOC", FieldType::Character, 40},
      {73, "GRAGD", FieldType::ShortInt, 4},     {88, "OKATO", FieldType::Character, 11},
      {97, "PD_NAL1", FieldType::Numeric, 15},   {103, "PEREDNAL1", FieldType::Numeric, 15},
      {111, "PD_NAL3", FieldType::Numeric, 15},  {117, "ZCH_NAL3", FieldType::Numeric, 15},
      {119, "NAL_NAK", FieldType::Numeric, 15},  {120, "NAL_R1", FieldType::Numeric, 15},
      {125, "SUM_OB3", FieldType::Numeric, 15},  {126, "NAME_PF", FieldType::Character, 10},
      {131, "KR_NDFL", FieldType::ShortInt, 4},  {132, "TP_NDFL", FieldType::ShortInt, 4},
  };
  for (const Pos& p : positions) {
    SCOPED_TRACE(p.name);
    const dbf::FieldDef& f = ls.fields[static_cast<size_t>(p.n - 1)];
    EXPECT_EQ(f.name, p.name);
    EXPECT_EQ(f.type, p.type);
    EXPECT_EQ(f.width, p.width);
  }
  EXPECT_EQ(Field(ls, "IDENT").decimals, 2);
}

// The program tells an older layout by its field count (and a narrow territorial code);
// the templates must never look old, or every opening would convert the table again.
TEST(Layouts, TemplatesPassTheProgramsOwnLayoutTests) {
  struct Rule {
    const char* file;
    size_t moreThan;  // the current layout has more fields than this
  };
  const Rule rules[] = {
      {"sps_ls.dbf", 131}, {"SPS_STG.DBF", 22}, {"SPS_LGOT.DBF", 19}, {"tuning.dbf", 27},
      {"sps_bud.dbf", 27}, {"pay.dbf", 12},     {"old_stg.dbf", 22},  {"old_lgot.dbf", 19},
  };
  for (const Rule& r : rules) {
    SCOPED_TRACE(r.file);
    EXPECT_GT(LayoutOf(r.file).fields.size(), r.moreThan);
  }
  EXPECT_GT(Field(LayoutOf("SPS_STG.DBF"), "TERR_USL").width, 3);
  EXPECT_GT(Field(LayoutOf("SPS_LGOT.DBF"), "TERR_USL").width, 3);

  // The period editor binds the same fields in both service modes.
  const std::pair<const char*, const char*> modes[] = {{"SPS_STG.DBF", "old_stg.dbf"},
                                                       {"SPS_LGOT.DBF", "old_lgot.dbf"}};
  for (const auto& [current, before2002] : modes) {
    const TableLayout& now = LayoutOf(current);
    const TableLayout& old = LayoutOf(before2002);
    ASSERT_EQ(now.fields.size(), old.fields.size());
    for (size_t i = 0; i < now.fields.size(); ++i) EXPECT_EQ(now.fields[i].name, old.fields[i].name);
  }
}

TEST(Layouts, MonthlyFamiliesAreComplete) {
  struct Family {
    const char* file;
    const char* first;
    const char* last;
    int count;  // fields from first to last inclusive
  };
  const Family families[] = {
      {"bs2017.dbf", "TP1", "TP12", 12},          {"bs2017.dbf", "NS1", "NND12", 96},
      {"lg2014.dbf", "S3111", "S4212", 120},      {"lg2017.dbf", "PR_PENS1", "PR_SOC4", 12},
      {"lg2017.dbf", "S3111", "S4212", 120},      {"pn_sum.dbf", "TP1", "NLNP12", 96},
      {"sps_kr.dbf", "STR1", "NKPD4", 16},        {"prch_sum.dbf", "PRCH_N1", "PRCH_N12", 12},
      {"SPS_kor.DBF", "SUMMA1", "SUMMA8", 8},     {"sv_pn.DBF", "DOX_N1", "PRCH_N12", 60},
  };
  for (const Family& fam : families) {
    SCOPED_TRACE(std::string(fam.file) + " " + fam.first);
    const TableLayout& l = LayoutOf(fam.file);
    const int a = IndexOf(l, fam.first), b = IndexOf(l, fam.last);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(b - a + 1, fam.count);
  }
  // Subclass 3.4, subpoints 2-18, October; class 4, subpoints 2-18, December.
  EXPECT_GE(IndexOf(LayoutOf("lg2014.dbf"), "S34210"), 0);
  EXPECT_GE(IndexOf(LayoutOf("lg2014.dbf"), "S4212"), 0);
}

TEST(Layouts, LookupIsCaseInsensitiveAndNamesTheMissingTable) {
  EXPECT_EQ(FindLayout("sps_stg.dbf"), FindLayout("SPS_STG.DBF"));
  EXPECT_EQ(FindLayout("trdkng"), FindLayout("TrdKng"));
  EXPECT_EQ(FindLayout("nosuch.dbf"), nullptr);
  try {
    LayoutOf("nosuch.dbf");
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("nosuch.dbf"), std::string::npos);
  }
  EXPECT_EQ(LayoutOf("old_work.dbf").codePage, tx::CodePage::Cp1251);
  EXPECT_EQ(LayoutOf("old_vsl.dbf").codePage, tx::CodePage::Cp1251);
  EXPECT_EQ(LayoutOf("old_terr.dbf").codePage, tx::CodePage::Cp866);
  EXPECT_EQ(LayoutOf("TrdKng").place, TablePlace::Memory);
}

// The payroll export changed its layout with the eras of the ledgers.
TEST(Layouts, PayrollExportHasAVersionPerEra) {
  struct Era {
    int year;
    const char* mustHave;  // a field only that era reads
    size_t minFields;
  };
  const Era eras[] = {
      {2009, "SUMMA12", 50}, {2011, "TPN12", 0}, {2015, "DP2512", 105}, {2024, "SDP2512", 105},
  };
  for (const Era& e : eras) {
    SCOPED_TRACE(e.year);
    const TableLayout* l = FindLayout("pf.dbf", e.year);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->place, TablePlace::Import);
    EXPECT_GE(IndexOf(*l, e.mustHave), 0);
    EXPECT_GE(l->fields.size(), e.minFields);
  }
  EXPECT_EQ(FindLayout("pf.dbf", 2013), nullptr);
  EXPECT_EQ(FindLayout("pf.dbf"), FindLayout("pf.dbf", 2030));
}

// --- Templates on disk ------------------------------------------------------------------

TEST(Layouts, WriteTemplatesLaysOutTheProgramFolder) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.path() / "spr");
  // A reference table that came with the installation keeps its rows.
  testsupport::WriteFileBytes(dir.path() / "spr" / "otdel.dbf", "installed");
  // A template of another spelling is replaced, not doubled.
  testsupport::WriteFileBytes(dir.path() / "sps_stg.dbf", "old");

  core::WriteTemplates(dir.path());

  namespace fs = std::filesystem;
  int stg = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) stg += Upper(e.path().filename().string()) == "SPS_STG.DBF";
  EXPECT_EQ(stg, 1);
  EXPECT_EQ(testsupport::ReadFileBytes(dir.path() / "spr" / "otdel.dbf"), "installed");
  EXPECT_FALSE(fs::exists(dir.path() / "spr" / "OTDEL.DBF"));
  for (const char* f : {"sps_ls.dbf", "SPS_STG.DBF", "old_work.dbf", "vpl_dl.dbf", "pch2014.dbf"})
    EXPECT_TRUE(fs::exists(dir.path() / f)) << f;
  for (const char* f : {"report/forma_3.DBF", "report/PENS2.DBF", "spr/K5STR.DBF", "spr/TUNING.DBF"})
    EXPECT_TRUE(fs::exists(dir.path() / f)) << f;
  for (const char* f : {"pf.dbf", "TrdKng", "sps_sum.dbf"}) EXPECT_FALSE(fs::exists(dir.path() / f)) << f;

  // Every written template reads back with its declared fields.
  for (const TableLayout& l : AllLayouts()) {
    auto sub = core::TemplateFolder(l.place);
    if (!sub || l.place == TablePlace::SprDir) continue;
    SCOPED_TRACE(l.fileName);
    const auto read = dbf::Table::ReadFieldDefs(dir.path() / *sub / l.fileName);
    ASSERT_EQ(read.size(), l.fields.size());
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(Upper(read[i].name), Upper(l.fields[i].name));
  }

  // Writing again replaces the templates.
  core::WriteTemplates(dir.path());
  EXPECT_EQ(dbf::Table::ReadFieldDefs(dir.path() / "sps_ls.dbf").size(), 132u);
}

// A peer reader (dbfread of /usr/bin/python3) sees the declared names, types, widths and
// code pages.
TEST(Layouts, TemplatesReadBackWithAPeerReader) {
  testsupport::TempDir dir;
  core::WriteTemplates(dir.path());

  const char* files[] = {"sps_ls.dbf", "old_work.dbf", "SPS_STG.DBF", "report/forma_3.DBF",
                         "report/stg2017.DBF", "spr/K5STR.DBF"};
  const std::string script = (dir.path() / "read.py").string();
  {
    std::ofstream py(script);
    py << "import sys\n"
          "from dbfread import DBF\n"
          "for path in sys.argv[1:]:\n"
          "    t = DBF(path, load=False, char_decode_errors='replace')\n"
          "    print('TABLE %s %d %d' % (path, t.header.language_driver, len(t.fields)))\n"
          "    for f in t.fields:\n"
          "        print('%s %s %d %d' % (f.name, f.type, f.length, f.decimal_count))\n";
  }
  std::string cmd = "/usr/bin/python3 " + script;
  for (const char* f : files) cmd += " " + (dir.path() / f).string();
  const testsupport::CommandResult r = testsupport::RunCommand(cmd + " 2>&1");
  ASSERT_EQ(r.exitCode, 0) << r.output;

  std::map<std::string, std::vector<std::string>> lines;  // path -> field lines
  std::map<std::string, int> driver;
  std::istringstream in(r.output);
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind("TABLE ", 0) == 0) {
      std::istringstream head(line.substr(6));
      int lang = 0, n = 0;
      head >> current >> lang >> n;
      driver[current] = lang;
      lines[current];
    } else if (!current.empty()) {
      lines[current].push_back(line);
    }
  }

  for (const char* f : files) {
    SCOPED_TRACE(f);
    const std::string path = (dir.path() / f).string();
    const TableLayout& l = LayoutOf(std::filesystem::path(f).filename().string());
    const auto& got = lines[path];
    ASSERT_EQ(got.size(), l.fields.size());
    for (size_t i = 0; i < got.size(); ++i) {
      const dbf::FieldDef& d = l.fields[i];
      const char type = d.type == FieldType::ShortInt ? 'I' : static_cast<char>(d.type);
      const int width = d.type == FieldType::Date ? 8 : d.type == FieldType::Logical ? 1 : d.width;
      std::ostringstream want;
      want << Upper(d.name) << ' ' << type << ' ' << width << ' ' << d.decimals;
      EXPECT_EQ(got[i], want.str());
    }
    // Language driver byte: 0x65 DOS Russian, 0xC9 Windows Cyrillic.
    EXPECT_EQ(driver[path], l.codePage == tx::CodePage::Cp1251 ? 0xC9 : 0x65);
  }
}

}  // namespace
