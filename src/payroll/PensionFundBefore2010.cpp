// The pension-fund export pf.dbf of the reporting years before 2010: the ledger of that era
// lies in the account list itself (SUMMA1..12, SUM_B1..12, NAL_NAK, NAL_STR). No year or
// version check, no service periods.
#include "core/account_list.h"
#include "core/program_state.h"
#include "payroll/ExportFields.h"
#include "payroll/PersonWalk.h"
#include "payroll/RowWalk.h"
#include "reportout/PerOtch.h"

namespace payroll {

namespace {

void TakeRow(const Columns& row, const ImportRunState& run, bool newAccount) {
  dbf::Table& acc = *Spisok_ls->AdsSpsLs;
  if (newAccount || run.ImportMode == 6) {
    TakeNamesSilently(row);
    PersonalDataOptions opt;
    opt.inn = false;
    TakePensionPersonalData(row, opt);
  }
  acc.FieldByName("DATE_POST").SetAsDate(row.Date("DATA_POST"));
  acc.FieldByName("DATE_UVOL").SetAsDate(row.Date("DATA_UVOL"));
  acc.FieldByName("BL_D").SetAsInteger(row.Integer("BL_D"));
  acc.FieldByName("BL_M").SetAsInteger(row.Integer("BL_M"));
  if (row.Count() > 49) {
    if (row.Has("SD_D")) acc.FieldByName("SX_D").SetAsInteger(row.Integer("SD_D"));
    if (row.Has("SD_M")) acc.FieldByName("SX_M").SetAsInteger(row.Integer("SD_M"));
  }
  for (const char* f : {"NAL_NAK", "NAL_STR"})
    if (row.Has(f)) acc.FieldByName(f).SetAsFloat(row.Number(f));
  // The sums of 1997 were exported in thousands (the old roubles).
  const double scale = core::State().ReportYear == 1997 ? 1000.0 : 1.0;
  for (int m = 1; m <= 12; ++m) {
    PutSum(acc.FieldByName(Col("SUMMA", m)), row.Number(Col("SUMMA", m)) * scale, run.ReplaceSums);
    PutSum(acc.FieldByName(Col("SUM_B", m)), row.Number(Col("SUM_B", m)) * scale, run.ReplaceSums);
  }
  acc.Post();
}

}  // namespace

void ImportPensionFundDataBefore2010(int importMode) {
  if (!Spisok_ls || !PerOtch) return;
  ImportRunState run;
  run.ImportMode = importMode;
  run.ReplaceSums = PerOtch->RadioGroup2->ItemIndex() != 0;
  RowImportSpec spec;
  spec.file = "pf.dbf";
  spec.cdx = "pf.cdx";
  spec.tag = "imp_TN";
  spec.checkFile = false;
  spec.take = [](const Columns& row, const ImportRunState& run, AccountMatch match) {
    TakeRow(row, run, match == AccountMatch::Created);
  };
  RunRowImport(spec, run);
}

}  // namespace payroll
