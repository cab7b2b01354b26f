// Pictures of the income-tax window, the territory split and the headcount window drawn by
// the Qt backend, for a reader to look at: build/test-artifacts/screenshots/tax/.
#include "platform/vcl/qt/qt_backend.h"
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

}  // namespace
