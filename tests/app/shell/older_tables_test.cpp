// Tables of older layouts in a year folder (core::OlderLayouts) are converted when the year
// opens, the old files kept in BAK. Above all a year folder of the first versions, as another
// DBF tool (python3-dbf, dBase III) keeps it: an account list of fewer than 68 fields, the
// document number a number, whole numbers as N, the monthly sums in sps_sum.dbf. The year
// opens, the list is converted into today's layout with every value and the sums of
// sps_sum.dbf.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "core/tables.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/os/files.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;

bool HavePythonDbf() {
  return testsupport::RunCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null").exitCode == 0;
}

// The two tables as the first versions laid them out, written by python3-dbf.
const char* kWriter = R"PY(
import dbf, sys
folder = sys.argv[1]
def add(table, row):
    table.append({k.lower(): v for k, v in row.items()})
ls = dbf.Table(folder + '/sps_ls.dbf',
    'FAM C(40); IMA C(40); OTCH C(40); TN C(8); OTDEL C(8); SEX L; DAT_BORN D; TYPE_BORN C(8); '
    'PNK_BRN C(40); RYN_BRN C(40); OBL_BRN C(40); CONT_BRN C(40); TYPE_DOC C(2); SERIA C(18); '
    'NOMER N(10,0); DATA_PASP D; KOMM_PASP C(80); IND_REG N(6,0); ADR_REG C(200); IND_PRG N(6,0); '
    'ADR_PRG C(200); TELEF C(40); IDENT N(15,2); STR_NOM C(14); NOM_DOC C(20); DATA_DOC D; '
    'TYPE_PAY C(6); KAT_PAY C(4); MONEY C(4); COUNT_STG N(4,0); PRIZ L; POZ N(10,0); TYPE_FORM C(4); '
    'PRZ L; DATE_POST D; DATE_UVOL D; DOLG C(50); ACT_DEAF C(8); DOP_TAR C(4); PR_RSCH L; '
    'PCHK N(10,0); SUM1 N(15,2); SUM28 N(15,2)',
    codepage='cp866', dbf_type='db3')
ls.open(dbf.READ_WRITE)
add(ls, {'FAM': 'Ёлкин-О\'Нил', 'IMA': 'Пётр', 'OTCH': '', 'TN': '      11', 'NOMER': 12345,
           'IDENT': 0.01, 'STR_NOM': '123-456-789 64', 'KAT_PAY': 'НР', 'COUNT_STG': 0,
           'DATE_UVOL': dbf.Date(2009, 12, 31), 'DAT_BORN': dbf.Date(1961, 5, 2), 'SEX': True,
           'PCHK': 3, 'SUM1': 99.5, 'SUM28': 7, 'PR_RSCH': True, 'DOLG': 'Бухгалтер & <кассир>'})
add(ls, {'FAM': 'Smith', 'IMA': 'John', 'TN': '      12', 'NOMER': 7, 'IDENT': 0.02,
           'KAT_PAY': 'ИНГР', 'COUNT_STG': 0})
ls.close()
sums = dbf.Table(folder + '/sps_sum.dbf',
    'IDENT N(15,2); ' + '; '.join('SUMMA%d N(15,2)' % m for m in range(1, 13)) + '; ' +
    '; '.join('SUM_B%d N(15,2)' % m for m in range(1, 13)), codepage='cp866', dbf_type='db3')
sums.open(dbf.READ_WRITE)
row = {'IDENT': 0.01}
row.update({'SUMMA%d' % m: 1000.0 * m + 0.25 for m in range(1, 13)})
row['SUM_B3'] = 123.45
add(sums, row)
sums.close()
)PY";

class OlderTables : public ProgramFixture {};

