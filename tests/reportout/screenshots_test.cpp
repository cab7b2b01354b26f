// Pictures of every dialog of the report output as the Qt backend draws them, saved under
// the build folder's test-artifacts/reportout/.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "platform/vcl/qt/qt_backend.h"
#include "reportout/FormExpXML.h"
#include "reportout/FormFnd.h"
#include "reportout/FormIns.h"
#include "reportout/FormKorPer.h"
#include "reportout/FormKorrLs.h"
#include "reportout/FormOldOtch.h"
#include "reportout/FormSpkKorr.h"
#include "reportout/FormSpkMonth.h"
#include "reportout/FormSpkMonth1.h"
#include "reportout/FormSpkPens.h"
#include "reportout/FormSpkRsv.h"
#include "reportout/FormSpkStag.h"
#include "reportout/FormSpkStr.h"
#include "reportout/PerOtch.h"
#include "reportout/PerOtchDataPchk.h"
#include "reportout/PerOtchPens2014.h"
#include "reportout/PeriodOtchNdfl.h"
#include "reportout_fixture.h"

namespace {

using reportout_test::ReportoutFixture;
namespace fs = std::filesystem;

// Works through forms set up by direct calls instead of modal showings, then saves each one as a
// PNG and reads it back to check its size.
TEST_F(ReportoutFixture, EveryDialogIsPhotographed) {
  // The last argument only fills EXPORT in the enterprise card; it is not the pictures' folder.
  OpenWithAccounts(2023, true, (Dir() / "out").string());
  // Static because Qt requires the argc and argv given to its application object to stay valid as
  // long as that object lives.
  static int argc = 1;
  static char arg0[] = "test_reportout";
  static char* argv[] = {arg0, nullptr};
  vcl::qt::InstallQtBackend(argc, argv);

  // The dialogs as their showing sets them up.
  PerOtch->ApplyLayout(0);
  PerOtchPens2014->FormShow();
  PeriodOtchNdfl->FormShow();
  PerOtchDataPchk->FormShow();
  FormSpkRsv->FormShow();
  FormSpkStr->FormShow();
  // Set before FormShow, so the mode is already in place when that runs.
  FormSpkMonth->MonthDialogMode = 1;
  FormSpkMonth->FormShow();
  FormSpkMonth1->FormShow();
  FormSpkStag->FormShow();
  FormSpkKorr->FormShow();
  FormKorPer->FormShow();
  FormKorrLs->FormShow();
  FormOldOtch->SentReportKind = 1;
  FormOldOtch->ScanSentReports();
  // fnd and imp own their forms until the test ends, so both must stay in scope while the loop
  // below draws.
  auto fnd = vcl::MakeForm<TFormFnd>();
  fnd->FormShow();
  auto imp = vcl::MakeForm<TFormExpXML>();

  fs::path out = Artifacts("dialogs");
  // Clears pictures of an earlier run, so a renamed or dropped dialog leaves no stale file; a
  // folder that does not exist yet is no error.
  fs::remove_all(out);
  fs::create_directories(out);
  std::vector<vcl::Form*> forms = {PerOtch,       PerOtchPens2014, PeriodOtchNdfl, PerOtchDataPchk,
                                   FormSpkRsv,    FormSpkPens,     FormSpkStr,     FormExpXML,
                                   FormSpkMonth,  FormSpkMonth1,   FormSpkStag,    FormSpkKorr,
                                   FormKorPer,    FormKorrLs,      FormFnd,        FormIns,
                                   FormOldOtch};
  for (vcl::Form* f : forms) {
    // Stops the test here, since the next line dereferences the pointer.
    ASSERT_NE(f, nullptr);
    fs::path png = out / (f->Name() + ".png");
    vcl::qt::SaveScreenshot(*f, png);
    // A missing or unreadable file gives a null image of width 0, so a failed save shows up in the
    // checks below, which still let the remaining forms be drawn.
    QImage img(QString::fromStdString(png.string()));
    EXPECT_GT(img.width(), 100) << f->Name();
    EXPECT_GT(img.height(), 50) << f->Name();
  }
}

}  // namespace
