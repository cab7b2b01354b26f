// The main window's commands of the payroll import (src/payroll): each asks what it
// needs and runs the subsystem's work.
#include "app/Spisok_ls.h"

#include "core/program_state.h"
#include "core/utils.h"
#include "payroll/ImportSteps.h"
#include "payroll/PersonWalk.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"

// --- payroll import ----------------------------------------------------------------------
void TSpisok_ls::N19Click() {
  const int year = core::State().ReportYear;
  if (year >= 2014) {
    payroll::AcceptPensionFundExport();
    return;
  }
  if (!PerOtch) return;
  const int importMode = PerOtch->ShowInMode(year < 2010 ? 2 : 5);
  if (importMode == vcl::mrCancel) return;
  vcl::App().ProcessMessages();
  if (!payroll::CheckImportFile("pf.dbf", payroll::MissingFolderText::Named)) return;
  payroll::PointImport(*ImpTable, payroll::ImportFolder(), "pf.dbf");
  if (year < 2010)
    payroll::ImportPensionFundDataBefore2010(importMode);
  else if (year <= 2012)
    payroll::ImportPensionFundData2010(importMode);
  else
    payroll::ImportPensionFundData2013(importMode);
}

void TSpisok_ls::Button1Click() {
  if (core::State().WorkMode != 3) {
    payroll::AcceptPensionFundExport();
    return;
  }
  if (payroll::ImportIncomeTaxData(1) == 1) Button3->SetVisible(false);
}

void TSpisok_ls::Button2Click() {
  if (PerOtch) PerOtch->RadioGroup2->SetItemIndex(1);
  if (payroll::ImportIncomeTaxData(1) == 1) Panel2->SetVisible(false);
}

void TSpisok_ls::N632Click() { payroll::ImportSzv63Data(); }

void TSpisok_ls::N70Click() {
  if (core::State().ReportYear < 2014) {
    payroll::ImportIncomeTaxData(0);
    return;
  }
  if (PerOtch) PerOtch->RadioGroup2->SetItemIndex(1);
  payroll::ImportIncomeTaxData(1);
}

void TSpisok_ls::N143Click() { payroll::ImportLabourBookData(); }

void TSpisok_ls::N1131Click() { payroll::AcceptBudgetExport(); }

// --- service export ----------------------------------------------------------------------
void TSpisok_ls::Button5Click() {
  const std::filesystem::path folder = payroll::ImportFolder();
  payroll::PointImport(*ImpTable, folder, "pf_stg.dbf");
  if (folder.empty() || !os::FolderExists(folder)) {
    vcl::MessageBox(payroll::BadFolderText(payroll::ImportFolderText()), payroll::kWarning, vcl::MB_OK);
    return;
  }
  if (!os::FileExists(os::ResolveName(folder, "pf_stg.dbf"))) {
    vcl::MessageBox(payroll::kNoExportFile, payroll::kWarning, vcl::MB_OK);
    Panel5->SetVisible(false);
    return;
  }
  if (!payroll::OpenExport(*ImpTable)) return;
  ImpTable->First();
  dbf::Field* year = ImpTable->FindField("YEAR");
  const bool ofThisYear = (year ? year->AsInteger() : 0) == core::State().ReportYear;
  // A damaged export of this year is refused before the user is asked to take it, and kept.
  if (ofThisYear && payroll::RefusedAsDamaged(*ImpTable, "pf_stg.dbf", core::State().ReportYear)) return;
  if (ofThisYear &&
      vcl::MessageBox("Принять данные для СЗВ_СТАЖ?", payroll::kConfirm, vcl::MB_OKCANCEL) == vcl::IDCANCEL) {
    ImpTable->Close();
    return;
  }
  ImpTable->Close();
  payroll::ImportServicePeriodData(6);
  Panel5->SetVisible(false);
}