TEST_F(OlderTables, FirstVersionsListWithNumberedDocumentsOpensAndConverts) {
  if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
  const fs::path year = YearFolder(2009);
  fs::create_directories(year);
  testsupport::WriteFileBytes(year / "writer.py", kWriter);
  auto r = testsupport::RunCommand("/usr/bin/python3 " + (year / "writer.py").string() + " " + year.string() + " 2>&1");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  fs::remove(year / "writer.py");
  const std::string before = testsupport::ReadFileBytes(year / "sps_ls.dbf");
  ASSERT_LT(dbf::Table::ReadFieldDefs(year / "sps_ls.dbf").size(), 68u);

  StartYear(2009);
  for (const auto& b : H().Boxes()) ADD_FAILURE() << b.caption << ": " << b.text;
  ASSERT_NE(Spisok_ls, nullptr);
  auto& acc = *Spisok_ls->AdsSpsLs;
  ASSERT_TRUE(acc.Active());
  EXPECT_EQ(acc.DataFieldCount(), static_cast<int>(core::TodaysFieldCount("sps_ls.dbf")));
  EXPECT_EQ(testsupport::ReadFileBytes(os::ResolveName(year / "BAK", "sps_ls.dbf")), before);

  ASSERT_TRUE(acc.Locate("IDENT", {dbf::Value(0.01)}));
  EXPECT_EQ(acc.FieldByName("FAM").AsString(), "Ёлкин-О'Нил");
  EXPECT_EQ(acc.FieldByName("IMA").AsString(), "Пётр");
  EXPECT_EQ(acc.FieldByName("NOMER").AsRawString(), " 12345    ");
  EXPECT_EQ(acc.FieldByName("DOLG").AsString(), "Бухгалтер & <кассир>");
  EXPECT_EQ(acc.FieldByName("DATE_UVOL").AsDate(), *tx::Date::FromYmd(2009, 12, 31));
  EXPECT_EQ(acc.FieldByName("PCHK").AsInteger(), 3);
  EXPECT_EQ(acc.FieldByName("SUMMA1").AsFloat(), 1000.25);
  EXPECT_EQ(acc.FieldByName("SUMMA12").AsFloat(), 12000.25);
  EXPECT_EQ(acc.FieldByName("SUM_B3").AsFloat(), 123.45);
  // The fields of the first versions that meant something else start anew.
  EXPECT_EQ(acc.FieldByName("SUM1").AsFloat(), 0.0);
  EXPECT_EQ(acc.FieldByName("SUM28").AsFloat(), 0.0);
  EXPECT_FALSE(acc.FieldByName("PR_RSCH").AsBoolean());
  EXPECT_EQ(acc.FieldByName("TP_NDFL").AsInteger(), 1);

  ASSERT_TRUE(acc.Locate("IDENT", {dbf::Value(0.02)}));
  EXPECT_EQ(acc.FieldByName("FAM").AsString(), "Smith");
  EXPECT_EQ(acc.FieldByName("NOMER").AsRawString(), "     7    ");
  EXPECT_EQ(acc.FieldByName("SUMMA5").AsFloat(), 0.0);  // no row in sps_sum.dbf
  EXPECT_EQ(acc.FieldByName("KAT_PAY").AsString(), "ИНГР");
}

// Without sps_sum.dbf the list still converts; the user is told that the monthly sums start
// at zero and where the old list is.
TEST_F(OlderTables, MissingMonthlySumsAreToldNotHidden) {
  if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
  const fs::path year = YearFolder(2009);
  fs::create_directories(year);
  testsupport::WriteFileBytes(year / "writer.py", kWriter);
  ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 " + (year / "writer.py").string() + " " + year.string()).exitCode, 0);
  fs::remove(year / "writer.py");
  fs::remove(year / "sps_sum.dbf");

  StartYear(2009);
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
  EXPECT_NE(H().Boxes()[0].text.find("sps_sum.dbf"), std::string::npos) << H().Boxes()[0].text;
  EXPECT_NE(H().Boxes()[0].text.find("BAK"), std::string::npos) << H().Boxes()[0].text;
  EXPECT_EQ(Spisok_ls->AdsSpsLs->DataFieldCount(), static_cast<int>(core::TodaysFieldCount("sps_ls.dbf")));
}

// Account lists of the generations between the first and yesterday's, as another DBF tool
// keeps them (python3-dbf, dBase III: whole numbers as N): a run of today's fields of 68, 100,
// 126, 127 or 131 fields, and lists with a field missing in the middle. The year opens without
// a word; every value is kept, the fields the list lacked get the starting values of its
// generation, and the old file is kept in BAK.
const char* kListWriter = R"PY(
import dbf, sys, datetime
folder, spec = sys.argv[1], sys.argv[2]
t = dbf.Table(folder + '/sps_ls.dbf', spec, codepage='cp866', dbf_type='db3')
t.open(dbf.READ_WRITE)
for row in range(2):
    values = {}
    for name in t.field_names:
        kind, width, decimals = t.field_info(name)[0], t.field_info(name)[1], t.field_info(name)[2]
        kind = chr(kind) if isinstance(kind, int) else str(kind)
        if name == 'ident':
            values[name] = 0.01 * (row + 1)
        elif kind == 'C':
            values[name] = ("Ёлкин-О'Нил & <Co>" if row == 0 else 'Smith')[:width]
        elif kind == 'N':
            values[name] = 12 + row + (0.25 if decimals >= 2 else 0)
        elif kind == 'D':
            values[name] = datetime.date(2024, 12, 31 - row)
        elif kind == 'L':
            values[name] = row == 0
    t.append(values)
