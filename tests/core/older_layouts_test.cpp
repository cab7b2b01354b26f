// Every older layout that year folders of earlier versions hold, as declared once in
// core::OlderLayouts(): a table of it (whole, and with only the fields every table of it has)
// is told to be of that layout, passes the layout check, and converts into today's layout
// with every value it held, the fields it lacked at their starting values, the old file kept
// byte for byte in BAK of the year folder and no work file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/layouts.h"
#include "core/upgrade.h"
#include "platform/dbf/table.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using core::OlderLayout;
using dbf::FieldDef;
using dbf::FieldType;

bool Named(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names)
    if (tx::EqualsNoCase(n, name)) return true;
  return false;
}

template <class Pairs>
const dbf::Value* ValueOf(const Pairs& pairs, const std::string& name) {
  for (const auto& [n, v] : pairs)
    if (tx::EqualsNoCase(n, name)) return &v;
  return nullptr;
}

const FieldDef* Def(const std::vector<FieldDef>& defs, const std::string& name) {
  for (const auto& d : defs)
    if (tx::EqualsNoCase(d.name, name)) return &d;
  return nullptr;
}

// A value of row `row` for the field, that the field holds: texts of real staff data cut to
// the width, numbers with the field's decimals, a dismissal on 31 December.
dbf::Value Sample(const FieldDef& f, int row) {
  switch (f.type) {
    case FieldType::Character: {
      const std::string text = row == 0 ? "Ёлкин-О'Нил & <Co>" : "Smith";
      return std::string(tx::LeftChars(text, static_cast<std::size_t>(f.width)));
    }
    case FieldType::Date: return *tx::Date::FromYmd(2024, 12, 31 - row);
    case FieldType::Logical: return row == 0;
    default: {
      if (tx::EqualsNoCase(f.name, "NOMER")) return row == 0 ? 12345.0 : 7.0;
      const int room = f.width - (f.decimals > 0 ? f.decimals + 1 : 0);
      double v = room >= 2 ? 12 + row : 3 + row;
      if (f.decimals >= 2) v += 0.25;
      return v;
    }
  }
}

// Writes the table of `fields` with two rows of samples.
void WriteOld(const fs::path& file, const std::vector<FieldDef>& fields, tx::CodePage cp) {
  fs::create_directories(file.parent_path());
  dbf::Table::CreateFile(file, fields, cp);
  dbf::Table t("old");
  t.SetDatabaseName(file.parent_path());
  t.SetTableName(file.filename().string());
  t.SetCodePage(cp);
  t.Open();
  for (int row = 0; row < 2; ++row) {
    t.Append();
    for (const auto& f : fields) t.FieldByName(f.name).SetValue(Sample(f, row));
    t.Post();
  }
  t.Close();
}

// The fields of a table of the layout that holds only what every table of it holds.
std::vector<FieldDef> RequiredOnly(const OlderLayout& l) {
  if (l.required.empty()) return l.fields;
  std::vector<FieldDef> out;
  for (const auto& f : l.fields)
    if (Named(l.required, f.name)) out.push_back(f);
  // The other required fields are today's (a layout that may hold them too).
  for (const auto& r : l.required)
    if (!Def(out, r)) out.push_back(*Def(core::LayoutOf(l.fileName).fields, r));
  return out;
}

// The folder a table lies in, and the year folder whose BAK keeps it.
struct Place {
  fs::path folder;
  fs::path year;
};

Place PlaceOf(const testsupport::TempDir& dir, const OlderLayout& l) {
  if (tx::EqualsNoCase(l.fileName, "tuning.dbf")) return {dir / "spr", dir / "2024"};
  return {dir / "2024", dir / "2024"};
}

