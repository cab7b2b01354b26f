// A damaged export of the payroll program (a field the import reads missing, or holding
// another kind of value) is refused before anything is written, with the file and the field
// named, and stays in the import folder; the banner tells the damage instead of offering
// "Принять". What an older export lacks altogether, or a month outside the quarter, is no
// damage.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "app/Spisok_ls.h"
#include "payroll/ExportFields.h"
#include "payroll/Import.h"
#include "payroll/payroll_fixture.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"
#include "reportout/PerOtch.h"

namespace payrolltest {
namespace {

std::vector<dbf::FieldDef> Without(std::vector<dbf::FieldDef> f, const std::string& name) {
  f.erase(std::remove_if(f.begin(), f.end(), [&](const dbf::FieldDef& d) { return d.name == name; }), f.end());
  return f;
}

// Every column of one month of pf.dbf.
std::vector<dbf::FieldDef> WithoutMonth(std::vector<dbf::FieldDef> f, int year, int month) {
  for (const std::string& stem : payroll::ReadsOf("pf.dbf", year).monthly) f = Without(f, stem + std::to_string(month));
  return f;
}

std::vector<dbf::FieldDef> Retyped(std::vector<dbf::FieldDef> f, const std::string& name, dbf::FieldDef as) {
  for (auto& d : f)
    if (d.name == name) as.name = name, d = as;
  return f;
}

// The values of `row` that the fields of their names can hold (a field retyped keeps none).
Row Fit(const std::vector<dbf::FieldDef>& fields, Row row) {
  for (auto it = row.begin(); it != row.end();) {
    const auto f = std::find_if(fields.begin(), fields.end(), [&](const dbf::FieldDef& d) { return d.name == it->first; });
    const bool fits = f != fields.end() &&
                      (std::holds_alternative<std::string>(it->second) ? f->type == dbf::FieldType::Character
                       : std::holds_alternative<double>(it->second)    ? dbf::IsNumberType(f->type)
                                                                        : f->type == dbf::FieldType::Date);
    it = fits ? std::next(it) : row.erase(it);
  }
  return row;
}

class DamagedExport : public PayrollFixture {
 protected:
  // A fresh program folder whose year `year` holds ИВАНОВ ИВАН, and the layout of the export
  // `file` of that year (the income-tax export padded to pass its version gate by its count).
  std::vector<dbf::FieldDef> Fresh(const std::string& file, int year) {
    Again();
    Card();
    Accounts(year, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}})});
    auto fields = LayoutFields(file, year);
    for (int i = 1; file == "fr01.dbf" && fields.size() < 146; ++i)
      fields.push_back({"RES" + std::to_string(i), dbf::FieldType::Character, 1, 0});
    return fields;
  }
};