t.close()
)PY";

// The python3-dbf field list of `fields` in dBase III kinds.
std::string Db3Spec(const std::vector<dbf::FieldDef>& fields) {
  std::string spec;
  for (const auto& f : fields) {
    if (!spec.empty()) spec += "; ";
    spec += f.name + " ";
    switch (f.type) {
      case dbf::FieldType::Character: spec += "C(" + std::to_string(f.width) + ")"; break;
      case dbf::FieldType::Date: spec += "D"; break;
      case dbf::FieldType::Logical: spec += "L"; break;
      case dbf::FieldType::ShortInt:
      case dbf::FieldType::Integer: spec += "N(6,0)"; break;
      default: spec += "N(" + std::to_string(f.width) + "," + std::to_string(f.decimals) + ")";
    }
  }
  return spec;
}

TEST_F(OlderTables, AccountListsOfEveryLaterGenerationOpenAndConvert) {
  if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
  const auto& today = core::LayoutOf("sps_ls.dbf").fields;
  auto run = [&](std::size_t n) { return std::vector<dbf::FieldDef>(today.begin(), today.begin() + static_cast<long>(n)); };
  auto without = [](std::vector<dbf::FieldDef> f, const std::string& name) {
    f.erase(std::remove_if(f.begin(), f.end(), [&](const dbf::FieldDef& d) { return d.name == name; }), f.end());
    return f;
  };
  struct Case {
    std::string what;
    std::vector<dbf::FieldDef> fields;
  };
  const std::vector<Case> cases = {
      {"68 fields", run(68)},
      {"100 fields", run(100)},
      {"126 fields", run(126)},
      {"127 fields", run(127)},
      {"131 fields", run(131)},
      {"100 fields without BL_D", without(run(101), "BL_D")},
      {"131 fields without OLDDNAL1", without(today, "OLDDNAL1")},
  };
  int year = 2001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = YearFolder(++year);
    fs::create_directories(folder);
    testsupport::WriteFileBytes(Dir() / "writer.py", kListWriter);
    auto r = testsupport::RunCommand("/usr/bin/python3 " + (Dir() / "writer.py").string() + " " + folder.string() +
                                     " '" + Db3Spec(c.fields) + "' 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string before = testsupport::ReadFileBytes(folder / "sps_ls.dbf");
    const std::size_t n = c.fields.size();

    StartYear(year);
    for (const auto& b : H().Boxes()) ADD_FAILURE() << b.caption << ": " << b.text;
    H().ClearBoxes();
    ASSERT_NE(Spisok_ls, nullptr);
    auto& acc = *Spisok_ls->AdsSpsLs;
    ASSERT_TRUE(acc.Active());
    EXPECT_EQ(acc.DataFieldCount(), static_cast<int>(today.size()));
    EXPECT_EQ(testsupport::ReadFileBytes(os::ResolveName(folder / "BAK", "sps_ls.dbf")), before);
    for (int row = 0; row < 2; ++row) {
      ASSERT_TRUE(acc.Locate("IDENT", {dbf::Value(0.01 * (row + 1))}));
      for (const auto& f : c.fields) {
        SCOPED_TRACE(f.name);
        const dbf::Field& now = acc.FieldByName(f.name);
        // The window counts an account's service periods itself when it moves to it.
        if (f.name == "IDENT" || f.name == "COUNT_STG") continue;
        if (f.type == dbf::FieldType::Character)
          EXPECT_EQ(now.AsString(), tx::TrimRight(std::string(tx::LeftChars(row == 0 ? "Ёлкин-О'Нил & <Co>" : "Smith",
                                                                              static_cast<std::size_t>(f.width)))));
        else if (f.type == dbf::FieldType::Date)
          EXPECT_EQ(now.AsDate(), *tx::Date::FromYmd(2024, 12, 31 - row));
        else if (f.type == dbf::FieldType::Logical)
          EXPECT_EQ(now.AsBoolean(), row == 0);
        else
          EXPECT_DOUBLE_EQ(now.AsFloat(), 12 + row + (f.decimals >= 2 ? 0.25 : 0));
      }
      auto lacks = [&](const char* name) {
        return std::none_of(c.fields.begin(), c.fields.end(), [&](const dbf::FieldDef& d) { return d.name == name; });
      };
      if (lacks("TP_NDFL")) {
        EXPECT_EQ(acc.FieldByName("TP_NDFL").AsInteger(), 1);
      }
      if (n < 128 && lacks("PZ_NDFL")) {
        EXPECT_NE(acc.FieldByName("PZ_NDFL").AsRawString().find('0'), std::string::npos);
      }
      for (const char* f : {"AVANS_PL1", "AVANS_PL2", "KR_NDFL"}) {
        if (n < 131 && lacks(f)) {
          EXPECT_NE(acc.FieldByName(f).AsRawString().find('0'), std::string::npos) << f;
        }
      }
    }
    vcl::App().DestroyForms();
    fs::current_path(Dir());
  }
}