void ExpectConverted(const OlderLayout& declared, const std::vector<FieldDef>& oldFields) {
  testsupport::TempDir dir;
  const core::TableLayout& today = core::LayoutOf(declared.fileName);
  // The program folder holds today's template.
  dbf::Table::CreateFile(dir / tx::Lower(declared.fileName), today.fields, today.codePage);
  const Place place = PlaceOf(dir, declared);
  fs::create_directories(place.year);
  const fs::path file = place.folder / declared.fileName;
  WriteOld(file, oldFields, today.codePage);
  const std::string before = testsupport::ReadFileBytes(file);
  const auto defs = dbf::Table::ReadFieldDefs(file);

  ASSERT_TRUE(core::LooksOlder(declared.fileName, defs));
  const OlderLayout* found = core::FindOlderLayout(declared.fileName, defs);
  ASSERT_NE(found, nullptr);
  // A table of the whole layout is told to be of that layout; one with fewer fields may be
  // of an older one of the table.
  if (oldFields.size() == declared.fields.size()) {
    EXPECT_EQ(found, &declared);
  }
  const OlderLayout& l = *found;
  EXPECT_NO_THROW(core::CheckTableLayout(file, defs));
  if (l.upgrade == core::UpgradeKind::ReplaceFromYear) return;  // replaced by its own window

  dbf::Table from("ConvTable"), to("ConvTable2");
  core::UpgradeTable(file, l, dir.path(), place.year, from, to);

  EXPECT_EQ(testsupport::ReadFileBytes(os::ResolveName(place.year / "BAK", tx::Lower(l.fileName))), before);
  EXPECT_FALSE(os::FileExists(os::ResolveName(place.folder, "bak.dbf")));
  const auto newDefs = dbf::Table::ReadFieldDefs(os::ResolveName(place.folder, l.fileName));
  EXPECT_EQ(newDefs.size(), today.fields.size());
  EXPECT_FALSE(core::LooksOlder(l.fileName, newDefs));

  dbf::Table t("new");
  t.SetDatabaseName(place.folder);
  t.SetTableName(l.fileName);
  t.SetCodePage(today.codePage);
  t.Open();
  const int rows = l.upgrade == core::UpgradeKind::CopyFirstRow ? 1 : 2;
  ASSERT_EQ(t.RecordCount(), rows);
  t.First();
  for (int row = 0; row < rows; ++row, t.Next()) {
    SCOPED_TRACE("row " + std::to_string(row));
    for (const FieldDef& f : oldFields) {
      if (Named(l.dropped, f.name) || ValueOf(l.reset, f.name)) continue;
      SCOPED_TRACE(f.name);
      dbf::Field& now = t.FieldByName(f.name);
      const dbf::Value was = Sample(f, row);
      if (dbf::IsNumberType(f.type) && now.Type() == FieldType::Character) {
        std::string format = "%i";
        for (const auto& [n, fmt] : l.numberAsText)
          if (tx::EqualsNoCase(n, f.name)) format = fmt;
        EXPECT_EQ(now.AsRawString().substr(0, 6), tx::Format(format.c_str(), static_cast<long long>(std::get<double>(was))));
      } else if (dbf::IsNumberType(f.type)) {
        EXPECT_DOUBLE_EQ(now.AsFloat(), std::get<double>(was));
      } else if (f.type == FieldType::Character) {
        EXPECT_EQ(now.AsString(), tx::TrimRight(std::get<std::string>(was)));
      } else if (f.type == FieldType::Date) {
        EXPECT_EQ(now.AsDate(), std::get<tx::Date>(was));
      } else {
        EXPECT_EQ(now.AsBoolean(), std::get<bool>(was));
      }
    }
    for (const auto& [name, value] : l.reset) EXPECT_EQ(t.FieldByName(name).AsValue(), value) << name;
    for (const auto& [name, value] : l.starting)
      if (!Def(oldFields, name)) {
        EXPECT_EQ(t.FieldByName(name).AsValue(), value) << name;
      }
    for (const std::string& name : l.dropped) EXPECT_TRUE(t.FieldByName(name).IsNull()) << name;
  }
}

TEST(OlderLayouts, EveryOlderLayoutConvertsWithItsData) {
  ASSERT_FALSE(core::OlderLayouts().empty());
  for (const OlderLayout& l : core::OlderLayouts()) {
    SCOPED_TRACE(l.fileName + ": " + l.what);
    ExpectConverted(l, l.fields);
    ExpectConverted(l, RequiredOnly(l));
  }
}

