// The reference tables' window: departments, year-dependent code lists, the year's payer
// categories with their rates, and the tables shipped in spr.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/Otdel.h"
#include "support/header_faults.h"
#include "support/tempdir.h"
#include "records_fixture.h"

namespace {

namespace fs = std::filesystem;
using recordstest::RecordsFixture;
using testsupport::Row;

class ReferenceTables : public RecordsFixture {
 protected:
  dbf::Table& Pay() { return *Otdel->AdsPlat; }
  std::vector<std::string> PayRows() {
    std::vector<std::string> out;
    for (Pay().First(); !Pay().Eof(); Pay().Next())
      out.push_back(Pay().FieldByName("KOD").AsString() + "/" + Pay().FieldByName("PR").AsString());
    return out;
  }
};

TEST_F(ReferenceTables, DepartmentNameByTrimmedNumber) {
  WriteTable(Dir() / "spr", "OTDEL.DBF",
             {{{"NOMER", std::string("12")}, {"NAME", std::string("Бухгалтерия")}},
              {{"NOMER", std::string("  7")}, {"NAME", std::string("Склад")}},
              {{"NOMER", std::string("12 ")}, {"NAME", std::string("Второй 12")}},
              {{"NOMER", std::string("ab")}, {"NAME", std::string("Латиница")}}});
  StartYear(2025);
  struct Case { const char* number; const char* name; };
  for (Case c : {Case{" 12 ", "Бухгалтерия"}, {"7", "Склад"}, {"  7  ", "Склад"}, {"AB", ""},
                 {"ab", "Латиница"}, {"99", ""}})
    EXPECT_EQ(FindDepartmentName(c.number), c.name) << c.number;

  dbf::Table& t = *Otdel->Adsotdel;
  t.First();
  t.Next();
  auto here = t.RecNo();
  EXPECT_EQ(FindDepartmentName("   "), "");
  EXPECT_EQ(t.RecNo(), here);
  EXPECT_EQ(FindDepartmentName("7"), "Склад");
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "Склад");
}

TEST_F(ReferenceTables, AYearMayBringItsOwnCodeLists) {
  WriteTable(Dir() / "spr" / "2021", "WORKS.DBF", {{{"KOD", std::string("27-1")}}});
  StartYear(2021);
  EXPECT_EQ(fs::path(Otdel->WorkTable->DatabaseName()).filename(), "2021");
  EXPECT_EQ(fs::path(Otdel->TerTable->DatabaseName()).filename(), "spr");
  EXPECT_EQ(Otdel->WorkTable->RecordCount(), 1);
  EXPECT_EQ(records::YearCodeListFolder(Dir(), 2022, "WORKS.dbf").filename(), "spr");
}

TEST_F(ReferenceTables, DepartmentsImportedFromThePayrollProgram) {
  WriteTable(Dir() / "spr", "OTDEL.DBF", {{{"NOMER", std::string("1")}, {"NAME", std::string("Цех")}}});
  StartYear(2025);
  Otdel->ImportDepartments();
  EXPECT_EQ(H().Boxes().back().text,
            "Данные из программы Тескарон отсутствуют,запустите Tolmarix из программы Тескарон!");
  EXPECT_EQ(H().Boxes().back().caption, "Подтверждение");

  WriteTable(Dir(), "cp_otd.dbf",
             {{{"KOD", std::string("1")}, {"NAME", std::string("Другое имя")}},
              {{"KOD", std::string("2")}, {"NAME", std::string("Контора")}}});
  Otdel->ImportDepartments();
  EXPECT_EQ(FindDepartmentName("1"), "Цех");
  EXPECT_EQ(FindDepartmentName("2"), "Контора");
  EXPECT_EQ(Otdel->Adsotdel->RecordCount(), 2);
  EXPECT_TRUE(fs::exists(Dir() / "cp_otd.dbf"));
}