// Every older layout that the opening of a year converts, a table of it written as the
// declaration gives it: the year opens without a word, the table has today's layout and its
// rows, and the old file is in BAK of the year folder.
TEST_F(OlderTables, EveryOlderTableConvertsWhenTheYearOpens) {
  struct Where {
    const char* file;
    int year;
    bool inSpr;
  };
  const Where places[] = {{"sps_ls.dbf", 2024, false},  {"SPS_STG.DBF", 2024, false}, {"SPS_LGOT.DBF", 2024, false},
                          {"tuning.dbf", 2024, true},   {"pay.dbf", 2024, false},     {"pn2012.dbf", 2017, false}};
  int converted = 0;
  for (const core::OlderLayout& l : core::OlderLayouts()) {
    if (l.upgrade == core::UpgradeKind::ReplaceFromYear || !l.sideTable.empty()) continue;
    const Where* w = nullptr;
    for (const Where& p : places)
      if (tx::EqualsNoCase(p.file, l.fileName)) w = &p;
    ASSERT_NE(w, nullptr) << l.fileName << " converts at no opening of a year";
    SCOPED_TRACE(l.fileName + ": " + l.what);
    const fs::path year = YearFolder(w->year);
    const fs::path folder = w->inSpr ? Dir() / "spr" : year;
    fs::create_directories(folder);
    if (!os::FileExists(os::ResolveName(year, "sps_ls.dbf"))) WriteTable(year, "sps_ls.dbf", {});
    for (const fs::path& f : {os::ResolveName(folder, l.fileName), os::ResolveName(year / "BAK", tx::Lower(l.fileName))})
      if (os::FileExists(f)) fs::remove(f);
    const fs::path file = folder / l.fileName;
    dbf::Table::CreateFile(file, l.fields, core::LayoutOf(l.fileName).codePage);
    {
      dbf::Table t("old");
      core::PointAt(t, folder, l.fileName);
      t.Open();
      for (double ident : {0.01, 0.02}) {
        t.Append();
        if (dbf::Field* f = t.FindField("IDENT")) f->SetAsFloat(ident);
        if (dbf::Field* f = t.FindField("FAM")) f->SetAsString("Ёлкин");
        if (dbf::Field* f = t.FindField("KOD")) f->SetAsString(ident < 0.015 ? "НР" : "ВЖНР");
        if (dbf::Field* f = t.FindField("NAME")) f->SetAsString("ООО \"Рога & Копыта\"");
        t.Post();
      }
    }
    const std::string before = testsupport::ReadFileBytes(file);

    StartYear(w->year);
    for (const auto& b : H().Boxes()) ADD_FAILURE() << b.caption << ": " << b.text;
    H().ClearBoxes();
    vcl::App().DestroyForms();
    fs::current_path(Dir());

    const fs::path now = os::ResolveName(folder, l.fileName);
    EXPECT_EQ(dbf::Table::ReadFieldDefs(now).size(), core::TodaysFieldCount(l.fileName));
    EXPECT_EQ(testsupport::ReadFileBytes(os::ResolveName(year / "BAK", tx::Lower(l.fileName))), before);
    dbf::Table t("new");
    core::PointAt(t, folder, l.fileName);
    t.Open();
    EXPECT_EQ(t.RecordCount(), l.upgrade == core::UpgradeKind::CopyFirstRow ? 1 : 2);
    t.Close();
    ++converted;
  }
  EXPECT_GE(converted, 6);
}

}  // namespace