// Each table with older layouts: today's layout is none of them, and a table of today's
// layout with one of the fields every older table holds missing is damage, not an older
// layout.
TEST(OlderLayouts, TodaysLayoutAndDamageAreNotOlder) {
  for (const OlderLayout& l : core::OlderLayouts()) {
    SCOPED_TRACE(l.fileName + ": " + l.what);
    const auto& today = core::LayoutOf(l.fileName).fields;
    EXPECT_FALSE(core::IsOlderLayout(l.fileName, today));
    for (const std::string& name : l.required) {
      std::vector<FieldDef> damaged;
      for (const auto& f : l.fields)
        if (!tx::EqualsNoCase(f.name, name)) damaged.push_back(f);
      EXPECT_EQ(core::FindOlderLayout(l.fileName, damaged) == &l, false) << "without " << name;
    }
  }
}

// The field count of today's account list is the declared one: a field added to it makes
// the tables of yesterday's layout an older layout that converts, never damage.
TEST(OlderLayouts, YesterdaysAccountListIsAnOlderLayout) {
  auto yesterday = core::LayoutOf("sps_ls.dbf").fields;
  EXPECT_EQ(core::TodaysFieldCount("sps_ls.dbf"), yesterday.size());
  yesterday.pop_back();
  const OlderLayout* l = core::FindOlderLayout("sps_ls.dbf", yesterday);
  ASSERT_NE(l, nullptr);
}

// --- account lists of every generation ------------------------------------------------
// Not built from the declared older layouts: runs of today's fields of every length a list
// of fewer fields can have, and lists with fields missing here and there. Every one that
// holds the fields every generation had converts by field name with its values; a list
// without one of those, or with a field of today's name that cannot hold its values, is
// damage.

const std::vector<FieldDef>& TodaysList() { return core::LayoutOf("sps_ls.dbf").fields; }

std::vector<FieldDef> FirstFields(std::size_t n) {
  return std::vector<FieldDef>(TodaysList().begin(), TodaysList().begin() + static_cast<long>(n));
}

std::vector<FieldDef> Without(std::vector<FieldDef> fields, std::initializer_list<const char*> names) {
  for (const char* n : names)
    fields.erase(std::remove_if(fields.begin(), fields.end(), [&](const FieldDef& f) { return f.name == n; }),
                 fields.end());
  return fields;
}

std::vector<FieldDef> With(std::vector<FieldDef> fields, const FieldDef& f) {
  for (auto& d : fields)
    if (d.name == f.name) {
      d = f;
      return fields;
    }
  fields.push_back(f);
  return fields;
}

// Converts the list of `fields` (two rows of samples) as the year opening does and checks
// every value and the starting values of the generation its field count tells.
void ExpectListConverted(const std::vector<FieldDef>& fields, const std::vector<std::string>& notTakenWanted = {}) {
  testsupport::TempDir dir;
  const core::TableLayout& today = core::LayoutOf("sps_ls.dbf");
  dbf::Table::CreateFile(dir / "sps_ls.dbf", today.fields, today.codePage);
  const fs::path year = dir / "2024";
  const fs::path file = year / "sps_ls.dbf";
  WriteOld(file, fields, today.codePage);
  const std::string before = testsupport::ReadFileBytes(file);
  const auto defs = dbf::Table::ReadFieldDefs(file);
  const std::size_t n = defs.size();

  EXPECT_NO_THROW(core::CheckTableLayout(file, defs));
  const OlderLayout* l = core::FindOlderLayout("sps_ls.dbf", defs);
  ASSERT_NE(l, nullptr);
  dbf::Table from("ConvTable"), to("ConvTable2");
  const core::UpgradeLosses lost = core::UpgradeTable(file, *l, dir.path(), year, from, to);
  EXPECT_EQ(lost.notTaken, notTakenWanted);
  EXPECT_TRUE(lost.cut.empty());

  EXPECT_EQ(testsupport::ReadFileBytes(year / "BAK" / "sps_ls.dbf"), before);
  EXPECT_FALSE(os::FileExists(os::ResolveName(year, "bak.dbf")));
  ASSERT_EQ(dbf::Table::ReadFieldDefs(file).size(), today.fields.size());
  dbf::Table t("new");
  t.SetDatabaseName(year);
  t.SetTableName("sps_ls.dbf");
  t.Open();
  ASSERT_EQ(t.RecordCount(), 2);
  t.First();
  const std::set<std::string> reset = n < 68 ? std::set<std::string>{"SUM1", "SUM28", "PR_RSCH"} : std::set<std::string>{};
  for (int row = 0; row < 2; ++row, t.Next()) {
    SCOPED_TRACE("row " + std::to_string(row));
    for (const FieldDef& f : fields) {
      dbf::Field* now = t.FindField(f.name);
      if (!now || reset.count(f.name)) continue;
      SCOPED_TRACE(f.name);
      const dbf::Value was = Sample(f, row);
      if (dbf::IsNumberType(f.type) && now->Type() == FieldType::Character) {
        EXPECT_EQ(now->AsRawString().substr(0, 6), tx::Format("%6i", static_cast<long long>(std::get<double>(was))));
      } else if (dbf::IsNumberType(f.type)) {
        EXPECT_DOUBLE_EQ(now->AsFloat(), std::get<double>(was));
      } else if (f.type == FieldType::Character) {
        EXPECT_EQ(now->AsString(), tx::TrimRight(std::get<std::string>(was)));
      } else if (f.type == FieldType::Date) {
        EXPECT_EQ(now->AsDate(), std::get<tx::Date>(was));
      } else {
        EXPECT_EQ(now->AsBoolean(), std::get<bool>(was));
      }
    }
    // The generation's starting values, by the field count, for the fields the list lacked.
    auto lacks = [&](const char* name) { return !Def(fields, name); };
    if (lacks("TP_NDFL")) {
      EXPECT_EQ(t.FieldByName("TP_NDFL").AsInteger(), 1);
    }
    for (const char* f : {"AVANS_PL1", "AVANS_PL2", "KR_NDFL"}) {
      if (n < 131 && lacks(f)) {
        EXPECT_EQ(t.FieldByName(f).AsValue(), dbf::Value(0.0)) << f;
      }
    }
    if (n < 128 && lacks("PZ_NDFL")) {
      EXPECT_EQ(t.FieldByName("PZ_NDFL").AsValue(), dbf::Value(0.0));
    }
    for (const std::string& f : reset) {
      if (f == "PR_RSCH")
        EXPECT_FALSE(t.FieldByName(f).AsBoolean());
      else
        EXPECT_EQ(t.FieldByName(f).AsValue(), dbf::Value(0.0)) << f;
    }
  }
}