// pf.dbf of the second quarter of 2022, taken through "Принять" of the banner.
TEST_F(DamagedExport, APensionFundExportIsRefusedWholeAndKept) {
  const auto fields = LayoutFields("pf.dbf", 2022);
  const dbf::FieldDef text{"", dbf::FieldType::Character, 10, 0};
  struct Case {
    const char* name;
    std::vector<dbf::FieldDef> fields;
    const char* fault;  // "" when the export is taken
  } cases[] = {
      {"a month of the quarter missing", Without(fields, "SUM5"), "в нем нет поля SUM5"},
      {"a column of a month outside the quarter missing", Without(fields, "SUM9"), "в нем нет поля SUM9"},
      {"a month outside the quarter left out whole", WithoutMonth(fields, 2022, 9), ""},
      {"the hiring date as text", Retyped(fields, "DATA_POST", text), "поле DATA_POST содержит текст, а должно содержать дату"},
      {"a sum as text", Retyped(fields, "NS4", text), "поле NS4 содержит текст, а должно содержать число"},
      {"the contract flag missing", Without(fields, "PR_DOG"), "в нем нет поля PR_DOG"},
      {"the person's INN missing", Without(fields, "INN"), "в нем нет поля INN"},
      {"a base stored as a whole number", Retyped(fields, "SUM4", {"", dbf::FieldType::Integer, 4, 0}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Again();
    Card();
    Accounts(2022, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}})});
    ExportWith("pf.dbf", c.fields,
               {PfRow(2022, 2, "      1", "ИВАНОВ",
                      {{"IMA", std::string("ПЁТР")}, {"SUM4", 200000.0}, {"SUM5", 200000.0}, {"SUM6", 200000.0},
                       {"NS4", 100.0}, {"DATA_POST", D(2015, 3, 1)}})});
    const std::string before = testsupport::ReadFileBytes(Import() / "pf.dbf");
    StartYear(2022);
    if (*c.fault) {
      // The banner says why instead of offering "Принять".
      EXPECT_TRUE(Spisok_ls->Panel1->Visible());
      EXPECT_FALSE(Spisok_ls->Button1->Visible());
      EXPECT_EQ(Spisok_ls->Label2->Caption(), std::string("Выгрузка pf.dbf повреждена и не может быть принята: ") + c.fault);
    }
    // The import, as the menu runs it.
    PerOtch->ListBox1->SetItemIndex(4);
    PerOtch->RadioGroup2->SetItemIndex(1);
    // A damaged export is refused before the rebuild of the periods is asked.
    if (!*c.fault) H().QueueReply(vcl::IDOK);  // the rebuild of the periods
    if (!*c.fault) H().QueueReply(vcl::IDOK);  // the export's first name
    payroll::PointImport(*Spisok_ls->ImpTable, Import(), "pf.dbf");
    payroll::ImportPensionFundData2017(6);
    const Row a = AccountOf(2022, "      1");
    if (*c.fault) {
      EXPECT_EQ(Texts(), std::vector<std::string>{payroll::DamagedExportMessage("pf.dbf", c.fault)});
      EXPECT_EQ(testsupport::ReadFileBytes(Import() / "pf.dbf"), before) << "the export is kept as it was";
      EXPECT_TRUE(ExportLeft("pf.dbf"));
      EXPECT_EQ(Text(a.at("IMA")), "ИВАН");
      EXPECT_TRUE(Rows(2022, "bs2017.dbf").empty());
      EXPECT_TRUE(Periods(2022, 0.01).empty());
    } else {
      EXPECT_FALSE(ExportLeft("pf.dbf"));
      EXPECT_EQ(Text(a.at("IMA")), "ПЁТР");
      const Row bs = RowOf(2022, "bs2017.dbf", 0.01);
      EXPECT_DOUBLE_EQ(Num(bs.at("SUM4")) + Num(bs.at("SUM5")) + Num(bs.at("SUM6")), 600000.0);
      EXPECT_EQ(DateOf(a.at("DATE_POST")), D(2015, 3, 1));
    }
  }
}

// KVRT left blank or 0 by another DBF tool, every column there: the export is refused for
// its period, named as the era counts it (the half-year in 2010), not for the columns of a
// month it does not carry; the banner and its command say the same.
TEST_F(DamagedExport, AnExportWithoutItsPeriodIsRefusedForIt) {
  struct Case {
    int year;
    std::optional<double> kvrt;  // none: left blank
    bool ownMonthsOnly;          // the months of its period alone, as the payroll program writes it
    const char* fault;
  } cases[] = {
      {2024, std::nullopt, true, "в нем не указан квартал (поле KVRT)"},
      {2024, 0.0, false, "в нем не указан квартал (поле KVRT)"},
      {2015, 0.0, true, "в нем не указан квартал (поле KVRT)"},
      {2024, 5.0, true, "в нем неверно указан квартал (поле KVRT: 5)"},
      {2010, std::nullopt, true, "в нем не указано полугодие (поле KVRT)"},
      {2010, 3.0, false, "в нем неверно указано полугодие (поле KVRT: 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + " " + c.fault);
    Again();
    Card();
    Accounts(c.year, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}})});
    // The second quarter, the first half-year in 2010.
    auto fields = LayoutFields("pf.dbf", c.year);
    for (int m = 1; c.ownMonthsOnly && m <= 12; ++m)
      if (m > 6 || (c.year > 2010 && m < 4)) fields = WithoutMonth(fields, c.year, m);
    for (int i = 1; fields.size() < 105; ++i)
      fields.push_back({"RES" + std::to_string(i), dbf::FieldType::Character, 1, 0});
    Row row = PfRow(c.year, 2, "      1", "ИВАНОВ", {{"IMA", std::string("ПЁТР")}, {"SUM4", 1000.0}});
    if (c.kvrt)
      row["KVRT"] = *c.kvrt;
    else
      row.erase("KVRT");
    ExportWith("pf.dbf", fields, {row});
    const std::string before = testsupport::ReadFileBytes(Import() / "pf.dbf");
    StartYear(c.year);
    EXPECT_EQ(Spisok_ls->Label2->Caption(),
              std::string("Выгрузка pf.dbf повреждена и не может быть принята: ") + c.fault);
    EXPECT_FALSE(Spisok_ls->Button1->Visible());
    // What the menu runs from 2014 on, and the banner's "Принять" in every year.
    H().ClearBoxes();
    EXPECT_FALSE(payroll::AcceptPensionFundExport());
    EXPECT_EQ(Texts(), std::vector<std::string>{payroll::DamagedExportMessage("pf.dbf", c.fault)});
    EXPECT_EQ(testsupport::ReadFileBytes(Import() / "pf.dbf"), before);
    EXPECT_EQ(Text(AccountOf(c.year, "      1").at("IMA")), "ИВАН");
  }
}

