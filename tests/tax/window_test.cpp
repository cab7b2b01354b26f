// The income-tax window "Суммы для НДФЛ" and the split of a person's tax by territory.
#include <cmath>

#include "tax/FormOkat.h"
#include "records/FormSprav.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;

class TaxWindow : public TaxFixture {
 protected:
  void Open(int year, Row account, std::vector<Row> income = {}, std::vector<Row> deductions = {}) {
    Row a = Account("ИВАНОВ", "      7", 0.01, {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")},
                                                 {"REZ", true}});
    for (auto& [k, v] : account) a[k] = v;
    WriteTable(YearFolder(year), "sps_ls.dbf", {a});
    WriteTable(YearFolder(year), "NAL_SUM.DBF", income);
    WriteTable(YearFolder(year), "SPS_VCH.DBF", deductions);
    StartYear(year);
    GoTo(0.01);
  }
  // Shows the window as the menu does and leaves it open (no answer for the dialog: the
  // show events run, the test then works on the open form).
  void Show() { FormNal->Show(); }
  void Close() {
    vcl::CloseAction a = vcl::CloseAction::caHide;
    FormNal->FormClose(a);
  }
};

TEST_F(TaxWindow, FromTheMenuWithTheAccountsNameInTheCaption) {
  Open(2024, {});
  H().QueueDialog("FormNal", vcl::DialogAnswer::Ok());
  MainWindow->MainMenu1->FindItem("Суммы НДФЛ")->UserClick();
  EXPECT_EQ(H().ModalForms().back(), "FormNal");
  EXPECT_EQ(FormNal->Caption(), "Суммы для НДФЛ: ИВАНОВ  ИВАН  ИВАНОВИЧ");
}

TEST_F(TaxWindow, NoAccountNoWindow) {
  StartYear(2024);
  MainWindow->MainMenu1->FindItem("Суммы НДФЛ")->UserClick();
  EXPECT_EQ(LastBox(), "Нет ни одного ЛС!");
  EXPECT_TRUE(H().ModalForms().empty());
}

TEST_F(TaxWindow, WithoutIncomeTheGridAsksForARowFirst) {
  Open(2024, {});
  Show();
  for (int g = 0; g < tax::kRateGroups; ++g) EXPECT_EQ(tx::Trim(FormNal->TaxText[g]->Caption()), "0");
  EXPECT_TRUE(FormNal->GridDoh->ReadOnly());
  FormNal->GridDoh->UserKey(vcl::VK_DOWN, vcl::ssNone);
  EXPECT_EQ(LastBox(), "Добавьте доход!Правая клавиша мыши!");
  EXPECT_EQ(LastCaption(), "Подтверждение");

  FormNal->DoxControl->UserSelectTab(3);
  FormNal->N1->UserClick();  // "Добавить" of the grid's pop-up menu
  EXPECT_FALSE(FormNal->GridDoh->ReadOnly());
  FilterIncomeToAccount(FormNal, -1);
  EXPECT_EQ(Rows(*FormNal->DoxTable, {"IDENT", "PRZ"}), (std::vector<std::vector<std::string>>{{"0.01", "3"}}));
}

TEST_F(TaxWindow, ClosingPostsTheAccountsPendingRowsAndDropsOwnerlessOnes) {
  Open(2024, {}, {Income(0.01, 0, 1, "2000", 100)});
  H().QueueReply(vcl::IDCANCEL);
  Show();
  // An entry being typed for the account (its Ident is below 1) is kept.
  FormNal->DoxTable->First();
  FormNal->DoxTable->Edit();
  FormNal->DoxTable->FieldByName("SUM_DOX").SetAsFloat(250);
  FormNal->VchTable->Append();  // a deduction row whose owner was never set
  FormNal->VchTable->FieldByName("KOD_VCH").SetAsString("126");
  H().QueueReply(vcl::IDCANCEL);
  Close();
  EXPECT_EQ(FormNal->DoxTable->State(), dbf::TableState::Browse);
  EXPECT_EQ(FormNal->VchTable->State(), dbf::TableState::Browse);
  auto income = FileRows(YearFolder(2024), "NAL_SUM.DBF", {"SUM_DOX"});
  EXPECT_EQ(income, (std::vector<std::vector<std::string>>{{"250.00"}}));
  FormNal->VchTable->SetFiltered(false);
  EXPECT_EQ(FormNal->VchTable->RecordCount(), 0);
}

