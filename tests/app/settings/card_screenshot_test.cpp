// The card drawn by the Qt backend (offscreen), so its tabs can be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/FrmPrd.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_backend.h"
#include "support_app/program_fixture.h"

namespace {

class CardScreenshot : public testsupport::ProgramFixture {};

TEST_F(CardScreenshot, EveryTabIsDrawn) {
  StartYear(2025);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char arg0[] = "test_app_settings";
  static char* argv[] = {arg0, nullptr};
  vcl::qt::InstallQtBackend(argc, argv);
  auto out = std::filesystem::path(TX_BINARY_DIR) / "test-artifacts" / "card";
  std::filesystem::create_directories(out);
  for (int page = 0; page < FrmPrd->PageControl1->PageCount(); ++page) {
    FrmPrd->PageControl1->SetActivePageIndex(page);
    auto png = out / ("FrmPrd-" + std::to_string(page) + ".png");
    vcl::qt::SaveScreenshot(*FrmPrd, png);
    ASSERT_TRUE(std::filesystem::exists(png));
    EXPECT_GT(std::filesystem::file_size(png), 1000u) << png;
  }
  vcl::App().UseHeadless();
}

}  // namespace
