// The doors to the pension-fund export: the banner's "Принять" (and the menu from 2014),
// the work-mode panel, and the income-tax banner.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "payroll/Import.h"
#include "payroll/payroll_fixture.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"

namespace payrolltest {
namespace {

class Acceptance : public PayrollFixture {
 public:
  void Open(int year, std::vector<std::string> args = {}) {
    Card();
    Accounts(year, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}})});
    StartYear(year, args);
  }
  static Row Tax(const std::string& tn) {
    return {{"INNO", std::string(kInn)}, {"TN", tn},           {"PR", 0.0},
            {"FAM", std::string("ИВАНОВ")}, {"NAME", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")},
            {"INN", std::string("500100732259")}, {"KOD_DOX1", std::string("2000")}, {"MES1", 1.0},
            {"SUM_DOX1", 1000.0}, {"NALOG", 130.0}};
  }
};

TEST_F(Acceptance, ExportsUpTo2016TakeTheTextsOfTheIndividualForms) {
  Export("pf.dbf", 2015, {PfRow(2015, 3, "      1", "ИВАНОВ", {{"SUM7", 70.0}})});
  Open(2015);
  H().QueueReply(vcl::IDOK);
  H().QueueReply(vcl::IDOK);
  MainWindow->N19Click();
  EXPECT_EQ(Texts()[0], "Принять данные для индивидуальных форм ПФ за 3 квартал!");
  EXPECT_EQ(Spisok_ls->Label2->Caption(), "Подготовлены данные для индивидуальных форм ПФ за 3 квартал!");
  EXPECT_DOUBLE_EQ(Num(RowOf(2015, "bs2013.dbf", 0.01).at("SUM7")), 70.0);
  EXPECT_EQ(Periods(2015, 0.01).size(), 1u);
}

// The payroll program writes a personnel number right-aligned in the whole field ("       7"),
// the card in seven characters ("      7"), another DBF tool left-justified ("9"): each is one
// person, and the import adds no account for a person it has.
TEST_F(Acceptance, APersonnelNumberIsOnePersonWhateverBlanksPadIt) {
  Card();
  Accounts(2024, {Account("ИВАНОВ", "      7", 0.01, {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}}),
                  Account("ПЕТРОВ", "9", 0.02, {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}}),
                  Account("СИДОРОВ", "    12", 0.03, {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}})});
  Export("pf.dbf", 2024,
         {PfRow(2024, 2, "       7", "ИВАНОВ", {{"SUM4", 70.0}, {"STR_NOM", std::string("112-233-445 95")}}),
          PfRow(2024, 2, "       9", "ПЕТРОВ", {{"SUM4", 90.0}, {"STR_NOM", std::string("123-456-789 64")}}),
          PfRow(2024, 2, "      12", "СИДОРОВ", {{"SUM4", 12.0}, {"STR_NOM", std::string("112-233-446 96")}})});
  StartYear(2024);
  H().QueueReply(vcl::IDOK);
  H().QueueReply(vcl::IDOK);
  MainWindow->N19Click();
  EXPECT_EQ(Rows(2024, "sps_ls.dbf").size(), 3u);
  EXPECT_DOUBLE_EQ(Num(RowOf(2024, "bs2017.dbf", 0.01).at("SUM4")), 70.0);
  EXPECT_DOUBLE_EQ(Num(RowOf(2024, "bs2017.dbf", 0.02).at("SUM4")), 90.0);
  EXPECT_DOUBLE_EQ(Num(RowOf(2024, "bs2017.dbf", 0.03).at("SUM4")), 12.0);
}

TEST_F(Acceptance, ExportOfAnotherYearIsRefusedWithoutTheQuestion) {
  Export("pf.dbf", 2017, {PfRow(2017, 1, "      1", "ИВАНОВ")});
  Open(2018);
  H().QueueReply(vcl::IDOK);  // the rebuild
  MainWindow->Button1Click();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Все записи стажа будут удалены и установлены по данным программы Тескарон?",
                                               "Период пенсионного фонда не соответствует периоду <<Тескарон>>!! "}));
  EXPECT_FALSE(ExportLeft("pf.dbf"));
}

