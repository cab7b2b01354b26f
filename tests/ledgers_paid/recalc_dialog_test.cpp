// "Пересчет перечисленных сумм" run in the program: the period choice of the year, the
// refused periods, the current totals and coefficients, the commands that write and close,
// and the account the main grid returns to.
#include <gtest/gtest.h>

#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "ledgers/FrmPeresch.h"
#include "ledgers/PaidChecks.h"
#include "platform/report/preview.h"
#include "platform/vcl/menus.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::Row;
using vcl::DialogAnswer;

class RecalcDialog : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    fs::create_directories(Dir() / "report");
    fs::copy_file(fs::path(TX_SOURCE_DIR) / "install/report/prv_prch.frf", Dir() / "report/prv_prch.frf",
                  fs::copy_options::overwrite_existing);
  }
  // Two selected accounts with paid insurance 300.00 (А) and 100.00 (Б) and funded 100.00
  // in each month of 4..6 at ОБЩ (20 % / 10 % of 5000: 1000 / 500 a month); a third, not
  // selected, paid 1000.00.
  void Open(int year) {
    const fs::path y = YearFolder(year);
    WriteTable(y, "PAY.dbf", {{{"KOD", "ОБЩ"}, {"PR", "2"}, {"PROC1", 20.0}, {"PRC1", 10.0}}});
    auto born = *tx::Date::FromYmd(1980, 1, 1);
    WriteTable(y, "sps_ls.dbf",
               {Account("А", "      1", 0.01, {{"PRIZ", true}, {"DAT_BORN", born}}),
                Account("Б", "      2", 0.02, {{"PRIZ", true}, {"DAT_BORN", born}}),
                Account("В", "      3", 0.03, {{"DAT_BORN", born}})});
    std::vector<Row> rows;
    for (auto [ident, nls] : {std::pair{0.01, 300.0}, {0.02, 100.0}, {0.03, 1000.0}}) {
      Row r{{"IDENT", ident}};
      for (int m = 4; m <= 6; ++m) {
        r["TP" + std::to_string(m)] = std::string("ОБЩ");
        r["SUM" + std::to_string(m)] = 5000.0;
        r["NLS" + std::to_string(m)] = nls;
        r["NLN" + std::to_string(m)] = 100.0;
      }
      rows.push_back(r);
    }
    WriteTable(y, year >= 2013 ? "bs2013.dbf" : "pn_sum.dbf", rows);
    StartYear(year);
  }
  void Run() { Spisok_ls->Find<vcl::MenuItem>("N86")->UserClick(); }
  double Paid(double ident, const std::string& column) {
    dbf::Table& t = *ledgers::PaidTablesOfYear(Period->ReportYear).ledger;
    EXPECT_TRUE(t.Locate("IDENT", {dbf::Value(ident)}));
    return t.FieldByName(column).AsFloat();
  }
  // The second quarter, then the current totals.
  static DialogAnswer Totals() { return DialogAnswer::Click("Button1", {{"RadioGroup2.ItemIndex", "1"}}); }
};

TEST_F(RecalcDialog, PeriodChoiceOfTheYear) {
  Open(2010);
  H().QueueDialog("FrmPeresch", DialogAnswer::Cancel({{"RadioGroup1.ItemIndex", "1"}}));
  Run();
  EXPECT_TRUE(FrmPeresch->RadioGroup1->Visible());
  EXPECT_FALSE(FrmPeresch->RadioGroup2->Visible());
  EXPECT_TRUE(FrmPeresch->RxSpeedButton2->Visible());
  EXPECT_EQ(FrmPeresch->ComboBox1->Text(), "7");
  EXPECT_EQ(FrmPeresch->ComboBox2->Text(), "12");
  EXPECT_TRUE(FrmPeresch->CheckBox2->Checked());
  EXPECT_TRUE(FrmPeresch->CheckBox3->Checked());
  EXPECT_FALSE(FrmPeresch->Button2->Enabled());
}

TEST_F(RecalcDialog, QuartersFrom2011AndTheBoxesFollowTheChoiceWhenShownAgain) {
  Open(2011);
  H().QueueDialog("FrmPeresch", DialogAnswer::Cancel({{"RadioGroup2.ItemIndex", "2"}}));
  Run();
  EXPECT_FALSE(FrmPeresch->RadioGroup1->Visible());
  EXPECT_EQ(FrmPeresch->ComboBox1->Text(), "7");
  EXPECT_EQ(FrmPeresch->ComboBox2->Text(), "9");
  // Months typed by hand last only for that showing; the quarter chosen stays.
  H().QueueDialog("FrmPeresch", DialogAnswer::Cancel({{"ComboBox2.Text", "8"}}));
  Run();
  EXPECT_EQ(FrmPeresch->ComboBox2->Text(), "8");
  H().QueueDialog("FrmPeresch", DialogAnswer::Cancel());
  Run();
  EXPECT_EQ(FrmPeresch->ComboBox1->Text(), "7");
  EXPECT_EQ(FrmPeresch->ComboBox2->Text(), "9");
}

