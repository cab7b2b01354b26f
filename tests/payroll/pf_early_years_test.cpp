// The pension-fund exports of the years before 2013: the menu command with its dialog, the
// half-years of 2010 and the quarters of 2011-2012 with the ledger pn_sum.dbf, and the
// exports before 2010 whose ledger lies in the account list.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "payroll/ExportFields.h"
#include "payroll/Import.h"
#include "payroll/ImportSteps.h"
#include "payroll/payroll_fixture.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"

namespace payrolltest {
namespace {

using vcl::DialogAnswer;

Row Named(Row more = {}) {
  Row r{{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}};
  for (auto& [k, v] : more) r[k] = v;
  return r;
}

class Pf2010 : public PayrollFixture {
 public:
  void Open(int year, std::vector<Row> periods = {}, Row account = {}) {
    Card();
    Accounts(year, {Account("ИВАНОВ", "      1", 0.01, Named(account))});
    if (!periods.empty()) Table(year, "SPS_STG.DBF", periods);
    StartYear(year);
  }
  // The import with the period list's item and the sums mode chosen, the rebuild accepted.
  void Import(int item, bool replace = true, int mode = 6, bool paid = false) {
    PerOtch->ListBox1->SetItemIndex(item);
    PerOtch->RadioGroup2->SetItemIndex(replace ? 1 : 0);
    PerOtch->PrchSumCheck->SetChecked(paid);
    H().QueueReply(vcl::IDOK);
    payroll::PointImport(*Spisok_ls->ImpTable, this->PayrollFixture::Import(), "pf.dbf");
    payroll::ImportPensionFundData2010(mode);
  }
  double Value(int year, const std::string& file, const std::string& field) {
    Row r = RowOf(year, file, 0.01);
    return r.empty() ? -1 : Num(r.at(field));
  }
};

TEST_F(Pf2010, PeriodChoiceOfTheEra) {
  struct Case {
    int year, item;
    const char* text;
  };
  for (const Case& c : {Case{2010, 2, "В 2010 г. данные по перс.учету подаются за полугодие!"},
                        Case{2010, 3, "В 2010 г. данные по перс.учету подаются за полугодие!"},
                        Case{2011, 0, "С 2011 г. данные по перс.учету подаются за квартал!"},
                        Case{2012, 2, "С 2011 г. данные по перс.учету подаются за квартал!"}}) {
    SCOPED_TRACE(c.item);
    Again();
    Export("pf.dbf", c.year, {PfRow(c.year, 1, "      1", "ИВАНОВ")});
    Open(c.year);
    PerOtch->ListBox1->SetItemIndex(c.item);
    payroll::PointImport(*Spisok_ls->ImpTable, PayrollFixture::Import(), "pf.dbf");
    payroll::ImportPensionFundData2010(6);
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
    EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
    EXPECT_TRUE(ExportLeft("pf.dbf"));
  }
}

TEST_F(Pf2010, HalfYearsOf2010) {
  for (int half : {1, 2}) {
    SCOPED_TRACE(half);
    Again();
    Export("pf.dbf", 2010, {PfRow(2010, half, "      1", "ИВАНОВ")});
    Open(2010);
    Import(half - 1);
    EXPECT_EQ(Periods(2010, 0.01),
              (std::vector<Period>{{1, D(2010, half == 1 ? 1 : 7, 1), D(2010, half == 1 ? 6 : 12, half == 1 ? 30 : 31), "", ""}}));
  }
}

// A special period on the last day of the year covers that day only: the days before it in
// the half-year are plain service. Were 31 December left without its gap, the row's own period
// would start at the half-year's first day and give the special code to six months of
// ordinary work; 30 December and 31 December are treated alike.
TEST_F(Pf2010, SpecialPeriodOnTheLastDayOfTheYear) {
  for (int day : {30, 31}) {
    SCOPED_TRACE(day);
    Again();
    Export("pf.dbf", 2010,
           {PfRow(2010, 2, "      1", "ИВАНОВ",
                  {{"DATA_N", D(2010, 12, day)}, {"DATA_F", D(2010, 12, 31)}, {"TP_BL", std::string("ДЕТИ")}})});
    Open(2010);
    Import(1);
    EXPECT_EQ(Periods(2010, 0.01), (std::vector<Period>{{1, D(2010, 7, 1), D(2010, 12, day - 1), "", ""},
                                                        {2, D(2010, 12, day), D(2010, 12, 31), "ДЕТИ", ""}}));
  }
}

// A person who works through the quarter but whose export rows all lie before it (a special
// period of January in a second-quarter export) keeps plain service over the quarter. The cut
// deletes the quarter's stored period first, so a rebuild that gave such a person nothing
// would leave a worker without a day of service in the quarter.
TEST_F(Pf2010, RowsBeforeTheQuarterStillGiveTheQuarterItsService) {
  Export("pf.dbf", 2011,
         {PfRow(2011, 2, "      1", "ИВАНОВ",
                {{"DATA_N", D(2011, 1, 10)}, {"DATA_F", D(2011, 1, 20)}, {"TP_BL", std::string("ДЕТИ")}})});
  Open(2011, {{{"IDENT", 0.01}, {"POZ", 1.0}, {"DATA_N", D(2011, 4, 1)}, {"DATA_E", D(2011, 6, 30)}}},
       {{"COUNT_STG", 1.0}});
  Import(4);
  EXPECT_EQ(Periods(2011, 0.01), (std::vector<Period>{{1, D(2011, 4, 1), D(2011, 6, 30), "", ""}}));
  EXPECT_EQ(Num(AccountOf(2011, "      1").at("COUNT_STG")), 1);
}

TEST_F(Pf2010, RefusalsKeepTheirOwnTexts) {
  Export("pf.dbf", 2011, {PfRow(2011, 2, "      1", "ИВАНОВ")});
  Open(2011);
  Import(3);
  EXPECT_EQ(Texts().back(), "Период пенсиооного фонда не соответствует периоду <<Тескарон>>!! ");
  EXPECT_FALSE(ExportLeft("pf.dbf"));

  std::vector<dbf::FieldDef> noYear = LayoutFields("pf.dbf", 2011);
  noYear.erase(noYear.begin());
  ExportWith("pf.dbf", noYear, {PfRow(2011, 1, "      1", "ИВАНОВ")});
  Import(3);
  // Without its year the export is of an older version of the payroll program: refused with
  // its advice and kept.
  EXPECT_EQ(Texts().back(), "Обновите версию программы <<Тескарон>> до версии 4.0!! ");
  EXPECT_TRUE(ExportLeft("pf.dbf"));
}

TEST_F(Pf2010, LedgerOfTheEra) {
  Export("pf.dbf", 2011,
         {PfRow(2011, 1, "      1", "ИВАНОВ",
                {{"SUM2", 100.0}, {"SUMP2", 10.0}, {"NLS2", 14.0}, {"NLN2", 6.0}, {"NLSP2", 1.0}, {"NLNP2", 2.0},
                 {"TP2", std::string("НР")}, {"TPN2", std::string("УСН")}})});
  Open(2011);
  Import(3, false);
  // Added into the empty ledger; paid sums of pn_sum only with "Установить перечисленные суммы ".
  EXPECT_DOUBLE_EQ(Value(2011, "pn_sum.dbf", "SUM2"), 100.0);
  EXPECT_DOUBLE_EQ(Value(2011, "pn_sum.dbf", "SUMP2"), 10.0);
  EXPECT_DOUBLE_EQ(Value(2011, "pn_sum.dbf", "NLS2"), 0.0);
  EXPECT_EQ(Text(RowOf(2011, "pn_sum.dbf", 0.01).at("TPN2")), "УСН");
  EXPECT_DOUBLE_EQ(Value(2011, "pn2012.dbf", "NLS2"), 14.0);
  EXPECT_DOUBLE_EQ(Value(2011, "pn2012.dbf", "NLNP2"), 2.0);

  // The same export again: adding doubles, replacing leaves the amounts as they were.
  Export("pf.dbf", 2011,
         {PfRow(2011, 1, "      1", "ИВАНОВ", {{"SUM2", 100.0}, {"NLS2", 14.0}, {"TP2", std::string("ВЖНР")}})});
  Import(3, false, 6, true);
  EXPECT_DOUBLE_EQ(Value(2011, "pn_sum.dbf", "SUM2"), 200.0);
  EXPECT_DOUBLE_EQ(Value(2011, "pn_sum.dbf", "NLS2"), 14.0);
  EXPECT_DOUBLE_EQ(Value(2011, "pn2012.dbf", "NLS2"), 28.0);
  EXPECT_EQ(Text(RowOf(2011, "pn_sum.dbf", 0.01).at("TP2")), "ВЖНР");
  Export("pf.dbf", 2011, {PfRow(2011, 1, "      1", "ИВАНОВ", {{"SUM2", 100.0}})});
  Import(3, true);
  EXPECT_DOUBLE_EQ(Value(2011, "pn_sum.dbf", "SUM2"), 100.0);
}

TEST_F(Pf2010, OnlyTheSurnameIsAskedAndNoInsuranceNoticeIsGiven) {
  Export("pf.dbf", 2012,
         {PfRow(2012, 1, "      1", "ИВАНОВА",
                {{"IMA", std::string("МАРИЯ")}, {"OTCH", std::string("ПЕТРОВНА")}, {"STR_NOM", std::string("")}})});
  Open(2012);
  H().QueueReply(vcl::IDOK);  // the rebuild
  H().QueueReply(vcl::IDCANCEL);
  PerOtch->ListBox1->SetItemIndex(3);
  payroll::PointImport(*Spisok_ls->ImpTable, PayrollFixture::Import(), "pf.dbf");
  payroll::ImportPensionFundData2010(6);
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_EQ(H().Boxes()[1].text,
            "ТН: 1Фамилия ЛС в Пенсионном фонде ИВАНОВ и зарплате ИВАНОВА не совпадает!Принять фамилию из зп "
            "(OK) или оставить старую (Отмена)?");
  Row a = AccountOf(2012, "      1");
  EXPECT_EQ(Text(a.at("FAM")), "ИВАНОВ");
  EXPECT_EQ(Text(a.at("IMA")), "МАРИЯ");
  EXPECT_EQ(Text(a.at("OTCH")), "ПЕТРОВНА");
}

TEST_F(Pf2010, PositionsStayAsWritten) {
  auto period = [](int poz, tx::Date n, tx::Date e) {
    return Row{{"IDENT", 0.01}, {"POZ", double(poz)}, {"DATA_N", n}, {"DATA_E", e}};
  };
  Export("pf.dbf", 2011,
         {PfRow(2011, 1, "      1", "ИВАНОВ",
                {{"DATA_N", D(2011, 2, 10)}, {"DATA_F", D(2011, 2, 20)}, {"TP_BL", std::string("ДЕТИ")}})});
  Open(2011,
       {period(1, D(2010, 12, 31), D(2010, 12, 31)), period(2, D(2011, 1, 1), D(2011, 1, 31)),
        period(3, D(2011, 2, 1), D(2011, 3, 31)), period(4, D(2011, 4, 1), D(2011, 12, 31))},
       {{"COUNT_STG", 4.0}});
  Import(3);
  EXPECT_EQ(Periods(2011, 0.01), (std::vector<Period>{{1, D(2010, 12, 31), D(2010, 12, 31), "", ""},
                                                      {5, D(2011, 1, 1), D(2011, 2, 9), "", ""},
                                                      {6, D(2011, 2, 10), D(2011, 2, 20), "ДЕТИ", ""},
                                                      {7, D(2011, 2, 21), D(2011, 3, 31), "", ""},
                                                      {4, D(2011, 4, 1), D(2011, 12, 31), "", ""}}));
  EXPECT_EQ(Num(AccountOf(2011, "      1").at("COUNT_STG")), 5);
}

TEST_F(Pf2010, MenuCommandAsksModeAndSums) {
  Export("pf.dbf", 2012,
         {PfRow(2012, 2, "      1", "ИВАНОВ", {{"SUM4", 10.0}, {"DOLG", std::string("ВОДИТЕЛЬ")}}),
          PfRow(2012, 2, "      2", "ПЕТРОВ", {{"SUM4", 20.0}, {"DOLG", std::string("ВОДИТЕЛЬ")}})});
  Table(2012, "pn_sum.dbf", {{{"IDENT", 0.01}, {"SUM4", 5.0}}});
  Open(2012);
  H().QueueDialog("PerOtch", DialogAnswer::Cancel());
  MainWindow->N19Click();
  EXPECT_TRUE(ExportLeft("pf.dbf"));
  EXPECT_TRUE(H().Boxes().empty());

  H().QueueDialog("PerOtch", DialogAnswer::Click("Button4", {{"RadioGroup2.ItemIndex", "0"}, {"ListBox1.ItemIndex", "4"}}));
  H().QueueReply(vcl::IDOK);
  MainWindow->N19Click();
  EXPECT_EQ(H().ModalForms().back(), "PerOtch");
  EXPECT_FALSE(ExportLeft("pf.dbf"));
  EXPECT_DOUBLE_EQ(Value(2012, "pn_sum.dbf", "SUM4"), 15.0);
  EXPECT_EQ(Text(AccountOf(2012, "      1").at("DOLG")), "");          // kept
  EXPECT_EQ(Text(AccountOf(2012, "      2").at("DOLG")), "ВОДИТЕЛЬ");  // new account
}

TEST_F(Pf2010, MenuCommandWithoutTheExport) {
  Open(2012);
  H().QueueDialog("PerOtch", DialogAnswer::Click("Button3"));
  MainWindow->N19Click();
  EXPECT_EQ(Texts(), std::vector<std::string>{"Файл приема отсутствует!!Повторите экспорт из программы Тескарон!"});
}

// --- before 2010 ---------------------------------------------------------------------------

class PfBefore2010 : public PayrollFixture {
 public:
  Row Person(const std::string& tn, Row more = {}) {
    Row r{{"INNO", std::string(kInn)}, {"TN", tn}, {"FAM", std::string("иванов")}, {"IMA", std::string("иван")},
          {"STR_NOM", std::string("123-456-789 64")}, {"BL_D", 3.0}, {"BL_M", 4.0}, {"SD_D", 5.0}, {"SD_M", 6.0}};
    for (auto& [k, v] : more) r[k] = v;
    return r;
  }
  void Run(int year, std::vector<Row> accounts, bool replace = true, int mode = 6) {
    Card();
    if (!accounts.empty()) Accounts(year, accounts);
    StartYear(year);
    H().QueueDialog("PerOtch", DialogAnswer::Click(mode == 6 ? "Button3" : "Button4",
                                                   {{"RadioGroup2.ItemIndex", replace ? "1" : "0"}}));
    MainWindow->N19Click();
  }
};

TEST_F(PfBefore2010, RowsOfOneNumberMakeOneAccountAlsoInAnEmptyList) {
  Export("pf.dbf", 2005,
         {Person("      1", {{"SUMMA1", 10.0}}), Person("      2"), Person("      1", {{"SUMMA2", 20.0}})});
  Run(2005, {}, false);
  auto accounts = Rows(2005, "sps_ls.dbf");
  ASSERT_EQ(accounts.size(), 2u);
  Row a = AccountOf(2005, "      1");
  EXPECT_DOUBLE_EQ(Num(a.at("IDENT")), 0.01);
  EXPECT_DOUBLE_EQ(Num(a.at("SUMMA1")), 10.0);
  EXPECT_DOUBLE_EQ(Num(a.at("SUMMA2")), 20.0);
  EXPECT_EQ(Text(a.at("FAM")), "ИВАНОВ");
  EXPECT_EQ(Text(a.at("TYPE_FORM")), "ИСХД");
  EXPECT_FALSE(ExportLeft("pf.dbf"));
}

TEST_F(PfBefore2010, ThousandsOf1997) {
  for (bool replace : {true, false}) {
    SCOPED_TRACE(replace);
    Again();
    Export("pf.dbf", 1997, {Person("      1", {{"SUMMA3", 1.5}, {"SUM_B3", 0.5}})});
    Run(1997, {Account("ИВАНОВ", "      1", 0.01, {{"SUMMA3", 100.0}})}, replace);
    Row a = AccountOf(1997, "      1");
    EXPECT_DOUBLE_EQ(Num(a.at("SUMMA3")), replace ? 1500.0 : 1600.0);
    EXPECT_DOUBLE_EQ(Num(a.at("SUM_B3")), 500.0);
  }
}

// An export without INNO (nor SD_D, SD_M, NAL_NAK, NAL_STR) is not compared with the employer.
TEST_F(PfBefore2010, WithoutPersonalDataTheAccountKeepsItsNamesButTakesTheRest) {
  std::vector<dbf::FieldDef> fields;
  for (const auto& f : LayoutFields("pf.dbf", 2005))
    if (f.name != "SD_D" && f.name != "SD_M" && f.name != "NAL_NAK" && f.name != "NAL_STR" && f.name != "INNO")
      fields.push_back(f);
  ASSERT_EQ(fields.size(), 48u);
  ExportWith("pf.dbf", fields,
             {Person("      1", {{"DATA_POST", D(2005, 2, 1)}, {"SUMMA1", 7.0}})});
  Run(2005, {Account("ПЕТРОВ", "      1", 0.01, {{"SX_D", 9.0}, {"NAL_NAK", 8.0}})}, true, 7);
  Row a = AccountOf(2005, "      1");
  EXPECT_EQ(Text(a.at("FAM")), "ПЕТРОВ");
  EXPECT_EQ(DateOf(a.at("DATE_POST")), D(2005, 2, 1));
  EXPECT_EQ(Num(a.at("BL_D")), 3);
  EXPECT_EQ(Num(a.at("BL_M")), 4);
  EXPECT_EQ(Num(a.at("SX_D")), 9);  // 49 fields or fewer: not taken
  EXPECT_DOUBLE_EQ(Num(a.at("NAL_NAK")), 8.0);
  EXPECT_DOUBLE_EQ(Num(a.at("SUMMA1")), 7.0);
}

TEST_F(PfBefore2010, MoreThan49FieldsTakeTheSickPayDaysAndTaxSums) {
  Export("pf.dbf", 2005, {Person("      1", {{"NAL_NAK", 11.0}, {"NAL_STR", 12.0}})});
  Run(2005, {});
  Row a = AccountOf(2005, "      1");
  EXPECT_EQ(Num(a.at("SX_D")), 5);
  EXPECT_EQ(Num(a.at("SX_M")), 6);
  EXPECT_DOUBLE_EQ(Num(a.at("NAL_NAK")), 11.0);
  EXPECT_DOUBLE_EQ(Num(a.at("NAL_STR")), 12.0);
}

TEST_F(PfBefore2010, AnotherEmployerStopsTheWalk) {
  Export("pf.dbf", 2005, {Person("      1"), Person("      2", {{"INNO", std::string("7799999999")}}), Person("      3")});
  Run(2005, {});
  EXPECT_EQ(Texts().back(), "Программа <<Тескарон>> не соответствует Пенсионному фонду!! ");
  EXPECT_EQ(Rows(2005, "sps_ls.dbf").size(), 1u);
  EXPECT_FALSE(ExportLeft("pf.dbf"));
}

}  // namespace
}  // namespace payrolltest
