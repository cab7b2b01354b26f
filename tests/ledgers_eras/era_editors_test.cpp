// The ledger editors of 2011 to 2020 run in the program: "Суммы ПФ" shows the era's
// editor over its own tables, "Сохранить" keeps every table's edits and "Отказаться" drops
// the ledger's (the corrections grid and the reduced tariffs keep theirs); the totals, the
// re-spread and the rounding fix; the reduced tariffs; the corrections grid.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "ledgers/FormKorr.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2011.h"
#include "ledgers/Pens2013.h"
#include "ledgers/Pens2014.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::Row;
using vcl::DialogAnswer;

// A blank number reads as 0.
double Num(const Row& r, const std::string& f) {
  // at() throws for a field that was not asked for in Rows, so a misspelt column cannot pass as a
  // blank 0.
  const dbf::Value& v = r.at(f);
  return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
}

// Runs the editors through the main menu and then reads the files back, so the tests see what was
// stored and not what the forms still hold.
class EraEditors : public ProgramFixture {
 protected:
  // Rows that a test needs in its ledger tables have to be written before this call, since
  // StartYear opens the year's tables. Account 0.01 is the first one and has the category "ОБЩ".
  void Open(int year, std::vector<Row> more = {}) {
    std::vector<Row> accounts{Account("ИВАНОВ", "      1", 0.01,
                                      {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")},
                                       {"KAT_PAY", std::string("ОБЩ")}}),
                              Account("ПЕТРОВ", "      2", 0.02)};
    for (auto& r : more) accounts.push_back(r);
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    // The category comes twice, told apart by PR, with the same rates in both rows. The expected
    // amounts below rest on 22%: a base of 1000 gives 220.
    WriteTable(YearFolder(year), "PAY.dbf",
               {{{"KOD", std::string("ОБЩ")}, {"PR", std::string("2")}, {"PROC1", 22.0}, {"PRC1", 6.0}},
                {{"KOD", std::string("ОБЩ")}, {"PR", std::string("0")}, {"PROC1", 22.0}, {"PRC1", 6.0}}});
    StartYear(year);
  }
  // The editor is modal, so this returns after it has closed. The answers for it and for the
  // dialogs opened from it must be queued beforehand, in the order in which they are used up.
  void Sums() { MainWindow->MainMenu1->FindItem("Лицевой счет/Суммы/Суммы ПФ")->UserClick(); }
  std::vector<Row> Rows(int year, const std::string& file, const std::vector<std::string>& fields) {
    return ReadRows(YearFolder(year), file, fields);
  }
};

