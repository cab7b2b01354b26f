// Pictures of the changed-data dialog of the certificate exchange, drawn by the Qt backend,
// for a reader to look at: build/test-artifacts/screenshots/packets/.
#include "packets/Chang_date.h"
#include "packets_fixture.h"
#include "platform/vcl/qt/qt_backend.h"

namespace {

using namespace packetstest;

class QtScreens : public PacketsFixture {};

TEST_F(QtScreens, ChangedDataDialogPages) {
  Open(2008, {Person("АНДРЕЕВА", 1, {{"TYPE_DOC", std::string("21")}, {"SERIA", std::string("45 06")},
                                     {"NOMER", std::string("123456")}})});
  static int argc = 1;
  static char name[] = "tolmarix";
  static char* argv[] = {name, nullptr};
  vcl::qt::InstallQtBackend(argc, argv);
  auto folder = fs::path(TX_BINARY_DIR) / "test-artifacts" / "screenshots" / "packets";
  fs::create_directories(folder);
  auto dialog = vcl::MakeForm<TChang_date>();
  dialog->FormActivate();
  EXPECT_EQ(dialog->Caption(), "Изменившиеся данные: АНДРЕЕВА ИВАН ИВАНОВИЧ");
  for (int page = 0; page < 3; ++page) {
    dialog->PageControl1->SetActivePageIndex(page);
    auto png = folder / ("changed-data-" + std::to_string(page) + ".png");
    vcl::qt::SaveScreenshot(*dialog, png);
    EXPECT_TRUE(fs::exists(png)) << png;
  }
}

}  // namespace