// The payroll program's list of departments is taken whole or not at all: a damaged header
// or a department past its count refuses it, and it is kept as it was.
TEST_F(ReferenceTables, ADepartmentListThatIsNoWholeTableIsRefusedAndKept) {
  WriteTable(Dir() / "spr", "OTDEL.DBF", {{{"NOMER", std::string("1")}, {"NAME", std::string("Цех")}}});
  WriteTable(Dir(), "cp_otd.dbf",
             {{{"KOD", std::string("2")}, {"NAME", std::string("Контора")}},
              {{"KOD", std::string("3")}, {"NAME", std::string("Склад № 3")}}});
  const std::string good = testsupport::ReadFileBytes(Dir() / "cp_otd.dbf");
  StartYear(2025);
  auto faults = testsupport::FaultsOfAFileTakenWhole("department");
  for (const auto& fault : faults) {
    if (!fault.applies(good)) continue;
    SCOPED_TRACE(fault.what);
    std::string bytes = good;
    fault.make(bytes);
    testsupport::WriteFileBytes(Dir() / "cp_otd.dbf", bytes);
    H().ClearBoxes();
    Otdel->ImportDepartments();
    ASSERT_EQ(H().Boxes().size(), 1u);
    const std::string text = H().Boxes()[0].text;
    EXPECT_NE(text.find("cp_otd.dbf поврежден: "), std::string::npos) << text;
    EXPECT_NE(text.find("Повторите выгрузку из программы Тескарон!"), std::string::npos) << text;
    EXPECT_EQ(text.find("Восстановите"), std::string::npos) << text;
    EXPECT_TRUE(testsupport::ReadFileBytes(Dir() / "cp_otd.dbf") == bytes);
    EXPECT_EQ(Otdel->Adsotdel->RecordCount(), 1);
  }
}

TEST_F(ReferenceTables, DepartmentCommandsShowOnlyWithTheDepartmentGrid) {
  StartYear(2025);
  H().QueueDialog("Otdel", vcl::DialogAnswer::Click("N1", {}));
  H().QueueDialog("Otdel", vcl::DialogAnswer::Cancel({{"Gridotdels.Cell[0,NOMER]", "15"},
                                                      {"Gridotdels.Cell[0,NAME]", "Гараж"}}));
  MainWindow->N6Click();
  EXPECT_EQ(Otdel->Caption(), "Список отделов");
  EXPECT_FALSE(Otdel->Gridotdels->Visible());
  EXPECT_EQ(FindDepartmentName("15"), "Гараж");

  // The window used as the category grid offers no department commands ...
  Otdel->GridPlat->Show();
  H().QueueDialog("Otdel", vcl::DialogAnswer::Cancel());
  Otdel->ShowModal();
  Otdel->GridPlat->Hide();
  EXPECT_FALSE(Otdel->N1->Visible());
  EXPECT_FALSE(Otdel->N3->Visible());
  // ... and shows them again under "Отделы".
  H().QueueDialog("Otdel", vcl::DialogAnswer::Cancel());
  MainWindow->N6Click();
  EXPECT_TRUE(Otdel->N1->Visible());
  EXPECT_TRUE(Otdel->N2->Visible());
  EXPECT_TRUE(Otdel->N3->Visible());
}