// The exports taken row by row, the service export, the income-tax and budget exports: one
// damage each, through the command a user gives.
TEST_F(DamagedExport, EveryOtherExportIsRefusedAndKept) {
  const dbf::FieldDef number{"", dbf::FieldType::Numeric, 10, 0};
  struct Case {
    const char* file;
    int year;
    std::string field;
    bool retype;  // else missing
    std::function<void(vcl::HeadlessBackend&)> run;
    std::string fault;
  } cases[] = {
      {"trd.dbf", 2024, "DATA", true, [](vcl::HeadlessBackend&) { MainWindow->N143Click(); },
       "поле DATA содержит число, а должно содержать дату"},
      {"pf63.dbf", 2011, "SERIA", false,
       [](vcl::HeadlessBackend& h) {
         h.QueueDialog("PerOtch", vcl::DialogAnswer::Click("Button3", {{"RadioGroup2.ItemIndex", "1"}}));
         payroll::ImportSzv63Data();
       },
       "в нем нет поля SERIA"},
      // Refused before "Принять ...?" and the rebuild of the periods are asked (no reply queued:
      // a question would end the test).
      {"pf_stg.dbf", 2024, "DATA_UVOL", false, [](vcl::HeadlessBackend&) { MainWindow->Button5Click(); },
       "в нем нет поля DATA_UVOL"},
      {"fr01.dbf", 2022, "DATE_R", true, [](vcl::HeadlessBackend&) { payroll::ImportIncomeTaxData(1); },
       "поле DATE_R содержит число, а должно содержать дату"},
      {"budg.dbf", 2024, "DATA_N", true, [](vcl::HeadlessBackend&) { payroll::AcceptBudgetExport(); },
       "поле DATA_N содержит число, а должно содержать дату"},
      {"pf.dbf", 2008, "SUM_B3", false,
       [](vcl::HeadlessBackend& h) {
         h.QueueDialog("PerOtch", vcl::DialogAnswer::Click("Button3", {{"RadioGroup2.ItemIndex", "1"}}));
         MainWindow->N19Click();
       },
       "в нем нет поля SUM_B3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto fields = Fresh(c.file, c.year);
    fields = c.retype ? Retyped(fields, c.field, number) : Without(fields, c.field);
    ExportWith(c.file, fields,
               {{{"YEAR", double(c.year)}, {"MONTH", 3.0}, {"INNO", std::string(kInn)}, {"TN", std::string("      1")},
                 {"FAM", std::string("ИВАНОВ")}, {"IMA", std::string("ПЁТР")}, {"NAME", std::string("ПЁТР")}}});
    const std::string before = testsupport::ReadFileBytes(Import() / c.file);
    StartYear(c.year);
    c.run(H());
    const auto texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), payroll::DamagedExportMessage(c.file, c.fault)), texts.end())
        << (texts.empty() ? "no message" : texts.back());
    EXPECT_EQ(testsupport::ReadFileBytes(Import() / c.file), before);
    EXPECT_EQ(Text(AccountOf(c.year, "      1").at("IMA")), "ИВАН");
  }
}