TEST_F(EraEditors, From2017SaveKeepsEveryTableAndCancelDropsEveryTable) {
  Open(2021);
  // One value goes into each of the four tables that the editor edits, so a table left out of the
  // saving shows up below.
  H().QueueDialog("Pens2017", DialogAnswer::Click("Button5", {{"ComboTp1.KeyValue", "ОБЩ"},
                                               {"EditSum1.Value", "1000"},
                                               {"EditNls1.Value", "220"},
                                               {"EditS341_1.Value", "50"},
                                               {"EditLgS341_1.Value", "5"},
                                               {"CheckPrPens1.Checked", "True"}}));
  Sums();
  // The account has no ledger row yet, which is said once. The row is made all the same, and the
  // second opening below adds no message.
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Суммы по ЛС отсутсвуют!");
  EXPECT_EQ(Pens2017->Caption(), "Суммы ПФ: ИВАНОВ  ИВАН  ИВАНОВИЧ");
  auto bs = Rows(2021, "bs2017.dbf", {"IDENT", "TP1", "SUM1"});
  ASSERT_EQ(bs.size(), 1u);
  EXPECT_EQ(std::get<std::string>(bs[0]["TP1"]), "ОБЩ");
  EXPECT_EQ(Num(bs[0], "SUM1"), 1000);
  EXPECT_EQ(Num(Rows(2021, "pn2012.dbf", {"NLS1"})[0], "NLS1"), 220);
  // EditS341_1 and EditLgS341_1 end in columns of the same name, S3411, in two tables. The
  // differing values 50 and 5 show that they are not swapped.
  EXPECT_EQ(Num(Rows(2021, "lg2014.dbf", {"S3411"})[0], "S3411"), 50);
  auto lg = Rows(2021, "lg2017.dbf", {"S3411", "PR_PENS1", "PR_BOLN1"});
  EXPECT_EQ(Num(lg[0], "S3411"), 5);
  EXPECT_TRUE(std::get<bool>(lg[0]["PR_PENS1"]));
  EXPECT_FALSE(std::get<bool>(lg[0]["PR_BOLN1"]));
  // The reduced ledger gets its row for the account as well, though nothing was typed into it.
  EXPECT_EQ(Rows(2021, "ml2020.dbf", {"IDENT"}).size(), 1u);

  // Everything typed before "Отказаться" is gone, in each of the tables.
  H().QueueDialog("Pens2017", DialogAnswer::Cancel({{"EditSum1.Value", "5000"},
                                                   {"EditNls2.Value", "7"},
                                                   {"EditS341_2.Value", "9"},
                                                   {"EditLgS341_2.Value", "3"},
                                                   {"CheckPrBoln1.Checked", "True"}}));
  Sums();
  EXPECT_EQ(H().Boxes().size(), 1u);
  // The quarter totals shown are those of the stored rows.
  EXPECT_EQ(Pens2017->Find<vcl::Label>("Label44")->Caption(), "     1000.00");
  // 220.00 is both the NLS1 amount that was stored and 22% of the stored base of 1000.
  EXPECT_EQ(Pens2017->Find<vcl::Label>("Label133")->Caption(), "      220.00");
  EXPECT_EQ(Pens2017->Find<vcl::Label>("Label45")->Caption(), "      220.00");
  EXPECT_EQ(Pens2017->Find<vcl::Label>("Label74")->Caption(), "       50.00");
  Spisok_ls->AdsSpsLs->Last();  // a move would post anything left pending
  EXPECT_EQ(Num(Rows(2021, "bs2017.dbf", {"SUM1"})[0], "SUM1"), 1000);
  // NLS2 was typed just before the cancelling, so the stored field is still blank and Num gives 0.
  EXPECT_EQ(Num(Rows(2021, "pn2012.dbf", {"NLS2"})[0], "NLS2"), 0);
  EXPECT_EQ(Num(Rows(2021, "lg2014.dbf", {"S3412"})[0], "S3412"), 0);
  lg = Rows(2021, "lg2017.dbf", {"S3412", "PR_BOLN1"});
  EXPECT_EQ(Num(lg[0], "S3412"), 0);
  EXPECT_FALSE(std::get<bool>(lg[0]["PR_BOLN1"]));
}

TEST_F(EraEditors, RespreadOfAQuarterIsSavedWithTheEditor) {
  // Only the second quarter is filled, with a base whose 22% does not come out in whole kopecks:
  // 1000.03 gives 220.0066 a month.
  Row bs{{"IDENT", 0.01}};
  for (int m = 4; m <= 6; ++m) {
    bs[ledgers::MonthColumn("TP", m)] = std::string("ОБЩ");
    bs[ledgers::MonthColumn("SUM", m)] = 1000.03;
  }
  WriteTable(YearFolder(2021), "bs2017.dbf", {bs});
  // The stored 300.00 is far from the computed amount, so a respread that did nothing could not
  // pass.
  WriteTable(YearFolder(2021), "pn2012.dbf", {{{"IDENT", 0.01}, {"NLS4", 300.0}, {"NLS5", 300.0}, {"NLS6", 300.0}}});
  Open(2021);
  // The first click changes the months and leaves the editor open; Button5 then writes them.
  H().QueueDialog("Pens2017", DialogAnswer::Click("RxSpeedButton2"));
  H().QueueDialog("Pens2017", DialogAnswer::Click("Button5"));
  Sums();
  // 220.0066, then 440.0132 - 220.01, and the rest of the shown 660.02.
  auto pn = Rows(2021, "pn2012.dbf", {"NLS4", "NLS5", "NLS6"});
  EXPECT_DOUBLE_EQ(Num(pn[0], "NLS4"), 220.01);
  EXPECT_DOUBLE_EQ(Num(pn[0], "NLS5"), 220.00);
  // The last month takes what the first two leave: 660.02 - 220.01 - 220.00 = 220.01. Rounding the
  // three months singly would give 660.03, a kopeck above the total shown.
  EXPECT_DOUBLE_EQ(Num(pn[0], "NLS6"), 220.01);
  EXPECT_EQ(Pens2017->Find<vcl::Label>("Label135")->Caption(), "      660.02");
  // MonthContribution counts from 0, so index 4 is May. It has to hold the spread amount, the same
  // as the stored NLS5.
  EXPECT_DOUBLE_EQ(Pens2017->MonthContribution[4], 220.00);
}

