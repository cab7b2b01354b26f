// The sums editors drawn by the Qt backend (offscreen), so their layout can be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ledgers/Pens2010.h"
#include "ledgers/Spisok_sum.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_backend.h"
#include "support_app/program_fixture.h"

namespace {

class EditorScreenshot : public testsupport::ProgramFixture {};

TEST_F(EditorScreenshot, EditorsAreDrawn) {
  WriteTable(YearFolder(2011), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01, {{"PR_SUM2", 100.0}})});
  StartYear(2011);
  Pens2010->ShowQuarterTotals();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char arg0[] = "test_ledgers";
  static char* argv[] = {arg0, nullptr};
  vcl::qt::InstallQtBackend(argc, argv);
  auto out = std::filesystem::path(TX_BINARY_DIR) / "test-artifacts" / "ledgers";
  std::filesystem::create_directories(out);
  for (vcl::Form* f : {static_cast<vcl::Form*>(Pens2010), static_cast<vcl::Form*>(Spisok_sum)}) {
    auto png = out / (f->Name() + ".png");
    vcl::qt::SaveScreenshot(*f, png);
    EXPECT_GT(std::filesystem::file_size(png), 1000u) << png;
  }
  vcl::App().UseHeadless();
}

}  // namespace