// An export of no row (the payroll program stopped before its first person) is said to be
// one and kept, through the command a user gives; not refused as one of another period.
TEST_F(DamagedExport, AnExportWithoutARowIsSaidSoAndKept) {
  struct Case {
    const char* file;
    int year;
    std::function<void(vcl::HeadlessBackend&)> run;
  } cases[] = {
      {"pf.dbf", 2022, [](vcl::HeadlessBackend&) { MainWindow->N19Click(); }},
      {"trd.dbf", 2024, [](vcl::HeadlessBackend&) { MainWindow->N143Click(); }},
      {"pf63.dbf", 2011,
       [](vcl::HeadlessBackend& h) {
         h.QueueDialog("PerOtch", vcl::DialogAnswer::Click("Button3", {{"RadioGroup2.ItemIndex", "1"}}));
         payroll::ImportSzv63Data();
       }},
      {"pf_stg.dbf", 2024, [](vcl::HeadlessBackend&) { MainWindow->Button5Click(); }},
      {"fr01.dbf", 2022, [](vcl::HeadlessBackend&) { payroll::ImportIncomeTaxData(1); }},
      {"budg.dbf", 2024, [](vcl::HeadlessBackend&) { payroll::AcceptBudgetExport(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ExportWith(c.file, Fresh(c.file, c.year), {});
    const std::string before = testsupport::ReadFileBytes(Import() / c.file);
    StartYear(c.year);
    // The income-tax import asks first whether to take the year's export.
    if (std::string(c.file) == "fr01.dbf") H().QueueReply(vcl::IDOK);
    c.run(H());
    EXPECT_EQ(Texts().back(), tx::Format(payroll::kEmptyExport, c.file));
    EXPECT_TRUE(H().PendingAnswers().empty());
    EXPECT_EQ(testsupport::ReadFileBytes(Import() / c.file), before);
    EXPECT_EQ(Rows(c.year, "sps_ls.dbf").size(), 1u);
  }
}

// A damaged pf.dbf of the open year is refused before the user is asked anything: not
// "Принять ...", not "Все записи стажа будут удалены ...?". Every column the import reads,
// missing or of another kind, through the command a user gives ("Принять" of the menu);
// nothing is queued to answer a question, so a question ends the test.
TEST_F(DamagedExport, ADamagedExportIsRefusedBeforeAnyQuestion) {
  const auto fields = LayoutFields("pf.dbf", 2022);
  const payroll::ExportReads reads = payroll::ReadsOf("pf.dbf", 2022);
  std::vector<std::pair<std::string, std::vector<dbf::FieldDef>>> cases;
  for (const std::string& name : reads.Names()) {
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const dbf::FieldDef& f) { return f.name == name; });
    // YEAR and KVRT place the export: without them it is another answer (below).
    if (it == fields.end() || name == "YEAR" || name == "KVRT") continue;
    // A month outside the export's quarter, left out whole, is no damage: one column of it is.
    cases.push_back({name + " missing", Without(fields, name)});
    const dbf::FieldDef other = it->type == dbf::FieldType::Character ? dbf::FieldDef{"", dbf::FieldType::Date, 8, 0}
                                                                        : dbf::FieldDef{"", dbf::FieldType::Character, 8, 0};
    cases.push_back({name + " of another kind", Retyped(fields, name, other)});
  }
  ASSERT_GT(cases.size(), 400u);
  Card();
  Accounts(2022, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}})});
  int refused = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [what, f] = cases[i];
    SCOPED_TRACE(what);
    ExportWith("pf.dbf", f, {Fit(f, PfRow(2022, 2, "      1", "ИВАНОВ", {{"IMA", std::string("ПЁТР")}}))});
    const std::string before = testsupport::ReadFileBytes(Import() / "pf.dbf");
    if (i == 0) StartYear(2022);
    H().ClearBoxes();
    H().ClearQueues();
    MainWindow->N19Click();
    ASSERT_EQ(H().Boxes().size(), 1u) << H().Boxes().back().text;
    EXPECT_EQ(H().Boxes()[0].text.rfind("Файл приема pf.dbf поврежден: ", 0), 0u) << H().Boxes()[0].text;
    EXPECT_EQ(testsupport::ReadFileBytes(Import() / "pf.dbf"), before);
    ++refused;
  }
  EXPECT_EQ(refused, static_cast<int>(cases.size()));
  EXPECT_EQ(Text(AccountOf(2022, "      1").at("IMA")), "ИВАН");
}