// Three months of 1000 at 22% make 660.00 for the quarter. The stored months are set to differ
// from that by varying amounts in March.
TEST_F(EraEditors, RoundingFixOfAnImportedQuarter) {
  Row bs{{"IDENT", 0.01}};
  for (int m = 1; m <= 3; ++m) {
    bs[ledgers::MonthColumn("TP", m)] = std::string("ОБЩ");
    bs[ledgers::MonthColumn("SUM", m)] = 1000.0;
  }
  WriteTable(YearFolder(2021), "bs2017.dbf", {bs});
  WriteTable(YearFolder(2021), "pn2012.dbf", {{{"IDENT", 0.01}}});
  Open(2021);
  dbf::Table& pn = *Pens2017->Dop_pn;
  // The editor is not shown here, so nothing has moved its tables to the account. The method works
  // on the current rows, and both tables must be placed by hand.
  ASSERT_TRUE(ledgers::LocateLedgerRow(*Pens2017->Pn2010, 0.01));
  ASSERT_TRUE(ledgers::LocateLedgerRow(pn, 0.01));
  struct Case {
    double march;
    bool respread;
  };
  // The stored quarter is 660.02, 660.05, 660.00 and 659.99 against the computed 660.00. Two
  // kopecks above are taken off; five above, an exact match and one below are left as they are.
  for (const Case c : {Case{220.02, true}, Case{220.05, false}, Case{220.00, false}, Case{219.99, false}}) {
    pn.Edit();
    // January and February are set again in each round because a respread may rewrite the whole
    // quarter.
    pn.FieldByName("NLS1").SetAsFloat(220);
    pn.FieldByName("NLS2").SetAsFloat(220);
    pn.FieldByName("NLS3").SetAsFloat(c.march);
    pn.Post();
    // The result is true whether or not the months were changed, so a change has to be told from
    // the table's state.
    EXPECT_TRUE(Pens2017->FixQuarterRounding2017(1));
    EXPECT_DOUBLE_EQ(pn.FieldByName("NLS3").AsFloat(), c.respread ? 220.00 : c.march) << c.march;
    // A fixed quarter is left in edit state and not posted; storing it is up to the caller.
    EXPECT_EQ(pn.State() == dbf::TableState::Edit, c.respread) << c.march;
    // Dropping the pending fix brings the table back to browsing, so the next case starts with an
    // Edit of its own.
    if (pn.State() != dbf::TableState::Browse) pn.Cancel();
  }
  // The tax-office report reads the months right after the totals.
  Pens2017->CalcTotals2017();
  // The index counts from 0, so this is March: 22% of 1000.
  EXPECT_DOUBLE_EQ(Pens2017->ComputedContributions2017[2], 220.00);
}

