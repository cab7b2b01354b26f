// Pictures of the changed-data dialog of the certificate exchange and of the packet register,
// drawn by the Qt backend, for a reader to look at: build/test-artifacts/screenshots/packets/.
#include "packets/Chang_date.h"
#include "packets/FormSpsPchk.h"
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

TEST_F(QtScreens, PacketRegisterWithAMarkedPack) {
  Open(2012, {Person("АНДРЕЕВА", 1)});
  dbf::Table& reg = *FormSpsPchk->TableSpsPchk;
  for (int pack : {3, 4}) {
    reg.Append();
    reg.FieldByName("PCHK").SetAsInteger(pack);
    reg.FieldByName("YEAR").SetAsInteger(2012);
    reg.FieldByName("KVART").SetAsInteger(6);
    reg.FieldByName("TYPE").SetAsString("НР");
    reg.FieldByName("TP_FORM").SetAsString("ИСХД");
    reg.FieldByName("STR").SetAsFloat(1234.5 * pack);
    reg.FieldByName("CNT").SetAsInteger(pack);
    reg.FieldByName("DATA_CR").SetAsDate(D(2012, 7, 10));
    reg.FieldByName("IMA").SetAsString(tx::Format("PFR-700-Y-2012-ORG-087-001-012345-DCK-%5.5i-DPT-000000-DCK-00000.XML", pack));
    reg.FieldByName("PRZ").SetAsBoolean(pack == 3);
    reg.Post();
  }
  static int argc = 1;
  static char name[] = "tolmarix";
  static char* argv[] = {name, nullptr};
  vcl::qt::InstallQtBackend(argc, argv);
  auto folder = fs::path(TX_BINARY_DIR) / "test-artifacts" / "screenshots" / "packets";
  fs::create_directories(folder);
  FormSpsPchk->FormShow();
  auto png = folder / "packet-register.png";
  vcl::qt::SaveScreenshot(*FormSpsPchk, png);
  EXPECT_TRUE(fs::exists(png)) << png;
}

}  // namespace