TEST_F(ReferenceTables, YearPayTableComesFromTheYearCopyOrTheGeneralList) {
  UseShippedSpr();
  StartYear(2008);
  // Up to 2016 the table opens on group 0.
  EXPECT_EQ(PayRows(), (std::vector<std::string>{"НР/0", "НРИВ/0"}));
  Pay().SetFiltered(false);
  ASSERT_TRUE(Pay().Locate("KOD;PR", {std::string("НР"), std::string("2")}));
  EXPECT_EQ(Pay().FieldByName("PRC1").AsFloat(), 6.0);
  EXPECT_EQ(Pay().FieldByName("B4").AsFloat(), 24480.0);
  vcl::App().DestroyForms();
  fs::current_path(Dir());

  StartYear(2018);  // its own copy: one row a category, no group filter
  EXPECT_TRUE(Pay().Filter().empty() || !Pay().Filtered());
  ASSERT_TRUE(Pay().Locate("KOD", {std::string("ВПНР")}));
  EXPECT_EQ(Pay().FieldByName("PROC1").AsFloat(), 22.0);
  EXPECT_EQ(Pay().FieldByName("PROC12").AsFloat(), 10.0);
  EXPECT_EQ(Pay().FieldByName("PR").AsString(), "0");
  vcl::App().DestroyForms();
  fs::current_path(Dir());
  fs::remove_all(YearFolder(2018));

  // A year whose copy was taken away: the general list, group "0", no funded part.
  fs::remove(os::ResolveName(Dir() / "spr" / "2018", "pay.dbf"));
  StartYear(2018);
  EXPECT_TRUE(Pay().Filter().empty() || !Pay().Filtered());
  auto rows = PayRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), "НР/0");
  for (Pay().First(); !Pay().Eof(); Pay().Next()) EXPECT_EQ(Pay().FieldByName("PRC1").AsFloat(), 0.0);
  // Later changes of spr do not reach a year that has its table.
  fs::remove(os::ResolveName(Dir() / "spr", "PAY.DBF"));
  vcl::App().DestroyForms();
  fs::current_path(Dir());
  StartYear(2018);
  EXPECT_EQ(PayRows().size(), rows.size());
}

TEST_F(ReferenceTables, OlderPayTableKeepsItsRows) {
  auto fields = core::LayoutOf("pay.dbf").fields;
  fields.resize(12);  // up to PR: no funded columns
  WriteTable(YearFolder(2016), "sps_ls.dbf", {});
  dbf::Table::CreateFile(YearFolder(2016) / "pay.dbf", fields);
  {
    dbf::Table t("old");
    core::PointAt(t, YearFolder(2016), "pay.dbf");
    t.Open();
    AppendRows(t, {{{"KOD", std::string("ОСОБ")}, {"NAME", std::string("Введено вручную")},
                    {"PROC1", 21.5}, {"PR", std::string("0")}}});
  }
  UseShippedSpr();
  StartYear(2016);
  ASSERT_NE(Otdel, nullptr);
  EXPECT_EQ(Pay().DataFieldCount(), 19);
  Pay().First();
  EXPECT_EQ(Pay().FieldByName("KOD").AsString(), "ОСОБ");
  EXPECT_EQ(Pay().FieldByName("PROC1").AsFloat(), 21.5);
  EXPECT_EQ(Pay().RecordCount(), 1);
  EXPECT_EQ(dbf::Table::ReadFieldDefs(os::ResolveName(YearFolder(2016) / "BAK", "pay.dbf")).size(), 12u);
}

TEST_F(ReferenceTables, TypedRatesRecomputeTheFixedSums) {
  struct Case {
    int year;
    const char* field;
    double value;
    const char* sum;
    double expected;
  };
  const Case cases[] = {
      {2003, "PROC1", 20, "BS2", 20000},  {2006, "PROC1", 20, "BS2", 56000},
      {2006, "PRC1", 6, "B2", 16800},     {2003, "PROC12", 10, "BS3", 56000 + 20000},
      {2006, "PROC12", 10, "BS4", 88000}, {2003, "PRC12", 5, "B3", 1000 + 10000},
      {2003, "PROC13", 2, "BS4", 5000 + 6000}, {2003, "PRC13", 1, "B4", 700 + 3000},
  };
  for (const Case& c : cases) {
    dbf::Table t("pay");
    t.SetInMemory(core::LayoutOf("pay.dbf").fields);
    t.Open();
    t.Append();
    t.FieldByName("BS2").SetAsFloat(56000);
    t.FieldByName("B2").SetAsFloat(1000);
    t.FieldByName("BS3").SetAsFloat(5000);
    t.FieldByName("B3").SetAsFloat(700);
    t.FieldByName(c.field).SetAsFloat(c.value);
    records::RecalcPaySum(t, c.field, c.year);
    EXPECT_DOUBLE_EQ(t.FieldByName(c.sum).AsFloat(), c.expected) << c.year << " " << c.field;
    if (c.year >= 2005 && std::string(c.field) == "PROC12") {
      EXPECT_EQ(t.FieldByName("BS3").AsFloat(), 5000);
    }
  }
}

