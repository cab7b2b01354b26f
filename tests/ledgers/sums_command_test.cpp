// "Суммы ПФ" run in the program: the editor of each era, the rows it makes, what is kept on
// "Сохранить" and dropped on "Отказаться", and the quarter totals of the 2010-2012 editor.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "ledgers/FormKorr.h"
#include "ledgers/Pens2010.h"
#include "ledgers/Spisok_sum.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::Row;
using vcl::DialogAnswer;

// A number of the first row of a year-folder table (blank reads as 0).
double FirstNumber(const fs::path& folder, const std::string& file, const std::string& field) {
  dbf::Table t("check");
  t.SetDatabaseName(folder);
  t.SetTableName(file);
  t.Open();
  return t.FieldByName(field).AsFloat();
}

class SumsCommand : public ProgramFixture {
 protected:
  void Open(int year, std::vector<Row> accounts = {}) {
    if (accounts.empty())
      accounts = {Account("ИВАНОВ", "      1", 0.01, {{"PR_SUM2", 100.0}}),
                  Account("ПЕТРОВ", "      2", 0.02)};
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    StartYear(year);
  }
  void Run() { Spisok_ls->Find<vcl::MenuItem>("N2")->UserClick(); }
  std::size_t RowCount(int year, const std::string& file) {
    if (!fs::exists(YearFolder(year) / file)) return 0;
    return ReadRows(YearFolder(year), file, {"IDENT"}).size();
  }
};

TEST_F(SumsCommand, EmptyListIsRefused) {
  StartYear(2011);
  Run();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Нет ни одного ЛС!");
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_TRUE(H().ModalForms().empty());
}

TEST_F(SumsCommand, Before2010TheAccountSumsAreEditedAndCancelRestoresThem) {
  Open(2009, {Account("ИВАНОВ", "      1", 0.01, {{"SUMMA1", 500.0}, {"IMA", std::string("ИВАН")},
                                                  {"OTCH", std::string("ИВАНОВИЧ")}})});
  H().QueueDialog("Spisok_sum", DialogAnswer::Cancel({{"EditSumma1.Value", "900"}}));
  Run();
  EXPECT_EQ(Spisok_sum->Caption(), "Список сум: ИВАНОВ  ИВАН  ИВАНОВИЧ");
  EXPECT_DOUBLE_EQ(Spisok_ls->AdsSpsLs->FieldByName("SUMMA1").AsFloat(), 500);

  H().QueueDialog("Spisok_sum", DialogAnswer::Ok({{"EditSumma1.Value", "900"},
                                                  {"EditSumB2.Value", "12.5"}}));
  Run();
  EXPECT_EQ(Spisok_ls->AdsSpsLs->State(), dbf::TableState::Browse);
  auto rows = ReadRows(YearFolder(2009), "sps_ls.dbf", {"SUMMA1", "SUM_B2"});
  EXPECT_DOUBLE_EQ(std::get<double>(rows[0]["SUMMA1"]), 900);
  EXPECT_DOUBLE_EQ(std::get<double>(rows[0]["SUM_B2"]), 12.5);
  // No ledger of a later era was made.
  EXPECT_EQ(RowCount(2009, "pn_sum.dbf"), 0u);
  EXPECT_EQ(RowCount(2009, "sps_kr.dbf"), 0u);
}