TEST_F(Acceptance, MissingFileHidesTheBannerAndMissingFolderKeepsIt) {
  Export("pf.dbf", 2024, {PfRow(2024, 1, "      1", "ИВАНОВ")});
  Open(2024, {"1", "1", "2024"});
  EXPECT_TRUE(Spisok_ls->Button3->Visible());
  std::filesystem::remove(Import() / "pf.dbf");
  std::filesystem::remove(Import() / "pf.cdx");
  MainWindow->Button3Click();
  EXPECT_EQ(Texts().back(), "Файл приема отсутствует!!Повторите экспорт из программы Тескарон!");
  EXPECT_FALSE(Spisok_ls->Button3->Visible());

  Spisok_ls->Panel1->SetVisible(true);
  std::filesystem::remove_all(Import());
  EXPECT_FALSE(payroll::AcceptPensionFundExport());
  EXPECT_EQ(Texts().back(), "Неверный путь " + Import().string() + " к файлу приема!!");
  EXPECT_EQ(H().Boxes().back().caption, "Предупреждение");
  EXPECT_TRUE(Spisok_ls->Panel1->Visible());
}

TEST_F(Acceptance, BannerOfAYearBefore2013TakesTheImporterOfItsEra) {
  Export("pf.dbf", 2012, {PfRow(2012, 2, "      1", "ИВАНОВ", {{"SUM5", 55.0}})});
  Open(2012);
  ASSERT_TRUE(Spisok_ls->Panel1->Visible());
  H().QueueReply(vcl::IDOK);
  H().QueueReply(vcl::IDOK);
  MainWindow->Button1Click();
  EXPECT_DOUBLE_EQ(Num(RowOf(2012, "pn_sum.dbf", 0.01).at("SUM5")), 55.0);
  EXPECT_EQ(Periods(2012, 0.01), (std::vector<Period>{{1, D(2012, 4, 1), D(2012, 6, 30), "", ""}}));
  EXPECT_FALSE(Spisok_ls->Panel1->Visible());
}

TEST_F(Acceptance, WorkMode3TakesTheIncomeTaxExport) {
  Export("fr01.dbf", 2021, {Tax("      1")}, 146);
  Open(2021, {"3", "1", "2021"});
  ASSERT_TRUE(Spisok_ls->Button3->Visible());
  H().QueueReply(vcl::IDOK);
  MainWindow->Button3Click();
  EXPECT_EQ(Texts()[0], "Вы хотите принять данные по НДФЛ за 2021 год?!");
  EXPECT_FALSE(Spisok_ls->Button3->Visible());
  EXPECT_DOUBLE_EQ(Num(AccountOf(2021, "      1").at("PD_NAL1")), 130.0);
  EXPECT_FALSE(ExportLeft("fr01.dbf"));
}

TEST_F(Acceptance, IncomeTaxBannerReplacesAndHidesItself) {
  Export("fr01.dbf", 2021, {Tax("      1")}, 146);
  Open(2021);
  ASSERT_TRUE(Spisok_ls->Panel2->Visible());
  PerOtch->RadioGroup2->SetItemIndex(0);
  H().QueueReply(vcl::IDCANCEL);
  MainWindow->Button2Click();
  EXPECT_TRUE(Spisok_ls->Panel2->Visible());
  EXPECT_TRUE(ExportLeft("fr01.dbf"));
  EXPECT_EQ(PerOtch->RadioGroup2->ItemIndex(), 1);
  H().QueueReply(vcl::IDOK);
  MainWindow->Button2Click();
  EXPECT_FALSE(Spisok_ls->Panel2->Visible());
  EXPECT_FALSE(ExportLeft("fr01.dbf"));
}

}  // namespace
}  // namespace payrolltest
