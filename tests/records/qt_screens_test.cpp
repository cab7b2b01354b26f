// Pictures of the personnel card (every page) and of the service windows, drawn by the Qt
// backend, for a reader to look at: build/test-artifacts/screenshots/records/.
#include <gtest/gtest.h>

#include "platform/vcl/qt/qt_backend.h"
#include "records/FrmStg.h"
#include "records/KadrPn.h"
#include "records/LgotStg.h"
#include "records/Otdel.h"
#include "records_fixture.h"

namespace {

namespace fs = std::filesystem;
using recordstest::RecordsFixture;

class QtScreens : public RecordsFixture {};

TEST_F(QtScreens, PersonnelCardPagesAndServiceWindows) {
  UseShippedSpr();
  WriteTable(Dir() / "spr", "OTDEL.DBF", {{{"NOMER", std::string("12")}, {"NAME", std::string("Бухгалтерия")}}});
  WriteTable(YearFolder(2013), "sps_ls.dbf",
             {Account("ИВАНОВ", "     12", 0.01,
                      {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ПЕТРОВИЧ")}, {"OTDEL", std::string("12")},
                       {"STR_NOM", std::string("123-456-789 64")}, {"SEX", true},
                       {"DAT_BORN", *tx::Date::FromYmd(1970, 5, 17)}, {"TYPE_DOC", std::string("21")},
                       {"SERIA", std::string("45 10")}, {"NOMER", std::string("123456")},
                       {"ADR_REG", std::string("643,МОСКВА Г,,,,ТВЕРСКАЯ УЛ,7,2,15")}, {"IND_REG", 125009.0},
                       {"KD_REG", std::string("77")}, {"GRAGD", 643.0}, {"REZ", true}, {"TP_NDFL", 1.0},
                       {"KAT_PAY", std::string("НР")}, {"TYPE_FORM", std::string("ИСХД")},
                       {"OKATO", std::string("1")}, {"COUNT_STG", 2.0}})});
  WriteTable(YearFolder(2013), "pdr2015.dbf",
             {{{"NM_PDR", 1.0}, {"OKATO", std::string("45286575")}, {"KPP", std::string("771001001")},
               {"N_NAL", std::string("7710")}, {"PODR", std::string("Основное")}}});
  WriteTable(YearFolder(2013), "SPS_STG.DBF",
             {{{"IDENT", 0.01}, {"POZ", 1.0}, {"DATA_N", *tx::Date::FromYmd(2013, 1, 1)},
               {"DATA_E", *tx::Date::FromYmd(2013, 6, 30)}, {"TERR_USL", std::string("РКС")}, {"RK", 1.5}},
              {{"IDENT", 0.01}, {"POZ", 2.0}, {"DATA_N", *tx::Date::FromYmd(2013, 7, 1)},
               {"DATA_E", *tx::Date::FromYmd(2013, 12, 31)}, {"OS_USL", std::string("27-1")},
               {"POZ_SPS", std::string("1010100а-1753а")}, {"COUNT_LG", 1.0}}});
  WriteTable(YearFolder(2013), "SPS_LGOT.DBF",
             {{{"IDENT", 0.01}, {"IDENT_STG", 2.0}, {"POZ", 1.0}, {"USL_WORK", std::string("27-2")}}});
  StartYear(2013);

  static int argc = 1;
  static char name[] = "tolmarix";
  static char* argv[] = {name, nullptr};
  vcl::qt::InstallQtBackend(argc, argv);
  auto folder = fs::path(TX_BINARY_DIR) / "test-artifacts" / "screenshots" / "records";
  fs::create_directories(folder);

  KadrPn->FormShow();
  for (int page = 0; page < 10; ++page) {
    KadrPn->PageControl1->SetActivePageIndex(page);
    auto png = folder / ("personnel-card-" + std::to_string(page) + ".png");
    vcl::qt::SaveScreenshot(*KadrPn, png);
    EXPECT_TRUE(fs::exists(png)) << png;
  }
  FrmStg->FormShow();
  FrmStg->AdsStag->Last();
  vcl::qt::SaveScreenshot(*FrmStg, folder / "service-periods.png");
  LgotStg->FormShow();
  vcl::qt::SaveScreenshot(*LgotStg, folder / "preferential-items.png");
  Otdel->Gridotdels->Show();
  Otdel->FormShow();
  vcl::qt::SaveScreenshot(*Otdel, folder / "departments.png");
  Otdel->Gridotdels->Hide();
  EXPECT_TRUE(fs::exists(folder / "service-periods.png"));
  EXPECT_TRUE(fs::exists(folder / "preferential-items.png"));
}

}  // namespace
