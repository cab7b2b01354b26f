// The service export pf_stg.dbf through the banner's "Принять": the whole year's periods of
// every person of the export anew, with the personal data.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "payroll/ExportFields.h"
#include "payroll/payroll_fixture.h"
#include "platform/vcl/application.h"

namespace payrolltest {
namespace {

Row Named(Row more = {}) {
  Row r{{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}};
  for (auto& [k, v] : more) r[k] = v;
  return r;
}

Row Stg(const std::string& tn, Row more = {}) {
  Row r = PayrollFixture::PfRow(2024, 0, tn, "ИВАНОВ", more);
  r.erase("KVRT");
  return r;
}

class ServiceImport : public PayrollFixture {
 public:
  void Open(std::vector<Row> periods = {}, std::vector<Row> items = {}) {
    Card();
    Accounts(2024, {Account("ИВАНОВ", "      1", 0.01, Named({{"COUNT_STG", double(periods.size())}, {"BL_D", 4.0},
                                                            {"INN", std::string("500100732259")}})),
                    Account("ПЕТРОВ", "      2", 0.02, {{"COUNT_STG", 1.0}})});
    periods.push_back({{"IDENT", 0.02}, {"POZ", 1.0}, {"DATA_N", D(2024, 1, 1)}, {"DATA_E", D(2024, 12, 31)}});
    Table(2024, "SPS_STG.DBF", periods);
    if (!items.empty()) Table(2024, "SPS_LGOT.DBF", items);
    StartYear(2024);
  }
  // "Принять" with OK to the confirmation and `rebuild` to the rebuild question.
  void Accept(int rebuild = vcl::IDOK) {
    H().QueueReply(vcl::IDOK);
    H().QueueReply(rebuild);
    MainWindow->Button5Click();
  }
};

// (An export of no row: DamagedExport.AnExportWithoutARowIsSaidSoAndKept.)
TEST_F(ServiceImport, ExportOfAnotherYearIsRefusedWithoutConfirmation) {
  Export("pf_stg.dbf", 2024, {Stg("      1", {{"YEAR", 2023.0}, {"FAM", std::string("ДРУГОЙ")}})});
  Open();
  Spisok_ls->Panel5->SetVisible(true);
  H().QueueReply(vcl::IDOK);  // the rebuild
  MainWindow->Button5Click();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Все записи стажа будут удалены и установлены по данным программы Тескарон?",
                                               "Период пенсионного фонда не соответствует периоду <<Тескарон>>!! "}));
  EXPECT_FALSE(ExportLeft("pf_stg.dbf"));
  EXPECT_FALSE(Spisok_ls->Panel5->Visible());
  EXPECT_EQ(Text(AccountOf(2024, "      1").at("FAM")), "ИВАНОВ");
}

TEST_F(ServiceImport, EveryStoredPeriodOfThePersonGivesWayToTheExportsOnes) {
  Export("pf_stg.dbf", 2024,
         {Stg("      1", {{"DATA_POST", D(2024, 3, 1)}, {"DATA_UVOL", D(2024, 10, 15)}, {"DATA_N", D(2024, 6, 10)},
                          {"DATA_F", D(2024, 6, 20)}, {"TP_BL", std::string("ДЕТИ")}, {"TER_COD", std::string("РКС")}})});
  Open({{{"IDENT", 0.01}, {"POZ", 1.0}, {"DATA_N", D(2024, 1, 1)}, {"DATA_E", D(2024, 1, 31)}},
        {{"IDENT", 0.01}, {"POZ", 2.0}, {"DATA_N", D(2024, 2, 1)}, {"DATA_E", D(2024, 2, 29)}, {"COUNT_LG", 1.0}},
        {{"IDENT", 0.01}, {"POZ", 3.0}, {"DATA_N", D(2024, 11, 1)}, {"DATA_E", D(2024, 12, 31)}}},
       {{{"IDENT", 0.01}, {"IDENT_STG", 2.0}, {"POZ", 1.0}}});
  Spisok_ls->Panel5->SetVisible(true);
  Accept();
  EXPECT_EQ(Texts()[0], "Принять данные для СЗВ_СТАЖ?");
  EXPECT_EQ(Periods(2024, 0.01), (std::vector<Period>{{1, D(2024, 3, 1), D(2024, 6, 9), "", ""},
                                                      {2, D(2024, 6, 10), D(2024, 6, 20), "ДЕТИ", "РКС"},
                                                      {3, D(2024, 6, 21), D(2024, 10, 15), "", ""}}));
  EXPECT_EQ(Num(AccountOf(2024, "      1").at("COUNT_STG")), 3);
  EXPECT_TRUE(Rows(2024, "SPS_LGOT.DBF").empty());
  // A person the export does not name keeps its periods.
  EXPECT_EQ(Periods(2024, 0.02).size(), 1u);
  EXPECT_FALSE(Spisok_ls->Panel5->Visible());
  EXPECT_FALSE(ExportLeft("pf_stg.dbf"));
}

