// Pictures of the service editors from 2023, the mass-setting dialog, the complex-service
// settings and the merge dialog, drawn by the Qt backend, for a reader to look at:
// build/test-artifacts/screenshots/records_service/.
#include <gtest/gtest.h>

#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_backend.h"
#include "records/FormCpStg.h"
#include "records/FormTunStg.h"
#include "records/FormUnLs.h"
#include "records/FrmStg1.h"
#include "records/LgotStg1.h"
#include "service_fixture.h"

namespace {

using namespace servicetest;

class QtScreens : public ServiceFixture {};

TEST_F(QtScreens, ServiceWindowsAndDialogs) {
  UseShippedSpr();
  const std::string snils = "123-456-789 64";
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Account("ИВАНОВ", "     12", 0.01,
                      {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ПЕТРОВИЧ")}, {"STR_NOM", snils},
                       {"COUNT_STG", 2.0}}),
              Account("ИВАНОВ", "    112", 0.02,
                      {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ПЕТРОВИЧ")}, {"STR_NOM", snils}})});
  WriteTable(YearFolder(2024), "SPS_STG.DBF",
             {Period(0.01, 1, D(2024, 1, 1), D(2024, 6, 30), {{"TERR_USL", std::string("РКС")}, {"RK", 1.5}}),
              Period(0.01, 2, D(2024, 7, 1), D(2024, 12, 31),
                     {{"OS_USL", std::string("27-1")}, {"POZ_SPS", std::string("1010100а-1753а")},
                      {"COUNT_LG", 1.0}, {"KD_STV", std::string("3.2")}, {"NM_RB", std::string("14")}})});
  WriteTable(YearFolder(2024), "SPS_LGOT.DBF",
             {{{"IDENT", 0.01}, {"IDENT_STG", 2.0}, {"POZ", 1.0}, {"USL_WORK", std::string("27-2")},
               {"KD_STV", std::string("4")}}});
  StartYear(2024);
  // The merge dialog's list is filled by a cancelled run, before the windows are real.
  H().QueueDialog("FormUnLs", vcl::DialogAnswer::Cancel());
  FormUnLs->MergeDuplicateAccounts(0);

  static int argc = 1;
  static char name[] = "tolmarix";
  static char* argv[] = {name, nullptr};
  vcl::qt::InstallQtBackend(argc, argv);
  auto folder = fs::path(TX_BINARY_DIR) / "test-artifacts" / "screenshots" / "records_service";
  fs::create_directories(folder);

  FrmStg1->FormShow();
  FrmStg->AdsStag->Last();
  vcl::qt::SaveScreenshot(*FrmStg1, folder / "service-periods-2023.png");
  LgotStg1->FormShow();
  vcl::qt::SaveScreenshot(*LgotStg1, folder / "preferential-items-2023.png");
  FormCpStg->FormShow();
  vcl::qt::SaveScreenshot(*FormCpStg, folder / "mass-service-parameters.png");
  FormTunStg->ShowComplexServiceFlags();
  vcl::qt::SaveScreenshot(*FormTunStg, folder / "complex-service-settings.png");
  FormUnLs->FormShow();
  vcl::qt::SaveScreenshot(*FormUnLs, folder / "merge-duplicates.png");
  for (const char* png : {"service-periods-2023.png", "preferential-items-2023.png", "mass-service-parameters.png",
                          "complex-service-settings.png", "merge-duplicates.png"})
    EXPECT_TRUE(fs::exists(folder / png)) << png;
}

}  // namespace