TEST_F(EraEditors, ReducedTariffsOpenOnEnterAndKeepTheirEditsEitherWay) {
  Open(2021);
  // Enter (the answer "ok" presses the default button) is "Пониженные тарифы".
  H().QueueDialog("Pens2017", DialogAnswer::Ok({{"EditSum2.Value", "77"}}));
  // This answer is used up while the 2017 editor is still open, since its button opens the second
  // window from inside.
  H().QueueDialog("Pens2020", DialogAnswer::Ok({{"ComboTp1.KeyValue", "ОБЩ"}, {"EditSum1.Value", "500"}}));
  Sums();
  EXPECT_TRUE(Pens2017->Button2->Default());
  EXPECT_FALSE(Pens2017->Button5->Default());
  // The order shows that the reduced tariffs were opened from the 2017 editor, with no third
  // window.
  EXPECT_EQ(H().ModalForms(), (std::vector<std::string>{"Pens2017", "Pens2020"}));
  EXPECT_EQ(Pens2020->Caption(), "Суммы ПФ: ИВАНОВ  ИВАН  ИВАНОВИЧ");
  EXPECT_EQ(Num(Rows(2021, "ml2020.dbf", {"SUM1"})[0], "SUM1"), 500);
  // The 77 typed before Enter is stored too, though "Сохранить" was not pressed.
  EXPECT_EQ(Num(Rows(2021, "bs2017.dbf", {"SUM2"})[0], "SUM2"), 77);

  // "Отказаться" in the reduced tariffs keeps their edits as well, written at once; the
  // 2017 editor closes as saved, its own edits kept.
  H().QueueDialog("Pens2017", DialogAnswer::Click("Button2", {{"EditSum3.Value", "88"}}));
  H().QueueDialog("Pens2020", DialogAnswer::Cancel({{"EditSum2.Value", "999"}}));
  Sums();
  // No edit may stay pending: the 999 has to be in the file by now and not wait for a later move.
  EXPECT_EQ(Pens2020->Pn2010->State(), dbf::TableState::Browse);
  EXPECT_EQ(Num(Rows(2021, "ml2020.dbf", {"SUM2"})[0], "SUM2"), 999);
  EXPECT_EQ(Num(Rows(2021, "bs2017.dbf", {"SUM3"})[0], "SUM3"), 88);
  // The reduced ledger's own totals.
  EXPECT_EQ(Pens2020->Find<vcl::Label>("Label44")->Caption(), "      500.00");
  // 22% of 500. The 999 in the second month was typed without a category and is not in these
  // totals.
  EXPECT_EQ(Pens2020->Find<vcl::Label>("Label133")->Caption(), "      110.00");
  EXPECT_DOUBLE_EQ(Pens2020->MonthContribution[0], 110.00);
  EXPECT_FALSE(Pens2020->Button4->Visible());
}

TEST_F(EraEditors, Before2020TheReducedTariffsButtonIsOff) {
  Open(2018);
  // For 2018 the window of the reduced tariffs is not created, so the button that would open it
  // has to be disabled.
  EXPECT_EQ(Pens2020, nullptr);
  H().QueueDialog("Pens2017", DialogAnswer::Cancel());
  Sums();
  EXPECT_FALSE(Pens2017->Button2->Enabled());
  // Enter saves rather than opening another window.
  EXPECT_TRUE(Pens2017->Button5->Default());
  EXPECT_FALSE(Pens2017->Button2->Default());
}

TEST_F(EraEditors, CorrectionRowsOfTheAccount) {
  // The other account's row comes first in the file, so index 0 of the rows read back is its row
  // and the new ones follow.
  WriteTable(YearFolder(2021), "kr2014.dbf", {{{"IDENT", 0.02}, {"KVART", 3.0}, {"YEAR_KR", 2019.0}}});
  Open(2021);
  H().QueueDialog("Pens2017", DialogAnswer::Click("N1"));
  // The account had no correction rows, so the one added by N1 is row 0 of the grid.
  H().QueueDialog("Pens2017", DialogAnswer::Click("Button5", {{"DBGridEh1.Cell[0,YEAR_KR]", "2020"},
                                               {"DBGridEh1.Cell[0,KVART]", "6"},
                                               {"DBGridEh1.Cell[0,STR]", "12.5"}}));
  Sums();
  auto kr = Rows(2021, "kr2014.dbf", {"IDENT", "KVART", "YEAR_KR", "STR"});
  ASSERT_EQ(kr.size(), 2u);
  // The account number was not typed; adding the row fills it in.
  EXPECT_EQ(Num(kr[1], "IDENT"), 0.01);
  EXPECT_EQ(Num(kr[1], "KVART"), 6);
  EXPECT_EQ(Num(kr[1], "YEAR_KR"), 2020);
  EXPECT_EQ(Num(kr[1], "STR"), 12.5);
  // Only the account's rows are in the grid; another account's row stays untouched.
  EXPECT_EQ(Pens2017->DBGridEh1->RowCount(), 1);

  // The grid's rows are kept also when the ledger is left with "Отказаться", written at
  // once; "Удалить" removes the current row.
  H().QueueDialog("Pens2017", DialogAnswer::Click("N1"));
  // The row saved before is now row 0, and the new one is row 1.
  H().QueueDialog("Pens2017", DialogAnswer::Cancel({{"DBGridEh1.Cell[1,YEAR_KR]", "2018"}}));
  Sums();
  EXPECT_EQ(Pens2017->KorrTable->State(), dbf::TableState::Browse);
  kr = Rows(2021, "kr2014.dbf", {"IDENT", "YEAR_KR"});
  ASSERT_EQ(kr.size(), 3u);
  EXPECT_EQ(Num(kr[2], "IDENT"), 0.01);
  EXPECT_EQ(Num(kr[2], "YEAR_KR"), 2018);
  // After opening, the current row is the account's first, the one of 2020. It goes, and the one
  // of 2018 stays with the other account's.
  H().QueueDialog("Pens2017", DialogAnswer::Click("N2"));
  H().QueueDialog("Pens2017", DialogAnswer::Click("Button5"));
  Sums();
  kr = Rows(2021, "kr2014.dbf", {"IDENT", "YEAR_KR"});
  ASSERT_EQ(kr.size(), 2u);
  EXPECT_EQ(Num(kr[0], "IDENT"), 0.02);
  EXPECT_EQ(Num(kr[1], "YEAR_KR"), 2018);
}