// An export without YEAR is one of a version of the payroll program before 4.4: refused
// with the payroll program's own advice, before any question, and kept; the banner says it
// in words, in the work mode of the payroll program's call too.
TEST_F(DamagedExport, AnExportWithoutItsYearIsOfAVersionBefore44) {
  const std::string advice = "Обновите версию программы <<Тескарон>> до версии 4.4!! ";
  struct Case {
    const char* what;
    std::vector<std::string> args;  // the payroll program's call
    std::function<void()> run;
  } cases[] = {
      {"\"Принять\" of the menu", {}, [] { MainWindow->N19Click(); }},
      {"the import itself",
       {},
       [] {
         PerOtch->ListBox1->SetItemIndex(4);
         payroll::PointImport(*Spisok_ls->ImpTable, payroll::ImportFolder(), "pf.dbf");
         payroll::ImportPensionFundData2017(6);
       }},
      {"the work mode's \"Принять\"", {"1", "2", "2022"}, [] { MainWindow->Button3Click(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Again();
    Card();
    Accounts(2022, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}})});
    ExportWith("pf.dbf", Without(LayoutFields("pf.dbf", 2022), "YEAR"),
               {PfRow(2022, 2, "      1", "ИВАНОВ", {{"IMA", std::string("ПЁТР")}})});
    const std::string before = testsupport::ReadFileBytes(Import() / "pf.dbf");
    StartYear(2022, c.args);
    const std::string banner = c.args.empty() ? Spisok_ls->Label2->Caption() : Spisok_ls->Label6->Caption();
    EXPECT_EQ(banner,
              "Выгрузка pf.dbf сделана прежней версией программы Тескарон (в ней не указан год) и не может быть "
              "принята. Обновите версию программы <<Тескарон>> до версии 4.4!! ");
    EXPECT_TRUE(tx::LatinWords(banner).empty()) << banner;
    H().ClearBoxes();
    c.run();
    ASSERT_EQ(H().Boxes().size(), 1u) << H().Boxes().back().text;
    EXPECT_EQ(H().Boxes()[0].text, advice);
    EXPECT_EQ(H().Boxes()[0].caption, "Сообщение");
    EXPECT_EQ(testsupport::ReadFileBytes(Import() / "pf.dbf"), before);
    EXPECT_EQ(Text(AccountOf(2022, "      1").at("IMA")), "ИВАН");
  }
}

// Every column each export's import declares, turned into a column of another kind, is
// named by the check; so is every one of them missing, apart from the columns of older
// versions that stand alone. A column of the layout the import does not read in that year
// (the reduced tariffs before 2020) is no concern of the check.
TEST_F(DamagedExport, EveryColumnAnImportReadsIsChecked) {
  struct Export {
    const char* file;
    int year;
  } exports[] = {{"pf.dbf", 2022}, {"pf.dbf", 2018}, {"pf.dbf", 2015}, {"pf.dbf", 2011}, {"pf.dbf", 2008},
                 {"pf_stg.dbf", 2022}, {"pf63.dbf", 2011}, {"trd.dbf", 2022}, {"fr01.dbf", 2022},
                 {"fr01.dbf", 2014}, {"budg.dbf", 2024}};
  int checked = 0;
  for (const Export& e : exports) {
    SCOPED_TRACE(std::string(e.file) + " " + std::to_string(e.year));
    const auto fields = LayoutFields(e.file, e.year);
    const payroll::ExportReads reads = payroll::ReadsOf(e.file, e.year);
    const auto names = reads.Names();
    auto faultOf = [&](const std::vector<dbf::FieldDef>& f) {
      dbf::Table t("probe");
      t.SetInMemory(f);
      t.Open();
      return payroll::ExportFieldFault(payroll::Columns(t), reads, e.year);
    };
    EXPECT_EQ(faultOf(fields), "");
    std::set<std::string> alone;
    for (const auto& g : reads.groups)
      if (g.size() == 1) alone.insert(g[0]);
    for (const dbf::FieldDef& f : fields) {
      const bool declared = std::find(names.begin(), names.end(), f.name) != names.end();
      const dbf::FieldDef other = f.type == dbf::FieldType::Character ? dbf::FieldDef{"", dbf::FieldType::Date, 8, 0}
                                                                       : dbf::FieldDef{"", dbf::FieldType::Character, 8, 0};
      const std::string retyped = faultOf(Retyped(fields, f.name, other));
      const std::string missing = faultOf(Without(fields, f.name));
      if (!declared) {
        EXPECT_EQ(retyped, "") << f.name;
        EXPECT_EQ(missing, "") << f.name;
        continue;
      }
      EXPECT_EQ(retyped.rfind("поле " + f.name + " содержит ", 0), 0u) << retyped;
      EXPECT_EQ(missing, alone.count(f.name) ? "" : "в нем нет поля " + f.name);
      ++checked;
    }
  }
  EXPECT_GT(checked, 1500);
}

}  // namespace
}  // namespace payrolltest