TEST(OlderLayouts, AccountListsOfEveryFieldCountConvertWithTheirValues) {
  // The fields every generation had: up to DOP_TAR, 39 of them.
  std::size_t always = 0;
  while (TodaysList()[always].name != "PR_RSCH") ++always;
  ASSERT_EQ(always, 39u);
  for (std::size_t n = always + 1; n < TodaysList().size(); ++n) {
    SCOPED_TRACE("a run of " + std::to_string(n) + " fields");
    ExpectListConverted(FirstFields(n));
  }
}

TEST(OlderLayouts, AccountListsWithFieldsMissingHereAndThereConvert) {
  struct Case {
    const char* what;
    std::vector<FieldDef> fields;
    std::vector<std::string> notTaken;
  };
  const std::vector<FieldDef> whole = TodaysList();
  const Case cases[] = {
      {"131 fields, BL_D missing", Without(whole, {"BL_D"}), {}},
      {"130 fields, OLDDNAL1 and TP_NDFL missing", Without(whole, {"OLDDNAL1", "TP_NDFL"}), {}},
      {"131 fields, the first generation's PR_RSCH missing", Without(whole, {"PR_RSCH"}), {}},
      {"99 fields, SUMMA7 missing", Without(FirstFields(100), {"SUMMA7"}), {}},
      {"67 fields of the first generations, SUM_B3 missing", Without(FirstFields(68), {"SUM_B3"}), {}},
      {"45 fields, PR_RSCH and SUMMA2 missing", Without(FirstFields(47), {"PR_RSCH", "SUMMA2"}), {}},
      {"the fields every generation had and nothing else", FirstFields(39), {}},
      {"100 fields and one of a name today's list lacks", With(FirstFields(99), core::fields::C("OLD_PRIM", 20)), {"OLD_PRIM"}},
      {"100 fields, NOMER a number", With(FirstFields(100), core::fields::N("NOMER", 10)), {}},
      {"60 fields, NOMER a number", With(FirstFields(60), core::fields::N("NOMER", 10)), {}},
      {"100 fields, COUNT_STG a number of another kind", With(FirstFields(100), core::fields::N("COUNT_STG", 5)), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(c.fields.size(), TodaysList().size());
    ExpectListConverted(c.fields, c.notTaken);
  }
}

// A text field wider than today's converts; a value longer than today's field holds is
// written as far as it fits, and the conversion says which fields lost characters.
TEST(OlderLayouts, AnAccountListsTextsTooLongForTodaysFieldsAreTold) {
  testsupport::TempDir dir;
  const core::TableLayout& today = core::LayoutOf("sps_ls.dbf");
  dbf::Table::CreateFile(dir / "sps_ls.dbf", today.fields, today.codePage);
  const fs::path year = dir / "2024";
  const std::vector<FieldDef> fields = With(With(FirstFields(100), core::fields::C("DOLG", 80)), core::fields::C("FAM", 60));
  WriteOld(year / "sps_ls.dbf", fields, today.codePage);
  const std::string post = "Главный специалист отдела расчетов с персоналом и бюджетом";  // 58 characters
  {
    dbf::Table t("old");
    t.SetDatabaseName(year);
    t.SetTableName("sps_ls.dbf");
    t.Open();
    t.First();
    t.Edit();
    t.FieldByName("DOLG").SetAsString(post);
    t.Post();
  }
  const OlderLayout* l = core::FindOlderLayout("sps_ls.dbf", dbf::Table::ReadFieldDefs(year / "sps_ls.dbf"));
  ASSERT_NE(l, nullptr);
  dbf::Table from("ConvTable"), to("ConvTable2");
  const core::UpgradeLosses lost = core::UpgradeTable(year / "sps_ls.dbf", *l, dir.path(), year, from, to);
  EXPECT_EQ(lost.cut, std::vector<std::string>{"DOLG"});  // FAM is wider too, but its names fit
  EXPECT_TRUE(lost.notTaken.empty());
  dbf::Table t("new");
  t.SetDatabaseName(year);
  t.SetTableName("sps_ls.dbf");
  t.Open();
  t.First();
  EXPECT_EQ(t.FieldByName("DOLG").AsString(), tx::TrimRight(tx::LeftChars(post, 50)));
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Ёлкин-О'Нил & <Co>");
}

TEST(OlderLayouts, AccountListsWithoutAFieldEveryGenerationHadAreDamage) {
  struct Case {
    const char* what;
    std::vector<FieldDef> fields;
    const char* field;  // named in the refusal
  };
  const std::vector<FieldDef> whole = TodaysList();
  const Case cases[] = {
      {"131 fields, IDENT missing", Without(whole, {"IDENT"}), "IDENT"},
      {"100 fields, FAM missing", Without(FirstFields(100), {"FAM"}), "FAM"},
      {"60 fields, DOP_TAR missing", Without(FirstFields(60), {"DOP_TAR"}), "DOP_TAR"},
      {"100 fields, DATE_UVOL a text", With(FirstFields(100), core::fields::C("DATE_UVOL", 8)), "DATE_UVOL"},
      {"100 fields, SUMMA1 without its kopecks", With(FirstFields(100), core::fields::N("SUMMA1", 15)), "SUMMA1"},
      {"100 fields, NOMER a number wider than the text", With(FirstFields(100), core::fields::N("NOMER", 12)), "NOMER"},
      {"100 fields, NOMER a number with decimals", With(FirstFields(100), core::fields::N("NOMER", 10, 2)), "NOMER"},
      {"131 fields, IDENT without its decimals", With(Without(whole, {"TP_NDFL"}), core::fields::N("IDENT", 15)), "IDENT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const fs::path file = dir / "2024" / "sps_ls.dbf";
    // Written under another name: the program's own tables refuse to open a damaged list.
    WriteOld(dir / "2024" / "written.dbf", c.fields, tx::CodePage::Cp866);
    fs::rename(dir / "2024" / "written.dbf", file);
    const std::string before = testsupport::ReadFileBytes(file);
    const auto defs = dbf::Table::ReadFieldDefs(file);
    EXPECT_TRUE(core::LooksOlder("sps_ls.dbf", defs));
    EXPECT_EQ(core::FindOlderLayout("sps_ls.dbf", defs), nullptr);
    try {
      core::CheckTableLayout(file, defs);
      ADD_FAILURE() << "taken";
    } catch (const dbf::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
    }
    EXPECT_EQ(testsupport::ReadFileBytes(file), before);
  }
}

}  // namespace
