// Screenshots of the about box and of the main window with a payroll banner and the
// work-mode panel (build/test-artifacts/screenshots/).
#include <gtest/gtest.h>

#include "app/AboutBox.h"
#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_backend.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"
#include "qt_driver.h"

namespace {

using testsupport::ProgramFixture;

class QtShellWindows : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    qtdrive::InstallQt();
  }
  void TearDown() override {
    ProgramFixture::TearDown();
    vcl::App().UseHeadless();
  }
};

TEST_F(QtShellWindows, AboutBoxAndTheWorkPanel) {
  testsupport::WriteFileBytes(Dir() / "Tolmarix.ini", "[Update]\r\nSite=https://example.org/tolmarix\r\n");
  WriteTable(Dir() / "spr", "TUNING.DBF", {{{"IMPORT", (Dir() / "import").string()}, {"NOMER", std::string("123456")}}});
  WriteTable(Dir() / "import", "pf.dbf", {{{"YEAR", 2024.0}, {"KVRT", 2.0}}});
  WriteTable(Dir() / "import", "fr01.dbf", {{{"TN", std::string("      1")}}});
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  vcl::App().SetArgs(std::vector<std::string>{"tolmarix", "", "1", "3", "2024"});
  CreateStartForms();
  Period->Show();
  OpenYear(2024);
  ASSERT_NE(Spisok_ls, nullptr);
  ASSERT_TRUE(Spisok_ls->Panel1->Visible());
  ASSERT_TRUE(Spisok_ls->Panel4->Visible());
  auto folder = std::filesystem::path(TX_BINARY_DIR) / "test-artifacts" / "screenshots";
  std::filesystem::create_directories(folder);
  vcl::qt::SaveScreenshot(*Spisok_ls, folder / "main-window-work-panel.png");
  auto box = vcl::MakeForm<TAboutBox>();
  box->FormShow();
  vcl::qt::SaveScreenshot(*box, folder / "about-box.png");
  EXPECT_TRUE(std::filesystem::exists(folder / "main-window-work-panel.png"));
  EXPECT_TRUE(std::filesystem::exists(folder / "about-box.png"));
}

}  // namespace