TEST_F(ReferenceTables, CategoryGridRowsTakeTheShownGroup) {
  UseShippedSpr();
  StartYear(2006);
  Spisok_ls->PayFilterGroup = 2;
  Pay().Append();
  EXPECT_EQ(Pay().FieldByName("PR").AsString(), "2");
  Pay().FieldByName("KOD").SetAsString("НОВ");
  Pay().FieldByName("PROC1").SetAsFloat(20);  // typed: the sum follows
  EXPECT_EQ(Pay().FieldByName("BS2").AsFloat(), 56000);
  Pay().Post();
  Spisok_ls->PayFilterGroup = 3;
}

// The enumerated codes of the first restriction at or after `marker` (after `anchor` when
// given) in a published schema.
std::vector<std::string> SchemaCodes(const std::string& file, const std::string& marker,
                                     const std::string& anchor = "") {
  std::string text = os::ReadFile(fs::path(TX_SCHEMA_DIR) / file);
  if (!tx::IsValidUtf8(text)) text = tx::FromCp1251(text);
  std::size_t at = anchor.empty() ? 0 : text.find(anchor);
  std::size_t start = text.find(marker, at);
  EXPECT_NE(start, std::string::npos) << file << " " << marker;
  if (at == std::string::npos || start == std::string::npos) return {};
  std::string block = text.substr(start, text.find("</xs:restriction>", start) - start);
  std::vector<std::string> out;
  static const std::regex value("enumeration value=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(block.begin(), block.end(), value); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

std::set<std::string> ShippedCodes(const fs::path& folder, const std::string& file, const char* field = "KOD") {
  dbf::Table t("shipped");
  t.SetCodePage(tx::CodePage::Cp866);
  t.SetDatabaseName(folder);
  t.SetTableName(os::ResolveName(folder, file).filename().string());
  t.Open();
  std::set<std::string> out;
  for (t.First(); !t.Eof(); t.Next()) out.insert(tx::Trim(t.FieldByName(field).AsString()));
  return out;
}

// Every year from 2017 brings its own payer categories and service-period code lists, each
// holding every code the format of that year enumerates; the general lists in spr hold the
// codes the formats keep for periods before 2017.
TEST(ShippedCodeLists, EveryCodeOfTheYearsFormat) {
  const fs::path spr = fs::path(TX_SOURCE_DIR) / "install" / "spr";
  const std::string is17 = "pfr/ТипыИС_2017-09-11.xsd", is20 = "pfr/ТипыИС_2020-08-10.xsd",
                    efs = "pfr/ТипыЕФС_2024-01-01.xsd", rsv = "fns/NO_RASCHSV_1_162_00_05_08_02.xsd";
  struct List {
    const char* file;
    const char* marker;    // within the service-period block of the ИС types
    const char* efsType;   // the ЕФС-1 type
  };
  const List lists[] = {
      {"TERRIT.DBF", "Код основания территориальных условий труда", "name=\"ТипКодТУ\""},
      {"WORKS.DBF", "Код особых условий труда", "name=\"ТипКодОУТ\""},
      {"STAG.DBF", "Код основания ИС", "name=\"ТипКодОснИС\""},
      {"DOP_ST.DBF", "Код дополнительных сведений", "name=\"ТипКодДопСведенияИС\""},
      {"WSLG.DBF", "Условия досрочного назначения пенсии: код основания", "name=\"ТипКодОснованиеВЛ\""},
  };
  auto expectAll = [](const std::vector<std::string>& codes, const std::set<std::string>& shipped,
                      const std::string& what) {
    EXPECT_FALSE(codes.empty()) << what;
    for (const auto& c : codes) {
      if (c == "МКС-РКСР") continue;  // wider than the five characters of a period's TERR_USL
      EXPECT_TRUE(shipped.count(c)) << what << ": " << c;
    }
  };
  for (const List& l : lists)
    expectAll(SchemaCodes(is20, l.marker, "name=\"ТипСтажевыйПериодИС\""), ShippedCodes(spr, l.file),
              std::string("spr/") + l.file);
  for (int year = 2017; year <= 2026; ++year) {
    const fs::path folder = spr / std::to_string(year);
    for (const List& l : lists) {
      std::vector<std::string> codes =
          year >= 2023 ? SchemaCodes(efs, l.efsType)
                       : SchemaCodes(year <= 2019 ? is17 : is20, l.marker, "name=\"ТипСтажевыйПериод2017\"");
      expectAll(codes, ShippedCodes(folder, l.file), std::to_string(year) + "/" + l.file);
    }
    std::vector<std::string> categories =
        year >= 2023 ? SchemaCodes(rsv, "name=\"КодКатЛиц\"")
                     : SchemaCodes(year <= 2019 ? is17 : is20, "name=\"ТипКатегорияЗЛ\"");
    const std::set<std::string> pay = ShippedCodes(folder, "pay.dbf");
    expectAll(categories, pay, std::to_string(year) + "/pay.dbf");
    // The reduced-tariff ledger of small and medium businesses keeps its codes.
    if (year >= 2020) {
      for (const char* c : {"МС", "ВЖМС", "ВПМС"}) EXPECT_TRUE(pay.count(c)) << year << " " << c;
    }
  }
}

// The rates of the main categories and the limits' consequences for the import: up to 2022
// the pension-insurance rates, from 2023 the unified tariff with the above-limit rate that
// the import takes off.
TEST(ShippedCodeLists, RatesOfTheMainCategories) {
  struct Case {
    int year;
    const char* code;
    double within, above, split;
  };
  const Case cases[] = {
      {2017, "НР", 22, 10, 0},      {2022, "ВЖНР", 22, 10, 0},   {2020, "МС", 10, 10, 0},
      {2019, "ОДИТ", 8, 0, 0},      {2021, "ОДИТ", 6, 0, 0},     {2021, "ЭКБ", 6, 0, 0},
      {2018, "ИЦС", 14, 0, 0},      {2022, "ЧЭС", 0, 0, 0},      {2023, "НР", 30, 15.1, 15.1},
      {2024, "ВПНР", 30, 15.1, 15.1}, {2025, "ВЖНР", 30, 15.1, 15.1}, {2026, "НР", 30, 15.1, 15.1},
      {2023, "МС", 15, 15, 15},     {2024, "ОДИТ", 7.6, 0, 0},   {2025, "ЭКБ", 7.6, 7.6, 7.6},
      {2025, "ОДИТ", 7.6, 7.6, 7.6}, {2026, "ОДИТ", 15, 7.6, 7.6},
  };
  for (const Case& c : cases) {
    const fs::path folder = fs::path(TX_SOURCE_DIR) / "install" / "spr" / std::to_string(c.year);
    dbf::Table t("pay");
    t.SetCodePage(tx::CodePage::Cp866);
    t.SetDatabaseName(folder);
    t.SetTableName("pay.dbf");
    t.Open();
    ASSERT_TRUE(t.Locate("KOD", {std::string(c.code)})) << c.year << " " << c.code;
    EXPECT_DOUBLE_EQ(t.FieldByName("PROC1").AsFloat(), c.within) << c.year << " " << c.code;
    EXPECT_DOUBLE_EQ(t.FieldByName("PROC12").AsFloat(), c.above) << c.year << " " << c.code;
    EXPECT_DOUBLE_EQ(t.FieldByName("PRC1").AsFloat(), c.split) << c.year << " " << c.code;
  }
}

// Every rate a year's table ships is a published one: the codes of this table carry exactly
// these rates in the years given (README names the law for each), and every other category of
// every year 2017-2026 is shipped with 0, so a figure nobody checked cannot slip in.
TEST(ShippedCodeLists, EveryShippedRateIsAPublishedOne) {
  struct Published {
    int from, to;
    std::vector<std::string> codes;
    double within, above, split;
  };
  const std::vector<std::string> main = {"НР", "ВЖНР", "ВПНР"}, sme = {"МС", "ВЖМС", "ВПМС"},
                                 it = {"ОДИТ", "ВЖИТ", "ВПИТ"}, ecb = {"ЭКБ", "ВЖЭК", "ВПЭК"},
                                 skolkovo = {"ИЦС", "ВЖЦС", "ВПЦС"}, usn = {"ПНЭД", "ВЖЭД", "ВПЭД"},
                                 zones = {"ТОР", "ВЖТР", "ВПТР", "СПВЛ", "ВЖВЛ", "ВПВЛ", "КРС", "ВЖКС", "ВПКС"};
  const Published published[] = {
      {2017, 2022, main, 22, 10, 0},   {2023, 2026, main, 30, 15.1, 15.1},
      {2020, 2022, sme, 10, 10, 0},    {2023, 2026, sme, 15, 15, 15},
      {2017, 2020, it, 8, 0, 0},       {2021, 2022, it, 6, 0, 0},       {2023, 2024, it, 7.6, 0, 0},
      {2025, 2025, it, 7.6, 7.6, 7.6}, {2026, 2026, it, 15, 7.6, 7.6},
      {2021, 2022, ecb, 6, 0, 0},      {2023, 2024, ecb, 7.6, 0, 0},    {2025, 2025, ecb, 7.6, 7.6, 7.6},
      {2017, 2022, skolkovo, 14, 0, 0},
      {2017, 2022, zones, 6, 0, 0},    {2023, 2024, zones, 7.6, 0, 0},
      {2017, 2018, usn, 20, 0, 0},
  };
  const fs::path spr = fs::path(TX_SOURCE_DIR) / "install" / "spr";
  for (int year = 2017; year <= 2026; ++year) {
    dbf::Table t("pay");
    t.SetCodePage(tx::CodePage::Cp866);
    t.SetDatabaseName(spr / std::to_string(year));
    t.SetTableName("pay.dbf");
    t.Open();
    std::set<std::string> seen;
    for (t.First(); !t.Eof(); t.Next()) {
      const std::string code = tx::Trim(t.FieldByName("KOD").AsString());
      seen.insert(code);
      double within = 0, above = 0, split = 0;
      for (const Published& p : published)
        if (year >= p.from && year <= p.to && std::count(p.codes.begin(), p.codes.end(), code)) {
          within = p.within;
          above = p.above;
          split = p.split;
        }
      EXPECT_DOUBLE_EQ(t.FieldByName("PROC1").AsFloat(), within) << year << " " << code;
      EXPECT_DOUBLE_EQ(t.FieldByName("PROC12").AsFloat(), above) << year << " " << code;
      EXPECT_DOUBLE_EQ(t.FieldByName("PRC1").AsFloat(), split) << year << " " << code;
    }
    // Each tariff of the table is there in the years it applies.
    for (const Published& p : published)
      if (year >= p.from && year <= p.to) {
        EXPECT_TRUE(seen.count(p.codes.front())) << year << " " << p.codes.front();
      }
  }
}

// The tax office's income and deduction codes by the year whose certificates they serve:
// the order as approved (2015), its amendments of 22.11.2016 (from 2016) and of 24.10.2017
// (from 2017); the general copy holds the latest list. Deductions of a person (1xx, 3xx)
// and those taken off an income (2xx, 4xx, 5xx, 6xx) are two tables.
TEST(ShippedCodeLists, TaxCodesOfEachYear) {
  const fs::path spr = fs::path(TX_SOURCE_DIR) / "install" / "spr";
  struct Case {
    const char* folder;  // "" the general copy
    const char* file;
    std::vector<std::string> listed, absent;
  };
  const Case cases[] = {
      {"2015", "kod_dox.dbf", {"1010", "2000", "1543", "2791", "4800"}, {"2002", "2013", "1544"}},
      {"2016", "kod_dox.dbf", {"2002", "2003", "1544", "1554"}, {"1543", "2791", "2013"}},
      {"2017", "kod_dox.dbf", {"2013", "2014", "2301", "2611", "3023"}, {"1543"}},
      {"", "kod_dox.dbf", {"2000", "2012", "2013", "2300", "2760", "4800"}, {"2791"}},
      {"2015", "vcht.dbf", {"104", "114", "125", "311", "328"}, {"126", "201", "501"}},
      {"2026", "vcht.dbf", {"126", "149", "311", "312", "320", "324", "327"}, {"114", "503", "619"}},
      {"2015", "skid.dbf", {"201", "221", "403", "501", "601", "617"}, {"225", "619", "104"}},
      {"", "skid.dbf", {"208", "252", "403", "503", "508", "619", "620"}, {"221", "617", "126", "311"}},
  };
  for (const Case& c : cases) {
    const std::set<std::string> shipped = ShippedCodes(spr / c.folder, c.file, "TIP");
    for (const std::string& code : c.listed) EXPECT_TRUE(shipped.count(code)) << c.folder << "/" << c.file << " " << code;
    for (const std::string& code : c.absent) EXPECT_FALSE(shipped.count(code)) << c.folder << "/" << c.file << " " << code;
  }
  // Every year of the income-tax forms has its copies; a year without one reads spr.
  for (int year = 2015; year <= 2026; ++year)
    for (const char* file : {"kod_dox.dbf", "vcht.dbf", "skid.dbf"})
      EXPECT_TRUE(fs::exists(spr / std::to_string(year) / file)) << year << " " << file;
  EXPECT_FALSE(fs::exists(spr / "2014" / "kod_dox.dbf"));
}

// The Fund's ЕФС-1 lists hold every code the schema enumerates, those of a pattern included;
// a name shown is no longer than the table holds. type_pay.dbf names each payer category
// that a year's pay.dbf carries.
TEST(ShippedCodeLists, EveryEfsCodeOfTheSchemaAndEveryCategoryName) {
  const fs::path spr = fs::path(TX_SOURCE_DIR) / "install" / "spr";
  const std::string efs = "pfr/ТипыЕФС_2024-01-01.xsd";
  const std::pair<const char*, const char*> lists[] = {
      {"tp_budg.dbf", "name=\"ТипКодКТО\""},      {"pers_b.dbf", "name=\"ТипКодККП\""},
      {"prof_grp.dbf", "name=\"ТипКодКУ\""},      {"zvan.dbf", "name=\"ТипКодУчЗвание\""},
      {"poch_zvr.dbf", "name=\"ТипПчЗвание\""},   {"tp_ip.dbf", "name=\"КодКатСтрахФЛ\""},
  };
  for (const auto& [file, marker] : lists) {
    const std::set<std::string> shipped = ShippedCodes(spr, file, "TIP");
    const std::vector<std::string> codes = SchemaCodes(efs, marker);
    EXPECT_FALSE(codes.empty()) << file;
    EXPECT_EQ(shipped.size(), codes.size()) << file;
    for (const std::string& c : codes) EXPECT_TRUE(shipped.count(c)) << file << " " << c;
  }
  // Codes given by patterns: the first and the last of each group.
  const std::set<std::string> payments = ShippedCodes(spr, "kod_vpl.dbf", "TIP");
  for (const char* c : {"ОВ-01", "ОВ-04", "КВ-23", "СВ-18", "СЗ-04", "РВ-05", "ПВ-03", "ИВ-01"})
    EXPECT_TRUE(payments.count(c)) << c;
  EXPECT_EQ(payments.size(), 58u);
  const std::set<std::string> posts = ShippedCodes(spr, "kod_prf.dbf", "TIP");
  for (const char* c : {"А0001", "В0363", "В0539", "Г0175", "Ц0001", "Э0115", "Ю0005"}) EXPECT_TRUE(posts.count(c)) << c;
  EXPECT_FALSE(posts.count("В0364"));
  EXPECT_EQ(ShippedCodes(spr, "kod_chsl.dbf", "TIP"),
            (std::set<std::string>{"0", "ВПДН", "ВПДС", "КЧДД", "КЧДЧ", "КЧНВ", "СРДР", "СРПР"}));

  // An account's category (KAT_PAY) holds four characters, and so does type_pay.dbf.
  const std::set<std::string> named = ShippedCodes(spr, "type_pay.dbf", "TYPE");
  for (int year = 2005; year <= 2026; ++year)
    for (const std::string& c : ShippedCodes(spr / std::to_string(year), "pay.dbf"))
      EXPECT_TRUE(tx::CharCount(c) > 4 || named.count(c)) << year << " " << c;
  EXPECT_TRUE(named.count("НР") && named.count("ВЖНР") && named.count("ОДИТ"));
}

// The whole classifier of countries, Russia and the two codes ОКСМ adds to ISO 3166-1.
TEST(ShippedCodeLists, AllCountries) {
  dbf::Table t("state");
  t.SetCodePage(tx::CodePage::Cp866);
  const fs::path spr = fs::path(TX_SOURCE_DIR) / "install" / "spr";
  t.SetDatabaseName(spr);
  t.SetTableName("STATE.DBF");
  t.Open();
  std::set<int> codes;
  for (t.First(); !t.Eof(); t.Next()) codes.insert(static_cast<int>(t.FieldByName("KOD").AsFloat()));
  EXPECT_EQ(codes.size(), 251u);
  for (int c : {4, 8, 31, 51, 112, 156, 268, 398, 417, 498, 643, 728, 762, 795, 804, 860, 895, 896})
    EXPECT_TRUE(codes.count(c)) << c;
  ASSERT_TRUE(t.Locate("KOD", {792.0}));
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "ТУРЦИЯ");
}

// The shipped tables have the declared layouts and open as the program opens them.
TEST_F(ReferenceTables, ShippedReferenceTables) {
  fs::path spr = fs::path(TX_SOURCE_DIR) / "install" / "spr";
  int tables = 0;
  for (const auto& e : fs::recursive_directory_iterator(spr)) {
    if (!e.is_regular_file() || !tx::EqualsNoCase(e.path().extension().string(), ".dbf")) continue;
    ++tables;
    const core::TableLayout& l = core::LayoutOf(e.path().filename().string());
    auto defs = dbf::Table::ReadFieldDefs(e.path());
    ASSERT_EQ(defs.size(), l.fields.size()) << e.path();
    for (std::size_t i = 0; i < defs.size(); ++i) {
      EXPECT_EQ(defs[i].name, l.fields[i].name) << e.path();
      EXPECT_EQ(defs[i].type, l.fields[i].type) << e.path() << " " << defs[i].name;
      EXPECT_EQ(defs[i].width, l.fields[i].width) << e.path() << " " << defs[i].name;
      EXPECT_EQ(defs[i].decimals, l.fields[i].decimals) << e.path() << " " << defs[i].name;
    }
  }
  EXPECT_GE(tables, 20);

  UseShippedSpr();
  StartYear(2024);
  ASSERT_TRUE(Otdel->AdsDocs->Locate("KOD_DOC", {std::string("21")}));
  EXPECT_EQ(Otdel->AdsDocs->FieldByName("KOD_PF").AsString(), "ПАСПОРТ РОССИИ");
  ASSERT_TRUE(Otdel->CntrTable->Locate("KOD", {643.0}));
  EXPECT_EQ(Otdel->CntrTable->FieldByName("NAME").AsString(), "РОССИЯ");
  EXPECT_TRUE(Otdel->AdsForm->Locate("KOD", {std::string("ИСХД")}));
  EXPECT_TRUE(Otdel->AdsPlat->Locate("KOD", {std::string("НР")}));
  EXPECT_TRUE(Otdel->DpStgTable->Locate("KOD", {std::string("ДОГОВОР")}));
  EXPECT_TRUE(Otdel->TerTable->Locate("KOD", {std::string("РКС")}));
}

}  // namespace