TEST_F(EraEditors, CorrectionsDialogFromTheEditor) {
  Open(2021);
  // The answers alternate between the windows: the editor opens the corrections, they close, and
  // the editor, still open, takes the next answer.
  H().QueueDialog("Pens2017", DialogAnswer::Click("Button4"));
  H().QueueDialog("FormKorr", DialogAnswer::Ok({{"EditStr2.Value", "15"}}));
  H().QueueDialog("Pens2017", DialogAnswer::Cancel());
  Sums();
  // For 2021 neither the funded part nor the second block is shown.
  EXPECT_FALSE(FormKorr->EditNkp[1]->Visible());
  EXPECT_FALSE(FormKorr->EditStrd[0]->Visible());
  // Saved in their own dialog, the corrections stay though the ledger was left unsaved.
  auto kr = Rows(2021, "sps_kr.dbf", {"IDENT", "STR2"});
  ASSERT_EQ(kr.size(), 1u);
  EXPECT_EQ(Num(kr[0], "STR2"), 15);

  H().QueueDialog("Pens2017", DialogAnswer::Click("Button4"));
  // The 40 is dropped in the corrections dialog, and saving the ledger afterwards must not bring
  // it back.
  H().QueueDialog("FormKorr", DialogAnswer::Cancel({{"EditStr2.Value", "40"}}));
  H().QueueDialog("Pens2017", DialogAnswer::Click("Button5"));
  Sums();
  EXPECT_EQ(Num(Rows(2021, "sps_kr.dbf", {"STR2"})[0], "STR2"), 15);
}

TEST_F(EraEditors, Editor2014CancelDropsTheLedgerAndTheTariffPayments) {
  Open(2015);
  // Here the default button saves, so Ok keeps the ledger and the payments alike.
  H().QueueDialog("Pens2014", DialogAnswer::Ok({{"ComboTp1.KeyValue", "ОБЩ"},
                                               {"EditSum1.Value", "1000"},
                                               {"EditNNS_2.Value", "40"},
                                               {"EditS342_3.Value", "30"}}));
  Sums();
  EXPECT_EQ(Num(Rows(2015, "bs2013.dbf", {"NNS2"})[0], "NNS2"), 40);
  // EditS342_3 is stored as S3423, the column name with the month put at the end.
  EXPECT_EQ(Num(Rows(2015, "lg2014.dbf", {"S3423"})[0], "S3423"), 30);

  // "Отказаться" drops the payments of lg2014.dbf, typed on the editor's own pages, with the
  // ledger.
  H().QueueDialog("Pens2014", DialogAnswer::Cancel({{"EditS342_3.Value", "99"}, {"EditNNS_2.Value", "1"}}));
  Sums();
  // An edit left pending would still be written by the move to another account below, which is why
  // both the state and the files are checked.
  EXPECT_EQ(Pens2014->LgVzn->State(), dbf::TableState::Browse);
  EXPECT_EQ(Num(Rows(2015, "lg2014.dbf", {"S3423"})[0], "S3423"), 30);
  Spisok_ls->AdsSpsLs->Last();
  EXPECT_EQ(Num(Rows(2015, "bs2013.dbf", {"NNS2"})[0], "NNS2"), 40);
  // The 2014 map: NNS on 109-112, S342 on 127-130.
  EXPECT_EQ(Pens2014->Find<vcl::Label>("Label109")->Caption(), "       40.00");
  EXPECT_EQ(Pens2014->Find<vcl::Label>("Label127")->Caption(), "       30.00");
  // No NLS amount was typed in this test, so the 220.00 is computed as 22% of the base of 1000.
  EXPECT_EQ(Pens2014->Find<vcl::Label>("Label133")->Caption(), "      220.00");
}