TEST_F(TaxWindow, NoticesAndTitlesFollowTheYear) {
  Open(2014, {});
  Show();
  EXPECT_FALSE(FormNal->UvedControl->Visible());
  EXPECT_FALSE(FormNal->GridUved->Showing());
  EXPECT_EQ(FormNal->GroupTitle[2]->Caption(), "Дивид (9%)");
  EXPECT_FALSE(FormNal->RowTitle[4]->Visible());
  CloseProgram();

  Open(2023, {});
  Show();
  EXPECT_TRUE(FormNal->UvedControl->Visible());
  EXPECT_EQ(FormNal->GroupTitle[2]->Caption(), "Дивид (13%)");
  EXPECT_EQ(FormNal->RowTitle[4]->Caption(), "Сумма дохода, с которого не удержан налог налоговым агентом");
  EXPECT_TRUE(FormNal->SideEdit[0][4]->Visible());
  EXPECT_FALSE(FormNal->SideEdit[1][4]->Visible());
  EXPECT_EQ(FormNal->RowTitle[2]->Caption(), "Сумма налога на прибыль организаций, подлежащая зачету");
  EXPECT_TRUE(FormNal->AccountEdit[2][2]->Visible());
  EXPECT_TRUE(FormNal->DBZCH_NAL2D->Visible());
  EXPECT_FALSE(FormNal->AccountEdit[0][2]->Visible());
}

// One tab and one column of totals per rate group, in the group's order; the dividends'
// column names their rate of the year.
TEST_F(TaxWindow, TheTabsAndColumnsOfTheRateGroups) {
  const std::vector<std::string> tabs{"13%(30%)", "    35%    ", "   Див", "    30%", "    15%", "    15%(Див)"};
  for (int year : {2014, 2015}) {
    SCOPED_TRACE(year);
    Open(year, {});
    Show();
    EXPECT_EQ(FormNal->DoxControl->Tabs(), tabs);
    std::vector<std::string> titles;
    for (int g = 0; g < tax::kRateGroups; ++g) titles.push_back(FormNal->GroupTitle[g]->Caption());
    EXPECT_EQ(titles, (std::vector<std::string>{"13% (30%)", "35%", year < 2015 ? "Дивид (9%)" : "Дивид (13%)",
                                                "30%", "15%", "15% (Див)"}));
    CloseProgram();
  }
}

TEST_F(TaxWindow, NoticeGridIsReadOnlyWithoutNoticesOfItsKind) {
  Open(2024, {});
  WriteTable(YearFolder(2024), "doc_vch.DBF", {});
  Show();
  EXPECT_TRUE(FormNal->GridUved->ReadOnly());
  FormNal->GridUved->UserKey(vcl::VK_DOWN, vcl::ssNone);
  EXPECT_EQ(LastBox(), "Добавьте уведомление!");
  FormNal->UvedControl->UserSelectTab(2);
  FormNal->N5->UserClick();
  EXPECT_FALSE(FormNal->GridUved->ReadOnly());
  EXPECT_EQ(CountNoticesOfKind(FormNal, 2), 1);
  FormNal->UvedControl->UserSelectTab(1);
  EXPECT_TRUE(FormNal->GridUved->ReadOnly());
  FormNal->UvedControl->UserSelectTab(2);
  EXPECT_FALSE(FormNal->GridUved->ReadOnly());
  FormNal->N6->UserClick();
  EXPECT_TRUE(FormNal->GridUved->ReadOnly());
}

TEST_F(TaxWindow, DeductionsAboveTheIncomeLeaveNoBase) {
  Open(2024, {}, {Income(0.01, 0, 1, "2000", 1000)}, {Deduction(0.01, "126", 1400)});
  Show();
  EXPECT_EQ(tx::Trim(FormNal->TaxableText[0]->Caption()), "0.00");
  EXPECT_EQ(tx::Trim(FormNal->TaxText[0]->Caption()), "0");
  EXPECT_FALSE(FormNal->GridVch->ReadOnly());
}

TEST_F(TaxWindow, MonthlyTaxOfOtherRatesIsTheWithheldOrTheRowByRowTax) {
  Open(2024, {{"PD_NAL1", 0.0}}, {Income(0.01, 1, 1, "2000", 3.85), Income(0.01, 1, 2, "2000", 3.85),
                                  Income(0.01, 0, 1, "2000", 3.85), Income(0.01, 0, 2, "2000", 3.85)});
  Spisok_ls->MonthlyNdfl = 1;
  H().QueueReply(vcl::IDCANCEL);  // group 1: 2 computed, nothing withheld
  H().QueueReply(vcl::IDCANCEL);  // group 0: 1 computed
  Show();
  // 35 %: 1.3475 rounds to 1 in each row, where the group's base would give 2.695 -> 3.
  EXPECT_EQ(tx::Trim(FormNal->TaxText[1]->Caption()), "2");
  EXPECT_EQ(tx::Trim(FormNal->TaxText[0]->Caption()), "1");  // 13 %: on the group's base
}

