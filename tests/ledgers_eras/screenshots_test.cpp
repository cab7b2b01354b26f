// The editors of the ledgers from 2011, the corrections and the budget records drawn by the
// Qt backend (offscreen), so their layout can be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ledgers/FormAddBudg.h"
#include "ledgers/FormKorr.h"
#include "ledgers/FormKorrSum.h"
#include "ledgers/FormSpsBudg.h"
#include "ledgers/FormSumBud.h"
#include "ledgers/Pens2011.h"
#include "ledgers/Pens2013.h"
#include "ledgers/Pens2014.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_backend.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;

class EraScreenshots : public testsupport::ProgramFixture {
 protected:
  fs::path Out() {
    auto out = fs::path(TX_BINARY_DIR) / "test-artifacts" / "ledgers_eras";
    fs::create_directories(out);
    return out;
  }
  void InstallQt() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char arg0[] = "test_ledgers_eras";
    static char* argv[] = {arg0, nullptr};
    vcl::qt::InstallQtBackend(argc, argv);
  }
  void Shoot(vcl::Form& f, const std::string& name) {
    auto png = Out() / (name + ".png");
    vcl::qt::SaveScreenshot(f, png);
    EXPECT_GT(fs::file_size(png), 1000u) << png;
  }
  void TearDown() override {
    vcl::App().DestroyForms();
    vcl::App().UseHeadless();
    ProgramFixture::TearDown();
  }
};

TEST_F(EraScreenshots, From2017) {
  WriteTable(YearFolder(2021), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  StartYear(2021);
  Pens2017->CalcTotals2017();
  FormKorr->ApplyYear(2021);
  FormKorrSum->ApplyYear(2016);
  FormAddBudg->FormShow();
  InstallQt();
  Shoot(*Pens2017, "Pens2017");
  Pens2017->PageControl1->SetActivePage(Pens2017->TabSheet3);
  Shoot(*Pens2017, "Pens2017_work1");
  Pens2017->PageControl1->SetActivePage(Pens2017->TabSheet4);
  Shoot(*Pens2017, "Pens2017_corrections");
  Shoot(*Pens2020, "Pens2020");
  Shoot(*FormKorr, "FormKorr");
  Shoot(*FormKorrSum, "FormKorrSum");
  Shoot(*FormSpsBudg, "FormSpsBudg");
  Shoot(*FormAddBudg, "FormAddBudg");
  Shoot(*FormSumBud, "FormSumBud");
}

TEST_F(EraScreenshots, EarlierEras) {
  WriteTable(YearFolder(2015), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  StartYear(2015);
  InstallQt();
  Shoot(*Pens2014, "Pens2014");
  Pens2014->PageControl1->SetActivePage(Pens2014->TabSheet2);
  Shoot(*Pens2014, "Pens2014_work2");
  vcl::App().DestroyForms();
  vcl::App().UseHeadless();

  fs::current_path(Dir());
  WriteTable(YearFolder(2013), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  StartYear(2013);
  FormKorr->ApplyYear(2013);
  InstallQt();
  Shoot(*Pens2013, "Pens2013");
  Pens2013->PageControl1->SetActivePage(Pens2013->TabSheet1);
  Shoot(*Pens2013, "Pens2013_labour");
  Shoot(*FormKorr, "FormKorr2013");
  vcl::App().DestroyForms();
  vcl::App().UseHeadless();

  fs::current_path(Dir());
  WriteTable(YearFolder(2011), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  StartYear(2011);
  InstallQt();
  Shoot(*Pens2011, "Pens2011");
}

}  // namespace