TEST_F(RecalcDialog, BadPeriodsAreRefusedBeforeAnythingIsWritten) {
  Open(2011);
  for (auto [from, to] : {std::pair{"6", "4"}, {"4", "13"}, {"а", "6"}}) {
    H().ClearBoxes();
    // A valid quarter first, so that the distribution is offered; then the months typed.
    H().QueueDialog("FrmPeresch", Totals());
    H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button2"));
    H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button3", {{"ComboBox1.Text", from},
                                                                  {"ComboBox2.Text", to}}));
    H().QueueDialog("FrmPeresch", DialogAnswer::Click("RxSpeedButton1"));
    H().QueueDialog("FrmPeresch", DialogAnswer::Cancel());
    Run();
    // Both the distribution and the year-start command refuse the period.
    ASSERT_EQ(H().Boxes().size(), 2u) << from << ".." << to;
    for (const auto& b : H().Boxes()) {
      EXPECT_EQ(b.text, "Период расчета указан неверно!!");
      EXPECT_EQ(b.caption, "Ошибка");
    }
  }
  EXPECT_DOUBLE_EQ(Paid(0.01, "NLS6"), 300);
}

TEST_F(RecalcDialog, ZeroTotalsOfferPaidEqualToAccrued) {
  Open(2011);
  // Nothing paid in the first quarter: the offer, declined.
  H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button1"));
  H().QueueReply(vcl::IDCANCEL);
  H().QueueDialog("FrmPeresch", DialogAnswer::Cancel());
  Run();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_EQ(H().Boxes()[0].text,
            "Текущие перечисленные суммы равны 0,пропорциональный пересчет невозможен!Рекомендуем "
            "установить перечисленные суммы равные расчетным и произвести пересчет еще раз!");
  EXPECT_FALSE(FrmPeresch->Button2->Enabled());

  // Accepted, and confirmed: the second quarter of the year gets paid = accrued.
  H().ClearBoxes();
  H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button1", {{"RadioGroup2.ItemIndex", "3"}}));
  H().QueueReply(vcl::IDOK);
  H().QueueReply(vcl::IDOK);
  H().QueueDialog("FrmPeresch", DialogAnswer::Cancel());
  Run();
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_EQ(H().Boxes()[1].text, "Вы действительно хотите установить новые значения перечисленных сумм?");
  // Accrued to December: 3000.00 insurance in the second quarter; paid 900.00 and 300.00.
  EXPECT_DOUBLE_EQ(Paid(0.01, "NLS12"), 3000 - 900);
  EXPECT_DOUBLE_EQ(Paid(0.02, "NLS12"), 3000 - 300);
  EXPECT_DOUBLE_EQ(Paid(0.03, "NLS12"), 0);  // not selected
  EXPECT_DOUBLE_EQ(FrmPeresch->RxCalcEdit1->Value(), 2100 + 2700);
  EXPECT_TRUE(FrmPeresch->Button2->Enabled());
}

TEST_F(RecalcDialog, CoefficientsFromTheTotals) {
  Open(2011);
  H().QueueDialog("FrmPeresch", Totals());
  H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button2", {{"RxCalcEdit3.Value", "1500"},
                                                                {"RxCalcEdit4.Value", "200"}}));
  H().QueueDialog("FrmPeresch", DialogAnswer::Cancel());
  Run();
  EXPECT_DOUBLE_EQ(FrmPeresch->RxCalcEdit1->Value(), 1200);
  EXPECT_DOUBLE_EQ(FrmPeresch->RxCalcEdit2->Value(), 600);
  EXPECT_DOUBLE_EQ(FrmPeresch->RxCalcEdit5->Value(), 1.25);
  EXPECT_DOUBLE_EQ(FrmPeresch->RxCalcEdit6->Value(), 0.3333);  // four decimals
  EXPECT_TRUE(FrmPeresch->Button3->Enabled());
}

TEST_F(RecalcDialog, ACurrentTotalOfZeroKeepsItsCoefficient) {
  Open(2011);
  // No funded payments: only the insurance coefficient is computed.
  auto& t = *ledgers::PaidTablesOfYear(2011).ledger;
  for (t.First(); !t.Eof(); t.Next()) {
    t.Edit();
    for (int m = 4; m <= 6; ++m) t.FieldByName("NLN" + std::to_string(m)).SetAsFloat(0);
    t.Post();
  }
  H().QueueDialog("FrmPeresch", Totals());
  H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button2", {{"RxCalcEdit3.Value", "600"},
                                                                {"RxCalcEdit4.Value", "100"}}));
  H().QueueDialog("FrmPeresch", DialogAnswer::Cancel());
  Run();
  EXPECT_DOUBLE_EQ(FrmPeresch->RxCalcEdit5->Value(), 0.5);
  EXPECT_DOUBLE_EQ(FrmPeresch->RxCalcEdit6->Value(), 0);
}

