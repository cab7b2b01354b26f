// Pictures of the labour-book windows, the grounds dialog and the windows of the service
// before 2002, drawn by the Qt backend, for a reader to look at:
// build/test-artifacts/screenshots/records_book/.
#include <gtest/gtest.h>

#include "book_fixture.h"
#include "platform/text/codepage.h"
#include "platform/vcl/qt/qt_backend.h"
#include "records/FormAddTrd.h"
#include "records/FormOdv.h"
#include "records/FormTrKng.h"
#include "records/ItogStag.h"
#include "records/OrgForm.h"
#include "records/Otdel.h"

namespace {

namespace fs = std::filesystem;
using booktest::D;

class QtBookScreens : public booktest::BookFixture {};

TEST_F(QtBookScreens, LabourBookGroundsAndServiceBefore2002) {
  WriteTable(Dir() / "spr", "OTDEL.DBF", {{{"NOMER", std::string("12")}, {"NAME", std::string("Бухгалтерия")}}});
  WriteTable(YearFolder(2022), "sps_ls.dbf",
             {Account("ИВАНОВ", "     12", 0.01,
                      {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ПЕТРОВИЧ")}, {"OTDEL", std::string("12")},
                       {"DOLG", std::string("БУХГАЛТЕР")}, {"DATE_POST", D(2019, 4, 1)}, {"YEAR", 11.0},
                       {"MONTH", 9.0}, {"DAY", 15.0}})});
  WriteBook("12.stg",
            {{{"VID", 1.0}, {"DN", D(2019, 4, 1)}, {"DOLG", std::string("БУХГАЛТЕР")}, {"PODR", std::string("12")},
              {"DOKUM", std::string("Приказ")}, {"DATA_D", D(2019, 3, 29)}, {"N_DOC", std::string("17-к")}},
             {{"VID", 5.0}, {"DN", D(2022, 6, 30)}, {"DOLG", std::string("БУХГАЛТЕР")}, {"STAT", std::string("77")},
              {"PUNKT", std::string("3")}, {"UVOL", std::string("по собственному желанию")}, {"PR", true},
              {"DOKUM", std::string("Приказ")}, {"DATA_D", D(2022, 6, 30)}, {"N_DOC", std::string("40-к")}}},
            {D(2020, 6, 15), 1, 0});
  fs::path old = YearFolder(2022) / "OLD";
  WriteTable(old, "old_org.dbf",
             {{{"IDENT", 0.01}, {"POZ", 1.0}, {"NAME", std::string("Завод имени Ленина")},
               {"VD_WORK", std::string("РАБОТА")}, {"CN_STG", 1.0}}});
  WriteTable(old, "old_stg.dbf",
             {{{"IDENT", 0.01}, {"IDENT_PDR", 1.0}, {"POZ", 1.0}, {"DATA_N", D(1990, 3, 1)}, {"DATA_E", D(2001, 12, 31)},
               {"TERR_USL", std::string("РКС")}, {"RK", 1.5}, {"OS_USL", std::string("27-1")}}});
  StartYear(2022);
  testsupport::WriteFileBytes(YearFolder(2022) / "sps_odv.amb",
                              tx::ToCp1251("1;Цех 1;Слесарь;2.50        ;3;Ремонт оборудования;Табель\r\n"));
  testsupport::WriteFileBytes(YearFolder(2022) / "sps_odv1.amb", tx::ToCp1251("1;27-1;1010100а-1753а;3.1\r\n"));

  static int argc = 1;
  static char name[] = "tolmarix";
  static char* argv[] = {name, nullptr};
  vcl::qt::InstallQtBackend(argc, argv);
  auto folder = fs::path(TX_BINARY_DIR) / "test-artifacts" / "screenshots" / "records_book";
  fs::create_directories(folder);

  FormTrKng->FormShow();
  vcl::qt::SaveScreenshot(*FormTrKng, folder / "labour-book.png");
  FormTrKng->TrdKng->Last();
  FormAddTrd->DBLookupComboBox1->SetListSource(Otdel->OtdSource1);
  FormAddTrd->FormShow();
  FormAddTrd->ComboBox1->SetItemIndex(4);
  FormAddTrd->ApplyEventKindDefaults();
  FormAddTrd->Edit9->SetText("77");
  FormAddTrd->Edit10->SetText("3");
  vcl::qt::SaveScreenshot(*FormAddTrd, folder / "labour-event.png");
  FormOdv->FormShow();
  vcl::qt::SaveScreenshot(*FormOdv, folder / "grounds.png");

  OrgForm->EnterOldServiceMode(0);
  OrgForm->FormShow();
  vcl::qt::SaveScreenshot(*OrgForm, folder / "employers-before-2002.png");
  OrgForm->ComputeOldServiceTotals();
  ItogStag->FormShow();
  vcl::qt::SaveScreenshot(*ItogStag, folder / "service-totals.png");
  OrgForm->LeaveOldServiceMode();

  for (const char* png : {"labour-book.png", "labour-event.png", "grounds.png", "employers-before-2002.png",
                          "service-totals.png"})
    EXPECT_TRUE(fs::exists(folder / png)) << png;
}

}  // namespace
