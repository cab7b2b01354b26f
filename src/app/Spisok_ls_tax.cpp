// The main window's commands of the tax-office reports (src/tax): each asks what it
// needs and runs the subsystem's work.
#include "app/Spisok_ls.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/notices.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "platform/os/files.h"
#include "platform/os/guid.h"
#include "platform/os/process.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormPodrazd.h"
#include "reportout/Card.h"
#include "reportout/FormIns.h"
#include "reportout/FormKorrLs.h"
#include "reportout/FormSpkMonth.h"
#include "reportout/FormSpkRsv.h"
#include "reportout/FormSpkStr.h"
#include "reportout/PerOtch.h"
#include "reportout/PeriodOtchNdfl.h"
#include "reportout/PrintForms.h"
#include "reportout/Printing.h"
#include "reportout/ReportArchive.h"
#include "tax/Checker.h"
#include "tax/Dohod2Ndfl.h"
#include "tax/FormChsl.h"
#include "tax/FormNal.h"
#include "tax/Ndfl2File.h"
#include "tax/Ndfl6Fragments.h"
#include "tax/NdflCommon.h"
#include "tax/NdflPrint.h"
#include "tax/NdflPrintRows.h"
#include "tax/NegativeIncome.h"
#include "tax/Print.h"
#include "tax/ProfitAppendix.h"
#include "tax/Psv.h"
#include "tax/RsvCheck.h"
#include "tax/RsvSection3.h"
#include "tax/SubdivisionRegister.h"
#include "tax/TaxDataChecks.h"
#include "tax/TaxFiles.h"

// --- income tax of one person ------------------------------------------------------------
// "Суммы НДФЛ": the income-tax window for the current account.
void TSpisok_ls::N69Click() {
  FollowDeletedAccount();
  if (AdsSpsLs->IsEmpty()) {
    vcl::MessageBox("Нет ни одного ЛС!", "Подтверждение", vcl::MB_OK);
    return;
  }
  if (FormNal) FormNal->ShowModal();
}

