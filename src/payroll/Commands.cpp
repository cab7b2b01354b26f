// The main window's commands of the payroll import: the menu items of "Массовая работа " /
// the import submenu and the "Принять" buttons of the payroll banners.
#include "core/account_list.h"
#include "core/program_state.h"
#include "payroll/ExportFields.h"
#include "payroll/ImportSteps.h"
#include "payroll/PensionFundCommon.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"

namespace payroll {

namespace {

// Reads YEAR and KVRT of the first row of the open export; 0 for a field it lacks.
void ReadPeriod(dbf::Table& imp, int& year, int& quarter) {
  imp.First();
  dbf::Field* y = imp.FindField("YEAR");
  dbf::Field* q = imp.FindField("KVRT");
  year = y ? y->AsInteger() : 0;
  quarter = q ? q->AsInteger() : 0;
}

// The period list's item of an export period: the half-year in 2010, else the quarter.
int PeriodItem(int year, int quarter) {
  if (year == 2010) return quarter >= 1 && quarter <= 2 ? quarter - 1 : -1;
  return quarter >= 1 && quarter <= 4 ? quarter + 2 : -1;
}

}  // namespace

bool AcceptPensionFundExport() {
  if (!Spisok_ls || !PerOtch) return false;
  dbf::Table& imp = *Spisok_ls->ImpTable;
  const std::filesystem::path folder = ImportFolder();
  PointImport(imp, folder, "pf.dbf");
  if (folder.empty() || !os::FolderExists(folder)) {
    vcl::MessageBox(BadFolderText(ImportFolderText()), kWarning, vcl::MB_OK);
    return false;
  }
  if (!os::FileExists(os::ResolveName(folder, "pf.dbf"))) {
    vcl::MessageBox(kNoExportFile, kWarning, vcl::MB_OK);
    Spisok_ls->Panel1->SetVisible(false);
    Spisok_ls->Button3->SetVisible(false);
    return false;
  }
  if (!OpenExport(imp)) return false;
  const int reportYear = core::State().ReportYear;
  // Without its year (the payroll program's versions before 4.4) or its quarter (the exports
  // from 2010 on carry them) the export cannot be placed: refused and kept.
  if (reportYear >= 2010) {
    if (!imp.FindField("YEAR")) {
      imp.Close();
      vcl::MessageBox(NoYearText(reportYear), kMessage, vcl::MB_OK);
      return false;
    }
    ExportReads period;
    period.file = "pf.dbf";
    period.fields = {"YEAR", "KVRT"};
    if (const std::string fault = ExportFieldFault(Columns(imp), period, reportYear); !fault.empty()) {
      imp.Close();
      vcl::MessageBox(DamagedExportMessage("pf.dbf", fault), kWarning, vcl::MB_OK);
      return false;
    }
  }
  int year = 0, quarter = 0;
  ReadPeriod(imp, year, quarter);
  if (year == reportYear) {
    // An export of this year is taken with its own quarter: a damaged one (of a version the
    // import takes) is refused before the user is asked to take it, and kept.
    if (PensionFundVersionTaken(year, Columns(imp).Count()) && RefusedAsDamaged(imp, "pf.dbf", year)) return false;
    Spisok_ls->Label2->SetCaption(
        tx::Format(year <= 2016 ? "Подготовлены данные для индивидуальных форм ПФ за %i квартал!"
                                : "Подготовлены данные для раздела 3 Персонифицированный учет %i квартал!",
                   quarter));
    const std::string question =
        tx::Format(year <= 2016 ? "Принять данные для индивидуальных форм ПФ за %i квартал!"
                                : "Принять данные для Персонифицированный учет РСВ за %i квартал!",
                   quarter);
    if (vcl::MessageBox(question, kConfirm, vcl::MB_OKCANCEL) == vcl::IDCANCEL) {
      imp.Close();
      return false;
    }
  }
  PerOtch->RadioGroup2->SetItemIndex(1);
  PerOtch->ListBox1->SetItemIndex(quarter + 2);
  imp.Close();
  if (year == reportYear && year < 2013) {
    // The exports of the years before the quarterly ledgers go to the importer of their
    // own era (the ledgers of 2013 on do not exist in such a year).
    PerOtch->ListBox1->SetItemIndex(PeriodItem(year, quarter));
    if (year >= 2010)
      ImportPensionFundData2010(6);
    else
      ImportPensionFundDataBefore2010(6);
  } else if (year <= 2016) {
    ImportPensionFundData2013(6);
  } else {
    ImportPensionFundData2017(6);
  }
  Spisok_ls->Panel1->SetVisible(false);
  Spisok_ls->Button3->SetVisible(false);
  return true;
}

}  // namespace payroll