TEST_F(EraEditors, Editor2014RespreadPutsTheQuarterIntoItsLastMonth) {
  WriteTable(YearFolder(2015), "bs2013.dbf",
             {{{"IDENT", 0.01}, {"TP1", std::string("ОБЩ")}, {"SUM1", 100.04}, {"TP2", std::string("ОБЩ")},
               {"SUM2", 100.04}, {"TP3", std::string("ОБЩ")}, {"SUM3", 100.04}}});
  WriteTable(YearFolder(2015), "pn2012.dbf", {{{"IDENT", 0.01}, {"NLS1", 22.01}, {"NLS2", 22.01}, {"NLS3", 22.01}}});
  Open(2015);
  // The button spreads the first quarter, and the Ok after it saves.
  H().QueueDialog("Pens2014", DialogAnswer::Click("RxSpeedButton1"));
  H().QueueDialog("Pens2014", DialogAnswer::Ok());
  Sums();
  auto pn = Rows(2015, "pn2012.dbf", {"NLS1", "NLS2", "NLS3"});
  // Unlike the 2017 editor, which spreads over all three months, this one empties the first two,
  // and the whole quarter stands in March.
  EXPECT_EQ(Num(pn[0], "NLS1"), 0);
  EXPECT_EQ(Num(pn[0], "NLS2"), 0);
  EXPECT_DOUBLE_EQ(Num(pn[0], "NLS3"), 66.03);  // 3 x 22.0088 = 66.0264
}

TEST_F(EraEditors, Editor2013PagesTotalsAndTheCorrectionsButton) {
  WriteTable(YearFolder(2013), "bs2013.dbf",
             {{{"IDENT", 0.01}, {"TP1", std::string("ОБЩ")}, {"SUM1", 10000.0}, {"SUMP1", 2345.6}}});
  WriteTable(YearFolder(2013), "pn2012.dbf", {{{"IDENT", 0.01}, {"NLS1", 2716.10}}});
  Open(2013);
  // The page is chosen before the editor closes, so that the next showing can be checked for
  // coming back to it.
  H().QueueDialog("Pens2013", DialogAnswer::Click("SpeedButton2", {{"PageControl1.ActivePage", "TabSheet1"}}));
  Sums();
  EXPECT_EQ(H().ModalForms().size(), 1u);
  EXPECT_EQ(Pens2013->Caption(), "Суммы ПФ: ИВАНОВ  ИВАН  ИВАНОВИЧ");
  // 22% of 10000 and of 2345.6 make 2716.03; stored 2716.10 is within a rouble.
  EXPECT_EQ(Pens2013->Find<vcl::Label>("LabelI2Q1")->Caption(), "      516.03");
  // The 0.07 between the stored 2716.10 and the computed 2716.03 goes to the first part: 2200.00
  // becomes 2200.07, and with 516.03 the parts add up to the stored amount.
  EXPECT_EQ(Pens2013->Find<vcl::Label>("LabelI1Q1")->Caption(), "     2200.07");
  // 6% of the base of 10000.
  EXPECT_EQ(Pens2013->Find<vcl::Label>("LabelF1Q1")->Caption(), "      600.00");
  EXPECT_EQ(Pens2013->Find<vcl::Label>("LabelSUMPQ1")->Caption(), "     2345.60");

  // The last page shown comes back; "Корректируемые суммы" saves and closes the ledger.
  H().QueueDialog("Pens2013", DialogAnswer::Click("SpeedButton4", {{"EditSUM2.Value", "500"}}));
  H().QueueDialog("FormKorr", DialogAnswer::Ok({{"EditStrd1.Value", "3"}, {"EditNkp1.Value", "4"}}));
  Sums();
  EXPECT_EQ(Pens2013->PageControl1->ActivePage(), Pens2013->TabSheet1);
  EXPECT_TRUE(FormKorr->Label2->Visible());
  EXPECT_EQ(FormKorr->Label2->Caption(),
            "Суммы начисленных страховых взносов указанных в предыдущем отчете в ПФ для Гражданско-правовой "
            "договор (основ)");
  EXPECT_EQ(Num(Rows(2013, "bs2013.dbf", {"SUM2"})[0], "SUM2"), 500);
  auto kr = Rows(2013, "sps_kr.dbf", {"STRD1", "NKP1"});
  EXPECT_EQ(Num(kr[0], "STRD1"), 3);
  EXPECT_EQ(Num(kr[0], "NKP1"), 4);
  EXPECT_TRUE(Pens2013->SpeedButton4->Default());
  EXPECT_FALSE(Pens2013->SpeedButton2->Default());

  // Enter in an edit presses "Корректируемые суммы": the corrections open, then the ledger
  // closes as saved, with the corrections cancelled or not.
  H().QueueDialog("Pens2013", DialogAnswer::Ok({{"EditSUM3.Value", "700"}}));
  H().QueueDialog("FormKorr", DialogAnswer::Cancel({{"EditStrd1.Value", "9"}}));
  Sums();
  EXPECT_EQ(H().ModalForms().back(), "FormKorr");
  // Nothing is left in the queue, so the corrections did open and took their answer.
  EXPECT_TRUE(H().PendingAnswers().empty());
  EXPECT_EQ(Num(Rows(2013, "bs2013.dbf", {"SUM3"})[0], "SUM3"), 700);
  // The cancelled 9 is gone, and the 3 saved in the showing before is still there.
  EXPECT_EQ(Num(Rows(2013, "sps_kr.dbf", {"STRD1"})[0], "STRD1"), 3);
}