TEST_F(TaxWindow, DifferencesGoToNotWithheldOrOverWithheldOnRequest) {
  struct Case {
    double withheld, advance;
    int answer;
    double notWithheld, overWithheld;
    bool asked;
  } cases[] = {
      {500, 0, vcl::IDOK, 800, 0, true},       // 1300 computed
      {500, 1000, vcl::IDOK, 0, 0, false},     // the advance covers the rest: nothing asked, nothing left
      {500, 300, vcl::IDOK, 500, 0, true},
      {1500, 0, vcl::IDOK, 0, 200, true},
      {1500, 0, vcl::IDCANCEL, 9, 9, true},    // refused: nothing changes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.withheld << " " << c.advance << " " << c.answer);
    Open(2024, {{"PD_NAL1", c.withheld}, {"AVANS_PL1", c.advance}, {"PEREDNAL1", 9.0}, {"IZLNAL1", 9.0}},
         {Income(0.01, 0, 1, "2000", 10000)});
    ComputeDeductionTotals(FormNal);
    ComputeIncomeTotalsForRate(FormNal, 0);
    if (c.asked) H().QueueReply(c.answer);
    const std::size_t boxes = H().Boxes().size();
    FormNal->ReconcileRateGroup(0);
    EXPECT_EQ(H().Boxes().size(), boxes + (c.asked ? 1 : 0));
    EXPECT_EQ(Field("PEREDNAL1"), c.notWithheld);
    EXPECT_EQ(Field("IZLNAL1"), c.overWithheld);
    EXPECT_EQ(Acc().State(), dbf::TableState::Browse);
    CloseProgram();
  }
}

// Tax typed in as computed after an earlier "Расчет" put the difference into not withheld (or
// over-withheld): "Расчет" again asks nothing and clears that position, in the account's
// fields (groups 0..2) and in the edits and the side file (groups 3..5), so that no
// certificate states the tax both withheld and not withheld.
TEST_F(TaxWindow, TaxPaidAsComputedClearsWhatAnEarlierCalculationLeft) {
  struct Case {
    int group;
    double income, computed;
    double first;  // withheld at the first "Расчет": the difference goes to a position
  } cases[] = {
      {0, 235800, 30654, 0},      // the figures of the report: 30654 not withheld
      {0, 10000, 1300, 2000},     // 700 over-withheld
      {1, 1000, 350, 0},          // 35 %
      {3, 1000, 300, 0},          // 30 %, a side file
      {4, 1000, 150, 400},        // 15 %, a side file, 250 over-withheld
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "group " << c.group << " withheld " << c.first);
    Row account{{"TN", std::string("     55")}};
    if (c.group < 3) account[tx::Format("PD_NAL%i", c.group + 1)] = c.first;
    Open(2024, account, {Income(0.01, c.group, 1, "2000", c.income)});
    tax::DeleteSideFiles(YearFolder(2024), "55");  // the case before left its own
    if (c.group >= 3) {
      ASSERT_TRUE(tax::WriteSideFile(YearFolder(2024), "55", c.group, {c.first, c.first, 0, 0, 0}));
    }
    H().QueueReply(vcl::IDOK);
    Show();
    auto position = [&](bool over) {
      if (c.group >= 3) return FormNal->SideEdit[c.group - 3][over ? 6 : 5]->Value();
      return Field(tx::Format(over ? "IZLNAL%i" : "PEREDNAL%i", c.group + 1).c_str());
    };
    EXPECT_EQ(position(c.first > c.computed), std::fabs(c.computed - c.first));
    // Withheld and transferred typed as computed, then "Расчет".
    for (int row : {0, 1}) {
      if (c.group >= 3) FormNal->SideEdit[c.group - 3][row]->UserSetValue(c.computed);
      else FormNal->AccountEdit[c.group][row]->UserSetValue(c.computed);
    }
    if (c.group < 3) {
      EXPECT_EQ(Field(tx::Format("PD_NAL%i", c.group + 1).c_str()), c.computed);
    }
    const std::size_t boxes = H().Boxes().size();
    H().QueueReply(vcl::IDCANCEL);  // for a question that should not come
    FormNal->CalcButton->UserClick();
    EXPECT_EQ(H().Boxes().size(), boxes) << LastBox();
    H().ClearQueues();
    EXPECT_EQ(position(false), 0);
    EXPECT_EQ(position(true), 0);
    Close();
    if (c.group >= 3) {
      const tax::RateSideValues v = tax::ReadSideFile(YearFolder(2024), "55", c.group);
      EXPECT_EQ(v.Withheld, c.computed);
      EXPECT_EQ(v.NotWithheld, 0);
      EXPECT_EQ(v.OverWithheld, 0);
    } else {
      const auto stored = FileRows(YearFolder(2024), "sps_ls.dbf",
                                   {tx::Format("PD_NAL%i", c.group + 1), tx::Format("PEREDNAL%i", c.group + 1),
                                    tx::Format("IZLNAL%i", c.group + 1)});
      ASSERT_EQ(stored.size(), 1u);
      EXPECT_EQ(std::stod(stored[0][0]), c.computed);
      EXPECT_EQ(std::stod(stored[0][1]), 0);
      EXPECT_EQ(std::stod(stored[0][2]), 0);
    }
    CloseProgram();
  }
}