// --- РСВ section 3 -----------------------------------------------------------------------
bool TSpisok_ls::WriteRsvSection3File(int) {
  if (SelectedCount == 0) {
    vcl::MessageBox("Не выделен ни один Лицевой счет!", "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return true;
  }
  // The ledgers of section 3 exist from 2017 on.
  if (!FormSpkRsv || !FormSpkStr || !Pens2017) return true;
  if (FormSpkRsv->ShowModal() != vcl::mrOk) return true;
  if (FormSpkStr->ShowModal() != vcl::mrOk) return true;
  const int startPage = static_cast<int>(FormSpkStr->RxSpinEdit1->Value());
  FormSpkStr->StartPageNumber = startPage;
  tax::RsvRequest r;
  r.year = core::State().ReportYear;
  r.quarter = FormSpkRsv->RadioGroup1->ItemIndex() + 1;
  r.periodCode = FormSpkRsv->RsvPeriodCode;
  r.firstMonth = FormSpkRsv->RsvFirstMonth;
  r.monthCount = FormSpkRsv->RsvMonthCount;
  r.date = FormSpkRsv->DateEdit1->Date();
  if (r.date.IsEmpty()) r.date = tx::Date::Today();
  r.correction = static_cast<int>(FormSpkRsv->CSpinEdit2->Value());
  r.personnelCorrection = FormSpkRsv->CheckBox3->Checked();
  return tax::WriteRsvSection3(*this, r, startPage) >= 0;
}

void TSpisok_ls::N311Click() {
  // A run that failed (said, its table writes put back) is no state of the year to archive.
  if (!WriteRsvSection3File(0)) return;
  ArchiveYearData();
}

// --- average headcount -------------------------------------------------------------------
// "Сведения о среднесписочной численности": the statement print and the file NO_SRCHIS.
void TSpisok_ls::N78Click() { tax::WriteHeadcountReport(*this); }

// --- 2-НДФЛ prints -----------------------------------------------------------------------
void TSpisok_ls::N210Click() { tax::PrintNdflReport(*this, 0); }

void TSpisok_ls::N211Click() { tax::PrintNdflReport(*this, 1); }

void TSpisok_ls::N212Click() { tax::PrintNdflReport(*this, 2); }

void TSpisok_ls::N623Click() { tax::PrintNdflReport(*this, 3); }

void TSpisok_ls::N222Click() { tax::PrintNdflReport(*this, 4); }

// --- ПСВ ---------------------------------------------------------------------------------
// "Персонифицированные сведения о физических лицах (ПСВ)/Создать отчет".
void TSpisok_ls::N150Click() {
  if (!FormSpkMonth) return;
  if (std::string no = core::FormatNotWrittenFor(core::StatutoryFormatId::Psv, core::State().ReportYear);
      !no.empty()) {
    vcl::MessageBox(no, "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return;
  }
  // A file without persons is no report the tax office takes (the format needs at least one).
  if (SelectedCount == 0) {
    vcl::MessageBox("Не выделен ни один Лицевой счет!", "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return;
  }
  // A refused run leaves no empty psv-MM-YYYY folder.
  os::OutputFolderScope folders;
  FormSpkMonth->MonthDialogMode = 0;
  if (FormSpkMonth->ShowModal() != vcl::mrOk) return;
  const core::ProgramState& st = core::State();
  tax::PsvRequest request;
  request.month = std::clamp(FormSpkMonth->ComboBox1->ItemIndex() + 1, 1, 12);
  request.documentDate = FormSpkMonth->DateEdit1->Date();
  if (request.documentDate.IsEmpty()) request.documentDate = tx::Date::Today();
  request.correction = static_cast<int>(FormSpkMonth->CSpinEdit2->Value());
  request.annul = FormSpkMonth->CheckBox2->Checked();

  // The persons' names are optional in this format (a missing part is left out, a part
  // there is held to the schema's pattern); the signer's is not. The insurance number is
  // required; an INN the office would refuse is left out and named in a notice.
  tax::SkippedPersonsScope skip;
  if (!tax::CheckTaxData(*this, "ПСВ",
                         tax::SignerProblems({SignerKind, tax::Card("OTHET"), RepresentativeDocument,
                                              RepresentativeOrganisation}),
                         true, tax::IncomeCheck::None,
                         core::FindStatutoryFormat(core::StatutoryFormatId::Psv, st.ReportYear), true,
                         tax::RequiredNames::None))
    return;

  DocumentCounter = 1;
  dbf::Table& acc = *AdsSpsLs;
  std::optional<tax::AccountListHold> hold(std::in_place, acc);
  std::optional<vcl::Splash> splash(std::in_place, "Подождите!Идет обработка Лицевых счетов!");
  acc.First();

  const std::string subfolder =
      FormSpkMonth->CheckBox1->Checked() ? tx::Format("psv-%2.2i-%4.4i", request.month, st.ReportYear) : "";
  if (!tax::ResolveTaxOutputFolder(*this, tx::Trim(FormSpkMonth->DirectoryEdit1->Text()), subfolder)) return;
  const tax::TaxFile file = tax::MakeTaxFileId(*this, "PERSSVFL", tax::Card("N_NAL"), request.documentDate);
  if (!file) return;
  tax::OutputFileHold fileHold(OutputFile, file.path);
  const std::string fileName = file.path.filename().string();

  dbf::Table& print = *IndsTable;
  acc.SetIndexName("tag_fam");
  // A person the schema still refuses is listed; with "Да" the file is written again
  // without them.
  const bool made = tax::WriteTaxFileOfPersons(OutputFile, core::StatutoryFormatId::Psv, [&](core::PersonMarks& marks) {
    tax::OpenPrintTable(print, "psv.DBF");
    tax::WritePsvDocument(*this, OutputFile, request, FileGuid, &print, &marks);
  });
  splash.reset();
  hold.reset();
  if (!made) {
    tax::ClosePrintTable(print);
    return;
  }

  // The file is written and checked: it is printed and archived, then put under its name.
  // A fault on the way (a full disk) leaves no file, said once; the print table is emptied
  // either way.
  const bool finished = fileHold.Finish(
      [&] {
        InstallReportHandlers(*this);
        if (tax::HasPrintRows(print)) print.First();
        const bool prepared = frReport1.LoadAndPrepare(os::Join(st.ReportDir, core::StatutoryFormatOf(core::StatutoryFormatId::Psv, st.ReportYear).printTemplate));
        const std::optional<std::filesystem::path> archive =
            reportout::CreateReportArchiveFolder("psv", request.month, reportout::ArchiveTimeNow());
        if (!archive) return;
        fileHold.Archive(*archive);
        if (prepared) frReport1.SavePrepared(*archive / "1.frp");
        fileHold.CopyTo(*archive / fileName);
        SaveArchivedSelection(FormIns, *archive / "1.amb", 0, tax::SkippedPersons);
        if (prepared) frReport1.ShowPreview();
      },
      [&] { tax::ClosePrintTable(print); });
  if (finished) core::TellFilesMade({file.path});
}

// --- 2-НДФЛ files ------------------------------------------------------------------------
void TSpisok_ls::N213Click() { tax::WriteNdfl2Files(*this); }

// --- profit-declaration appendix ---------------------------------------------------------
void TSpisok_ls::N221Click() { tax::WriteProfitAppendixFile(*this); }

// --- register by subdivision -------------------------------------------------------------
// "Реестр (по подразделениям)".
void TSpisok_ls::N131Click() {
  if (!PeriodOtchNdfl || !PerOtch) return;
  FileGuid.clear();
  if (PeriodOtchNdfl->ShowModal() != vcl::mrOk) return;
  NdflAttribute = tax::NdflAttributeOf(PeriodOtchNdfl->NDFLGroup->ItemIndex(),
                                       PeriodOtchNdfl->RadioGroup1->ItemIndex(), core::State().ReportYear);
  // The register keeps every person; it names the deductions it counts only up to their income.
  tax::SkippedPersonsScope skip;
  if (!tax::CheckCertificatesToPrint(*this, false)) return;
  DocumentCounter = PrintCertificateNumber = static_cast<int>(PerOtch->CSpinEdit1->Value()) - 1;
  dbf::Table& t = *IndsTable;
  tax::OpenPrintTable(t, "frm4pdr.DBF");
  const std::string savedIndex = AdsSpsLs->IndexName();
  AdsSpsLs->SetIndexName("tag_fam");
  try {
    ForEachSelectedAccount(nullptr, [this] { return tax::AddAccountToSubdivisionRegister(*this); }, 0, 1);
    if (tax::HasPrintRows(t)) {
      t.First();
      tax::ShowTemplate(*this, "frm4pdr.frf");
    }
  } catch (...) {
    tax::ClosePrintTable(t);
    AdsSpsLs->SetIndexName(savedIndex);
    throw;
  }
  tax::ClosePrintTable(t);
  AdsSpsLs->SetIndexName(savedIndex);
}

// --- РСВ check print ---------------------------------------------------------------------
// "Отчет РСВ-ИФНС квартальный": the check list of the quarter, printed without a file.
void TSpisok_ls::N124Click() {
  if (!FormSpkRsv || !Pens2017) return;
  if (FormSpkRsv->ShowModal() != vcl::mrOk) return;
  const int quarter = FormSpkRsv->RadioGroup1->ItemIndex() + 1;
  const int firstMonth = FormSpkRsv->RsvFirstMonth > 0 ? FormSpkRsv->RsvFirstMonth : quarter * 3 - 2;
  const int monthCount = FormSpkRsv->RsvMonthCount > 0 ? FormSpkRsv->RsvMonthCount : 3;
  // The template prints the quarter as "kvart"; the shared period code gets its own value
  // back afterwards, so that no later command reads a quarter number as a period code.
  struct KeepPeriodCode {
    int saved = PeriodCode;
    ~KeepPeriodCode() { PeriodCode = saved; }
  } keep;
  PeriodCode = quarter;

  dbf::Table& t = *IndsTable;
  tax::OpenPrintTable(t, "prv2017.DBF");
  DocumentCounter = 0;
  t.AddIndex({"pr2017", "FAM", "Deleted()!=true"});
  t.SetIndexName("pr2017");
  try {
    ForEachSelectedAccount(nullptr, [&] { return tax::AppendRsvCheckRow(*this, firstMonth, monthCount); }, 0, 0);
    if (tax::HasPrintRows(t)) {
      t.First();
      tax::ShowTemplate(*this, core::State().ReportYear < 2020 ? "prv2017.frf" : "prv2020.frf");
    }
  } catch (...) {
    tax::ClosePrintTable(t);
    throw;
  }
  tax::ClosePrintTable(t);
}

// --- average headcount -------------------------------------------------------------------
void TSpisok_ls::N76Click() { tax::CalculateHeadcount(*this); }

void TSpisok_ls::N77Click() { tax::EditHeadcount(*this); }

void TSpisok_ls::N74Click() { tax::PrintHeadcountList(*this); }

// --- negative income ---------------------------------------------------------------------
// "Исправить отриц.суммы НДФЛ у выделенных ЛС".
void TSpisok_ls::N72Click() {
  if (vcl::MessageBox("Вы действительно хотите откорректировать ЛС?Суммы со скидками не корректируются!",
                      "Подтверждение", vcl::MB_OKCANCEL) != vcl::IDOK)
    return;
  ForEachSelectedAccount(nullptr, [] {
    tax::OffsetNegativeIncome(FormNal);
    return 1;
  }, 0, 0);
}

// --- checking program --------------------------------------------------------------------
void TSpisok_ls::N218Click() { tax::RunExternalChecker(reportout::CardField("PATH_NL")); }

// --- 6-НДФЛ appendix ---------------------------------------------------------------------
void TSpisok_ls::N161Click() { tax::WriteNdfl6Fragments(*this); }

void TSpisok_ls::WriteNdfl6Appendix1Files() { tax::WriteNdfl6Fragments(*this); }