// With no earlier showing to remember, the editor starts on TabSheet3 and not on the first page.
TEST_F(EraEditors, FirstShowingOf2013OpensOnTheAdditionalTariffs) {
  Open(2013);
  H().QueueDialog("Pens2013", DialogAnswer::Cancel());
  Sums();
  EXPECT_EQ(Pens2013->PageControl1->ActivePage(), Pens2013->TabSheet3);
}

TEST_F(EraEditors, Szv63SumsOf2011) {
  // February has a standard base of 1000 without TP2, while its SUMP2 has a category in TPN2. The
  // first must stay out of the totals and the second must count.
  WriteTable(YearFolder(2011), "bs_sum.dbf",
             {{{"IDENT", 0.01}, {"TP1", std::string("ОБЩ")}, {"SUM1", 100.0}, {"NLS1", 90.0}, {"SUM2", 1000.0},
               {"TPN2", std::string("ОБЩ")}, {"SUMP2", 50.0}, {"OB_DN2", 5.0}}});
  Open(2011);
  ASSERT_NE(Pens2011, nullptr);
  // The form is shown directly and not from the menu, so the test has to place its table on the
  // account's row.
  ASSERT_TRUE(ledgers::LocateLedgerRow(*Pens2011->Pn2011, 0.01));
  H().QueueDialog("Pens2011", DialogAnswer::Ok({{"EditOB_D1.Value", "7"}, {"ComboTP2.KeyValue", "ОБЩ"}}));
  EXPECT_EQ(Pens2011->ShowModal(), vcl::mrOk);
  // Totals at showing: February's standard amounts had no category then.
  EXPECT_EQ(Pens2011->TotalLabels[0]->Caption(), "      100.00");
  EXPECT_EQ(Pens2011->TotalLabels[1]->Caption(), "       90.00");
  EXPECT_EQ(Pens2011->TotalLabels[4]->Caption(), "       50.00");
  EXPECT_EQ(Pens2011->TotalLabels[7]->Caption(), "        5.00");
  // The labels keep the totals from the showing until this call. Then February has its category
  // and 100 + 1000 gives 1100.00, and the typed 7 appears as well.
  Pens2011->Button1Click();
  EXPECT_EQ(Pens2011->TotalLabels[0]->Caption(), "     1100.00");
  EXPECT_EQ(Pens2011->TotalLabels[3]->Caption(), "        7.00");
}

}  // namespace
