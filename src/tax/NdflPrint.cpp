#include "tax/NdflPrint.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/os/files.h"
#include "reportout/PerOtch.h"
#include "reportout/PeriodOtchNdfl.h"
#include "tax/NdflPrintRows.h"
#include "tax/Print.h"
#include "tax/TaxDataChecks.h"

namespace tax {

std::string NdflPrintTemplate(int kind, int year) {
  switch (kind) {
    case 1: return "reestr1.frf";
    case 2: return "prndfl.frf";
    case 3: return "ndfl_6.frf";
    default: break;
  }
  const bool employee = kind == 4;
  if (year < 2015) return "forma_3.frf";
  if (year <= 2016) return "frm2015.frf";
  if (year == 2017) return "frm2017.frf";
  if (year <= 2020) return employee ? "frm20181.frf" : "frm2018.frf";
  if (year <= 2023) return employee ? "frm20211.frf" : "frm2021.frf";
  return employee ? "frm20241.frf" : "frm2024.frf";
}

int NdflAttributeOf(int transferChoice, int reorganisationChoice, int year) {
  int attribute = transferChoice == 1 ? 2 : 1;
  if (year > 2016 && reorganisationChoice > 0) attribute += reorganisationChoice;
  return attribute;
}

void PrintNdflReport(core::AccountList& main, int kind) {
  if (!PeriodOtchNdfl || !PerOtch) return;
  main.FileGuid.clear();
  if (PeriodOtchNdfl->ShowModal() != vcl::mrOk) return;
  const core::ProgramState& st = core::State();
  NdflAttribute = NdflAttributeOf(PeriodOtchNdfl->NDFLGroup->ItemIndex(),
                                  PeriodOtchNdfl->RadioGroup1->ItemIndex(), st.ReportYear);
  // The certificates (for the office and for the employee) are never printed with sums that
  // do not add up; the register and the lists keep every person. Every print names the
  // deductions it counts only up to their income.
  SkippedPersonsScope skip;
  const bool certificates = kind == 0 || kind == 4;
  if (!CheckCertificatesToPrint(main, certificates)) return;

  dbf::Table& t = *main.IndsTable;
  if (t.Active()) t.Close();
  // A tag file left beside the table by another program means nothing here.
  os::DeleteFile(os::ResolveName(st.ReportDir, "forma_3.cdx"));
  OpenPrintTable(t, "forma_3.DBF");
  if (kind == 3) {
    // By rate and budget code: from 2023 the dividends of a rate have a code of their own.
    t.AddIndex({"tag_ndfl_6", "STR(PROC)+KBK+STR(NOM_POZ)+TN", "Deleted()!=true"});
    t.SetIndexName("tag_ndfl_6");
  }
  DocumentCounter = PrintCertificateNumber = static_cast<int>(PerOtch->CSpinEdit1->Value()) - 1;

  dbf::Table& acc = *main.AdsSpsLs;
  const std::string savedIndex = acc.IndexName();
  acc.SetIndexName("tag_fam");
  try {
    main.ForEachSelectedAccount(
        nullptr, [&main, &acc] { return IsSkippedPerson(acc) ? 1 : FillNdflPrintRows(main); }, 0, 1);
    if (HasPrintRows(t)) {
      t.First();
      ShowTemplate(main, NdflPrintTemplate(kind, st.ReportYear));
    }
  } catch (...) {
    ClosePrintTable(t);
    acc.SetIndexName(savedIndex);
    throw;
  }
  ClosePrintTable(t);
  acc.SetIndexName(savedIndex);
}

}  // namespace tax