TEST_F(RecalcDialog, DistributionWritesClosesAndShowsTheCheck) {
  Open(2011);
  H().QueueDialog("FrmPeresch", Totals());
  H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button2", {{"RxCalcEdit3.Value", "1500"},
                                                                {"RxCalcEdit4.Value", "600"}}));
  H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button3", {{"CheckBox3.Checked", "False"}}));
  H().QueueReply(vcl::IDOK);
  Run();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Вы действительно хотите установить новые значения перечисленных сумм в ЛС?");
  for (int m = 4; m <= 6; ++m) {
    EXPECT_DOUBLE_EQ(Paid(0.01, "NLS" + std::to_string(m)), 375);
    EXPECT_DOUBLE_EQ(Paid(0.02, "NLS" + std::to_string(m)), 125);
    EXPECT_DOUBLE_EQ(Paid(0.03, "NLS" + std::to_string(m)), 1000);
  }
  EXPECT_FALSE(FrmPeresch->Visible());
  ASSERT_EQ(report::PreviewLog().size(), 1u);
  EXPECT_EQ(report::PreviewLog()[0].templateName, "prv_prch.frf");
}

TEST_F(RecalcDialog, CancelAtTheConfirmationKeepsTheDialogOpenAndWritesNothing) {
  Open(2011);
  H().QueueDialog("FrmPeresch", Totals());
  H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button2", {{"RxCalcEdit3.Value", "600"}}));
  H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button3"));
  H().QueueReply(vcl::IDCANCEL);
  H().QueueDialog("FrmPeresch", DialogAnswer::Cancel());
  Run();
  EXPECT_DOUBLE_EQ(Paid(0.01, "NLS4"), 300);
  EXPECT_TRUE(report::PreviewLog().empty());
}

TEST_F(RecalcDialog, MonthlyCommandClosesAndShowsTheCheck) {
  Open(2011);
  H().QueueDialog("FrmPeresch", DialogAnswer::Click("RxSpeedButton2", {{"RadioGroup2.ItemIndex", "1"}}));
  H().QueueReply(vcl::IDOK);
  Run();
  EXPECT_DOUBLE_EQ(Paid(0.01, "NLS5"), 1000);
  EXPECT_DOUBLE_EQ(Paid(0.02, "NLN6"), 500);
  EXPECT_DOUBLE_EQ(Paid(0.03, "NLS5"), 1000);  // not selected: as it was
  ASSERT_EQ(report::PreviewLog().size(), 1u);
}

TEST_F(RecalcDialog, ClosingReturnsTheGridToTheAccountOfTheStart) {
  Open(2011);
  dbf::Table& a = *Spisok_ls->AdsSpsLs;
  ASSERT_TRUE(a.Locate("IDENT", {dbf::Value(0.02)}));
  H().QueueDialog("FrmPeresch", Totals());
  H().QueueDialog("FrmPeresch", DialogAnswer::Cancel());
  Run();
  EXPECT_DOUBLE_EQ(a.FieldByName("IDENT").AsFloat(), 0.02);
}

TEST_F(RecalcDialog, In2013CoefficientsOfOneOnlyShowTheCheck) {
  Open(2013);
  EXPECT_EQ(Period->ReportYear, 2013);
  H().QueueDialog("FrmPeresch", Totals());
  H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button2", {{"RxCalcEdit3.Value", "1200"},
                                                                {"RxCalcEdit4.Value", "600"}}));
  H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button3"));
  Run();
  EXPECT_FALSE(FrmPeresch->RxSpeedButton2->Visible());
  EXPECT_TRUE(H().Boxes().empty());
  EXPECT_EQ(report::PreviewLog().size(), 1u);
  EXPECT_DOUBLE_EQ(Paid(0.01, "NLS6"), 300);

  // A coefficient above 1 is questioned first; Cancel closes without the check.
  report::ClearPreviewLog();
  H().QueueDialog("FrmPeresch", Totals());
  H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button2", {{"RxCalcEdit3.Value", "1440"},
                                                                {"RxCalcEdit4.Value", "600"}}));
  H().QueueDialog("FrmPeresch", DialogAnswer::Click("Button3"));
  H().QueueReply(vcl::IDCANCEL);
  Run();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text,
            "Кэффициент пересчета обычно не должен быть больше 1!Вы уверены что хотите установить "
            "новые значения перечисленных сумм в ЛС?");
  EXPECT_TRUE(report::PreviewLog().empty());
  EXPECT_FALSE(FrmPeresch->Visible());
}

}  // namespace
