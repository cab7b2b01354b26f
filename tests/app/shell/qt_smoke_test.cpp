// Every window of the program can be built by the Qt backend; screenshots of them all are
// saved for a reader to look at (build/test-artifacts/screenshots/).
#include <gtest/gtest.h>

#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_backend.h"
#include "support_app/program_fixture.h"
#include "qt_driver.h"

namespace {

using testsupport::ProgramFixture;

class QtWindows : public ProgramFixture {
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

TEST_F(QtWindows, StartWindowAndEveryWindowOfAYear) {
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}, {"PRIZ", true}}),
              Account("ПЕТРОВА", "      2", 0.02, {{"IMA", std::string("АННА")}}),
              Account("СИДОРОВ", "      3", 0.03, {{"IMA", std::string("ПЁТР")}})});
  // Under Qt, Run() would enter the message loop: show the start window by hand.
  CreateStartForms();
  Period->Show();
  auto folder = std::filesystem::path(TX_BINARY_DIR) / "test-artifacts" / "screenshots";
  std::filesystem::create_directories(folder);
  vcl::qt::SaveScreenshot(*Period, folder / "start-window.png");
  OpenYear(2024);
  ASSERT_NE(Spisok_ls, nullptr);
  vcl::qt::SaveScreenshot(*Spisok_ls, folder / "main-window.png");
  auto failures = vcl::qt::ScreenshotAllForms(folder / "all");
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_TRUE(std::filesystem::exists(folder / "main-window.png"));
}

}  // namespace
