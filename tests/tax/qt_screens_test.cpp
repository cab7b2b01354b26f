// Pictures of the income-tax window, the territory split and the headcount window drawn by
// the Qt backend, for a reader to look at: build/test-artifacts/screenshots/tax/.
#include <QApplication>
#include <QKeyEvent>
#include <QTableView>

#include "platform/vcl/qt/qt_backend.h"
#include "platform/text/strings.h"
#include "platform/vcl/qt/qt_internal.h"
#include "records/FormSprav.h"
#include "tax/FormChsl.h"
#include "tax/FormOkat.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
namespace fs = std::filesystem;

class QtScreens : public TaxFixture {};

TEST_F(QtScreens, IncomeTaxWindows) {
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Account("ИВАНОВ", "      7", 0.01,
                      {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}, {"REZ", true},
                       {"PD_NAL1", 3198.0}, {"VZ_NAL1", 3198.0}})});
  WriteTable(YearFolder(2024), "NAL_SUM.DBF",
             {Income(0.01, 0, 1, "2000", 10000), Income(0.01, 0, 2, "2000", 10000),
              Income(0.01, 0, 3, "2760", 10000, 4000, "503")});
  WriteTable(YearFolder(2024), "SPS_VCH.DBF", {Deduction(0.01, "126", 1400)});
  StartYear(2024);
  GoTo(0.01);

  static int argc = 1;
  static char name[] = "tolmarix";
  static char* argv[] = {name, nullptr};
  vcl::qt::InstallQtBackend(argc, argv);
  auto folder = fs::path(TX_BINARY_DIR) / "test-artifacts" / "screenshots" / "tax";
  fs::create_directories(folder);

  FormNal->FormShow();
  vcl::qt::SaveScreenshot(*FormNal, folder / "income-tax-window.png");
  FormOkat->FormShow();
  vcl::qt::SaveScreenshot(*FormOkat, folder / "okato.png");
  FormChsl->RxCalcEdit1->SetValue(12);
  vcl::qt::SaveScreenshot(*FormChsl, folder / "headcount.png");
  EXPECT_TRUE(fs::exists(folder / "income-tax-window.png"));
  EXPECT_TRUE(fs::exists(folder / "headcount.png"));
}

// F3 pressed in the real window's income grid, on the code column, opens the picker over
// the year's income codes: its table view shows the whole list, and the code chosen there
// goes into the row.
TEST_F(QtScreens, F3InTheIncomeGridShowsTheYearsIncomeCodes) {
  UseShippedSpr();
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Account("ИВАНОВ", "      7", 0.01, {{"REZ", true}, {"PD_NAL1", 1300.0}, {"VZ_NAL1", 1300.0}})});
  WriteTable(YearFolder(2024), "NAL_SUM.DBF", {Income(0.01, 0, 1, "", 10000)});
  StartYear(2024);
  GoTo(0.01);
  static int argc = 1;
  static char name[] = "tolmarix";
  static char* argv[] = {name, nullptr};
  vcl::qt::InstallQtBackend(argc, argv);

  FormNal->Show();
  auto* grid = qobject_cast<QTableView*>(vcl::qt::WidgetOf(*FormNal->GridDoh));
  ASSERT_NE(grid, nullptr);
  FormNal->GridDoh->SetSelectedIndex(1);  // "Код дохода(F3)"
  int rows = -1;
  QString shownCode;
  FormSprav->OnShow = [&] {
    auto* view = qobject_cast<QTableView*>(vcl::qt::WidgetOf(*FormSprav->DBGridEh1));
    if (!view) return;
    rows = view->model()->rowCount();
    FormSprav->NalSprav->Locate("TIP", {std::string("2013")});
    shownCode = view->model()->data(view->model()->index(view->currentIndex().row(), 1)).toString().trimmed();
    FormSprav->SetModalResult(vcl::mrOk);  // the user takes the row shown
  };
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
  QApplication::sendEvent(grid, &press);
  FormSprav->OnShow = nullptr;
  EXPECT_GE(rows, 80);
  EXPECT_EQ(shownCode, "2013");
  EXPECT_EQ(tx::Trim(FormNal->DoxTable->FieldByName("DOXOD").AsString()), "2013");
  FormNal->DoxTable->Cancel();
  FormNal->Hide();
}

}  // namespace