TEST_F(TaxWindow, SideGroupDifferenceGoesIntoTheEditsAndTheFile) {
  Open(2024, {{"TN", std::string("     55")}}, {Income(0.01, 3, 1, "2000", 1000)});
  H().QueueReply(vcl::IDOK);
  Show();
  EXPECT_EQ(LastBox(),
            "Начисленный налог больше уплаченного!Разница будет установлена в позицию <<Сумма налога, не удержанная  "
            "налоговым агентом>>!");
  EXPECT_EQ(FormNal->Rate30Values.NotWithheld, 300);
  EXPECT_EQ(FormNal->SideEdit[0][5]->Value(), 300);
  Close();
  EXPECT_EQ(tax::ReadSideFile(YearFolder(2024), "55", 3).NotWithheld, 300);
}

TEST_F(TaxWindow, F3PicksAnIncomeCode) {
  WriteTable(Dir() / "spr", "kod_dox.dbf",
             {{{"NAME", std::string("Заработная плата")}, {"TIP", std::string("2000")}},
              {{"NAME", std::string("Премия")}, {"TIP", std::string("2002")}}});
  Open(2024, {}, {Income(0.01, 0, 1, "", 100)});
  H().QueueReply(vcl::IDCANCEL);
  Show();
  FormNal->GridDoh->SetSelectedIndex(1);
  H().QueueDialog("FormSprav", vcl::DialogAnswer::Ok({{"DBGridEh1.Row", "1"}}));
  FormNal->GridDoh->UserKey(vcl::VK_F3, vcl::ssNone);
  EXPECT_EQ(FormSprav->Caption(), "Коды доходов");
  EXPECT_EQ(FormNal->DoxTable->FieldByName("DOXOD").AsString(), "2002");
  EXPECT_EQ(FormNal->DoxTable->State(), dbf::TableState::Edit);
}

// --- the split by territory ------------------------------------------------------------------

TEST(DefaultKbk, ByRateGroupAndResidency) {
  EXPECT_EQ(tax::DefaultKbk(0, true), "18210102021011000110");
  EXPECT_EQ(tax::DefaultKbk(0, false), "18210102030011000110");
  EXPECT_EQ(tax::DefaultKbk(1, true), "18210102040011000110");
  EXPECT_EQ(tax::DefaultKbk(2, false), "18210102010011000110");
  for (int g : {3, 4, 5}) EXPECT_EQ(tax::DefaultKbk(g, true), "");
}

TEST_F(TaxWindow, TerritorySharesOfTheCurrentTab) {
  Open(2024, {{"REZ", false}});
  Show();
  FormOkat->Show();
  EXPECT_TRUE(FormOkat->GridOkato->ReadOnly());
  FormOkat->GridOkato->UserKey(vcl::VK_DOWN, vcl::ssNone);
  EXPECT_EQ(LastBox(), "Добавьте ОКАТО!Правая клавиша мыши!");

  FormOkat->N1->UserClick();
  EXPECT_FALSE(FormOkat->GridOkato->ReadOnly());
  FormNal->DoxControl->UserSelectTab(4);
  FormOkat->FormShow();
  EXPECT_EQ(FormOkat->OkatoSplitCount, 0);
  FormOkat->N1->UserClick();
  FilterOkatoSplitToAccount(FormOkat, -1);
  EXPECT_EQ(Rows(*FormOkat->OkatTable, {"PRZ", "KBK"}),
            (std::vector<std::vector<std::string>>{{"0", "18210102030011000110"}, {"4", ""}}));
  CountOkatoSplitRows(FormOkat, 4);
  EXPECT_EQ(FormOkat->OkatoSplitCount, 1);
  FormOkat->N2->UserClick();
  EXPECT_EQ(FormOkat->OkatoSplitCount, 0);
  EXPECT_TRUE(FormOkat->GridOkato->ReadOnly());
}

}  // namespace