TEST_F(ServiceImport, WholeYearCivilServiceAndContracts) {
  Export("pf_stg.dbf", 2024,
         {Stg("      1", {{"GOS_SL", 3.0}, {"DATA_UVOL", D(2024, 5, 31)}}),
          Stg("      1", {{"GOS_SL", 0.0}, {"DATA_N", D(2024, 2, 1)}, {"DATA_F", D(2024, 2, 10)}, {"TP_BL", std::string("ДЕТИ")}}),
          Stg("      2", {{"PR_DOG", true}, {"FAM", std::string("ПЕТРОВ")}})});
  Open();
  H().QueueReply(vcl::IDOK);
  H().QueueReply(vcl::IDOK);
  H().QueueReply(vcl::IDOK);  // the patronymic of the second person
  MainWindow->Button5Click();
  EXPECT_EQ(Num(AccountOf(2024, "      1").at("BL_D")), 3);
  EXPECT_EQ(Periods(2024, 0.01), (std::vector<Period>{{1, D(2024, 1, 1), D(2024, 1, 31), "ЗГГС", ""},
                                                      {2, D(2024, 2, 1), D(2024, 2, 10), "ДЕТИ", ""},
                                                      {3, D(2024, 2, 11), D(2024, 5, 31), "ЗГГС", ""}}));
  EXPECT_TRUE(Periods(2024, 0.02).empty());
}

// A sick-leave certificate given twice, and a continuation certificate inside the first,
// add no period of their own: none ends before it starts, and COUNT_STG counts what is stored.
TEST_F(ServiceImport, ARowCoveredByAnEarlierOneAddsNoPeriod) {
  auto sick = [](int from, int to) {
    return Stg("      1",
               {{"DATA_N", D(2024, 4, from)}, {"DATA_F", D(2024, 4, to)}, {"TP_BL", std::string("ВРНЕТРУД")}});
  };
  Export("pf_stg.dbf", 2024, {sick(10, 20), sick(10, 20), sick(12, 15)});
  Open();
  Accept();
  EXPECT_EQ(Periods(2024, 0.01), (std::vector<Period>{{1, D(2024, 1, 1), D(2024, 4, 9), "", ""},
                                                      {2, D(2024, 4, 10), D(2024, 4, 20), "ВРНЕТРУД", ""},
                                                      {3, D(2024, 4, 21), D(2024, 12, 31), "", ""}}));
  EXPECT_EQ(Num(AccountOf(2024, "      1").at("COUNT_STG")), 3);
}

// The civil-service type and the person's INN are read from every export of the service:
// one without them is refused as damaged and kept, rather than the stored type overwritten
// with 0 or the INN left stale without a word.
TEST_F(ServiceImport, ExportWithoutCivilServiceOrInnIsRefusedAndKept) {
  for (const char* missing : {"GOS_SL", "INN"}) {
    SCOPED_TRACE(missing);
    Again();
    std::vector<dbf::FieldDef> fields;
    for (const auto& f : LayoutFields("pf_stg.dbf", 2024))
      if (f.name != missing) fields.push_back(f);
    ExportWith("pf_stg.dbf", fields, {Stg("      1", {{"MON", std::string("RU")}, {"KAT_PAY", std::string("X")}})});
    Open();
    Accept();
    EXPECT_EQ(Texts().back(), payroll::DamagedExportMessage("pf_stg.dbf", std::string("в нем нет поля ") + missing));
    EXPECT_TRUE(ExportLeft("pf_stg.dbf"));
    Row a = AccountOf(2024, "      1");
    EXPECT_EQ(Num(a.at("BL_D")), 4);
    EXPECT_EQ(Text(a.at("INN")), "500100732259");
    EXPECT_TRUE(Periods(2024, 0.01).empty());
  }
}

TEST_F(ServiceImport, CancelOnTheRebuildTakesOnlyThePersonalData) {
  Export("pf_stg.dbf", 2024, {Stg("      1", {{"DOLG", std::string("ИНЖЕНЕР")}, {"DATA_POST", D(2020, 1, 1)}})});
  Open({{{"IDENT", 0.01}, {"POZ", 1.0}, {"DATA_N", D(2024, 1, 1)}, {"DATA_E", D(2024, 1, 31)}}});
  Accept(vcl::IDCANCEL);
  Row a = AccountOf(2024, "      1");
  EXPECT_EQ(Text(a.at("DOLG")), "ИНЖЕНЕР");
  EXPECT_EQ(DateOf(a.at("DATE_POST")), D(2020, 1, 1));
  EXPECT_EQ(Num(a.at("COUNT_STG")), 1);
  EXPECT_EQ(Periods(2024, 0.01), (std::vector<Period>{{1, D(2024, 1, 1), D(2024, 1, 31), "", ""}}));
}

TEST_F(ServiceImport, CancelOnTheConfirmationAndMissingFiles) {
  Export("pf_stg.dbf", 2024, {Stg("      1", {{"FAM", std::string("ДРУГОЙ")}})});
  Open();
  ASSERT_TRUE(Spisok_ls->Panel5->Visible());
  H().QueueReply(vcl::IDCANCEL);
  MainWindow->Button5Click();
  EXPECT_TRUE(Spisok_ls->Panel5->Visible());
  EXPECT_TRUE(ExportLeft("pf_stg.dbf"));

  std::filesystem::remove(Import() / "pf_stg.dbf");
  MainWindow->Button5Click();
  EXPECT_EQ(Texts().back(), "Файл приема отсутствует!!Повторите экспорт из программы Тескарон!");
  EXPECT_FALSE(Spisok_ls->Panel5->Visible());

  Spisok_ls->Panel5->SetVisible(true);
  std::filesystem::remove_all(Import());
  MainWindow->Button5Click();
  EXPECT_EQ(Texts().back(), "Неверный путь " + Import().string() + " к файлу приема!!");
  EXPECT_TRUE(Spisok_ls->Panel5->Visible());
  EXPECT_EQ(Text(AccountOf(2024, "      1").at("FAM")), "ИВАНОВ");
}

}  // namespace
}  // namespace payrolltest