TEST_F(SumsCommand, MissingLedgerRowIsAnnouncedOnceAndMadeWithTheCorrectionRow) {
  Open(2011);
  H().QueueDialog("Pens2010", DialogAnswer::Ok());
  Run();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Суммы по ЛС отсутсвуют!");
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  auto rows = ReadRows(YearFolder(2011), "pn_sum.dbf", {"IDENT", "TP1", "SUM1"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_DOUBLE_EQ(std::get<double>(rows[0]["IDENT"]), 0.01);
  EXPECT_EQ(std::get<std::string>(rows[0]["TP1"]), "");
  EXPECT_EQ(RowCount(2011, "sps_kr.dbf"), 1u);

  H().QueueDialog("Pens2010", DialogAnswer::Ok());
  Run();
  EXPECT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(RowCount(2011, "pn_sum.dbf"), 1u);
  EXPECT_EQ(RowCount(2011, "sps_kr.dbf"), 1u);
}

// "Отказаться" drops every edit of the editor: the ledger's and the debt of the previous
// year, which the editor shows from the account record. "Сохранить" keeps both.
TEST_F(SumsCommand, CancelDropsTheLedgerAndTheCarriedDebt) {
  Open(2011);
  H().QueueDialog("Pens2010", DialogAnswer::Cancel({{"EditSum1.Value", "1000"},
                                                    {"EditPrSum2.Value", "5"},
                                                    {"EditPrSum3.Value", "7.25"}}));
  Run();
  EXPECT_EQ(Spisok_ls->AdsSpsLs->State(), dbf::TableState::Browse);
  EXPECT_EQ(Pens2010->Pn2010->State(), dbf::TableState::Browse);
  EXPECT_DOUBLE_EQ(FirstNumber(YearFolder(2011), "pn_sum.dbf", "SUM1"), 0);
  EXPECT_DOUBLE_EQ(FirstNumber(YearFolder(2011), "sps_ls.dbf", "PR_SUM2"), 100);
  EXPECT_DOUBLE_EQ(FirstNumber(YearFolder(2011), "sps_ls.dbf", "PR_SUM3"), 0);

  H().QueueDialog("Pens2010", DialogAnswer::Ok({{"EditPrSum2.Value", "5"}, {"EditPrSum3.Value", "7.25"}}));
  Run();
  // Shown again, the editor counts the saved debt into every quarter's balance.
  H().QueueDialog("Pens2010", DialogAnswer::Cancel());
  Run();
  for (vcl::Label* l : {Pens2010->Label27, Pens2010->Label33}) EXPECT_EQ(l->Caption(), "        5.00");
  for (vcl::Label* l : {Pens2010->Label28, Pens2010->Label34}) EXPECT_EQ(l->Caption(), "        7.25");

  H().QueueDialog("Pens2010", DialogAnswer::Ok({{"EditSum1.Value", "1000"},
                                                {"EditPrSum2.Value", "6"}}));
  Run();
  EXPECT_DOUBLE_EQ(FirstNumber(YearFolder(2011), "pn_sum.dbf", "SUM1"), 1000);
  EXPECT_DOUBLE_EQ(FirstNumber(YearFolder(2011), "sps_ls.dbf", "PR_SUM2"), 6);
  // The other account's record is untouched.
  auto rows = ReadRows(YearFolder(2011), "sps_ls.dbf", {"PR_SUM2", "PR_SUM3"});
  ASSERT_EQ(rows.size(), 2u);
  const double* other = std::get_if<double>(&rows[1]["PR_SUM2"]);
  EXPECT_TRUE(!other || *other == 0);
}

// "Корректируемые суммы" opens the corrections and then closes the editor as "Сохранить"
// does: the ledger's edits are kept whatever became of the corrections.
TEST_F(SumsCommand, CorrectionsButtonClosesTheEditorAsSave) {
  Open(2011);
  EXPECT_EQ(Pens2010->Button4->GetModalResult(), vcl::mrOk);
  EXPECT_TRUE(Pens2010->Button4->Default());
  auto* korr = Spisok_ls->KorrTable;
  double typed = 77;
  // What FormKorr's edits would have typed into the correction row.
  FormKorr->OnShow = [korr, &typed] {
    korr->Edit();
    korr->FieldByName("STR1").SetAsFloat(typed);
  };
  H().QueueDialog("Pens2010", DialogAnswer::Click("Button4", {{"EditSum1.Value", "1000"}}));
  H().QueueDialog("FormKorr", DialogAnswer::Ok());
  Run();
  EXPECT_EQ(H().ModalForms(), (std::vector<std::string>{"Pens2010", "FormKorr"}));
  EXPECT_TRUE(H().PendingAnswers().empty());
  EXPECT_DOUBLE_EQ(FirstNumber(YearFolder(2011), "sps_kr.dbf", "STR1"), 77);
  EXPECT_DOUBLE_EQ(FirstNumber(YearFolder(2011), "pn_sum.dbf", "SUM1"), 1000);

  // Corrections cancelled: they are dropped, the ledger is saved all the same.
  typed = 99;
  H().QueueDialog("Pens2010", DialogAnswer::Click("Button4", {{"EditSum1.Value", "2000"}}));
  H().QueueDialog("FormKorr", DialogAnswer::Cancel());
  Run();
  FormKorr->OnShow = nullptr;
  EXPECT_TRUE(H().PendingAnswers().empty());
  EXPECT_DOUBLE_EQ(FirstNumber(YearFolder(2011), "sps_kr.dbf", "STR1"), 77);
  EXPECT_DOUBLE_EQ(FirstNumber(YearFolder(2011), "pn_sum.dbf", "SUM1"), 2000);

  // Enter presses "Сохранить", the first of the two default buttons: saved, no corrections.
  const auto shown = H().ModalForms().size();
  H().QueueDialog("Pens2010", DialogAnswer::Ok({{"EditSum1.Value", "3000"}}));
  Run();
  EXPECT_EQ(H().ModalForms().size(), shown + 1);
  EXPECT_EQ(H().ModalForms().back(), "Pens2010");
  EXPECT_DOUBLE_EQ(FirstNumber(YearFolder(2011), "pn_sum.dbf", "SUM1"), 3000);
}

TEST_F(SumsCommand, QuarterTotalsInTheLabels) {
  WriteTable(YearFolder(2011), "PAY.dbf", {{{"KOD", std::string("ОБЩ")}, {"PR", std::string("2")},
                                            {"PROC1", 16.0}, {"PRC1", 6.0}}});
  WriteTable(YearFolder(2011), "pn_sum.dbf",
             {{{"IDENT", 0.01},
               {"TP1", std::string("ОБЩ")}, {"SUM1", 1000.0}, {"NLS1", 100.0}, {"NLN1", 10.0},
               {"SUM2", 5000.0},  // no category: counts nowhere
               {"TPN4", std::string("ОБЩ")}, {"SUMP4", 2000.0}, {"NLSP4", 300.0}}});
  Open(2011, {Account("ИВАНОВ", "      1", 0.01,
                      {{"PR_SUM2", 100.0}, {"DAT_BORN", *tx::Date::FromYmd(1970, 1, 1)}})});
  H().QueueDialog("Pens2010", DialogAnswer::Cancel());
  Run();
  auto caption = [](vcl::Label* l) { return l->Caption(); };
  // Quarter 1: accrued 160 + 100 carried - 100 paid; funded 60 - 10.
  EXPECT_EQ(caption(Pens2010->Label27), "      160.00");
  EXPECT_EQ(caption(Pens2010->Label28), "       50.00");
  EXPECT_EQ(caption(Pens2010->Label44), "     1000.00");
  EXPECT_EQ(caption(Pens2010->Label45), "      100.00");
  EXPECT_EQ(caption(Pens2010->Label46), "       10.00");
  // Quarter 2: only the reduced tariff of April; the debt grows by 320 - 300, the totals stay 0.
  EXPECT_EQ(caption(Pens2010->Label29), "      180.00");
  EXPECT_EQ(caption(Pens2010->Label30), "      170.00");
  EXPECT_EQ(caption(Pens2010->Label47), "        0.00");
  EXPECT_EQ(caption(Pens2010->Label49), "        0.00");
  EXPECT_EQ(caption(Pens2010->Label33), "      180.00");
}

TEST_F(SumsCommand, CarriedDebtAloneShowsInEveryQuarter) {
  Open(2011);
  H().QueueDialog("Pens2010", DialogAnswer::Cancel());
  Run();
  for (vcl::Label* l : {Pens2010->Label27, Pens2010->Label29, Pens2010->Label31, Pens2010->Label33})
    EXPECT_EQ(l->Caption(), "      100.00");
  for (vcl::Label* l : {Pens2010->Label28, Pens2010->Label34}) EXPECT_EQ(l->Caption(), "        0.00");
}

TEST_F(SumsCommand, LaterErasMakeTheirRowsAndDropEverythingOnCancel) {
  struct Case {
    int year;
    const char* editor;
    const char* main;
    std::vector<std::string> silent;
  };
  const Case cases[] = {
      {2013, "Pens2013", "bs2013.dbf", {"pn2012.dbf", "sps_kr.dbf"}},
      {2015, "Pens2014", "bs2013.dbf", {"pn2012.dbf", "lg2014.dbf", "sps_kr.dbf"}},
      {2018, "Pens2017", "bs2017.dbf", {"pn2012.dbf", "lg2014.dbf", "lg2017.dbf", "sps_kr.dbf"}},
      {2021, "Pens2017", "bs2017.dbf",
       {"ml2020.dbf", "pn2012.dbf", "lg2014.dbf", "lg2017.dbf", "sps_kr.dbf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    WriteTable(YearFolder(c.year), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
    StartYear(c.year);
    H().QueueDialog(c.editor, DialogAnswer::Cancel());
    Run();
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes()[0].text, "Суммы по ЛС отсутсвуют!");
    EXPECT_EQ(RowCount(c.year, c.main), 1u);
    for (const auto& f : c.silent) EXPECT_EQ(RowCount(c.year, f), 1u) << f;
    if (c.year >= 2017) {
      auto flags = ReadRows(YearFolder(c.year), "lg2017.dbf", {"PR_PENS1", "PR_BOLN4", "PR_SOC2"});
      for (const auto& [name, v] : flags[0]) EXPECT_EQ(std::get<bool>(v), false) << name;
    }
    if (c.year < 2020) {
      EXPECT_EQ(RowCount(c.year, "ml2020.dbf"), 0u);
    }
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    H().ClearBoxes();
  }
}

}  // namespace
