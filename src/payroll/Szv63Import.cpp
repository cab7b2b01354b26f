// The СЗВ-6-3 export pf63.dbf (2011-2012): every row by itself into the personal data and the
// monthly sums of bs_sum.dbf. Checks nothing but the employer; no service periods.
#include <optional>

#include "core/account_list.h"
#include "ledgers/Pens2011.h"
#include "payroll/ExportFields.h"
#include "payroll/RowWalk.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"

namespace payroll {

namespace {

void TakePersonalData(const Columns& row) {
  TakeNamesSilently(row);
  PersonalDataOptions opt;
  opt.inn = false;
  opt.cutSeries = false;
  opt.dolg = false;
  TakePensionPersonalData(row, opt);
  Spisok_ls->AdsSpsLs->Post();
}

void TakeSums(const Columns& row, const Columns& sums, bool replace) {
  EditLedgerRow(sums.Table(), CurrentIdent());
  for (int m = 1; m <= 12; ++m) {
    for (const char* stem : {"SUM", "SUMP", "NLS", "NLN", "NLSP", "NLNP", "OB_D", "OB_DN"})
      PutSumColumn(row, Col(stem, m), sums, Col(stem, m), replace);
    PutTextColumn(row, Col("TP", m), sums, Col("TP", m));
    PutTextColumn(row, Col("TPN", m), sums, Col("TPN", m));
  }
  PostLedgerRow(sums.Table(), false);
}

}  // namespace

void ImportSzv63Data() {
  if (!Spisok_ls || !PerOtch) return;
  if (PerOtch->ShowInMode(2) == vcl::mrCancel) return;
  ImportRunState run;
  run.ReplaceSums = PerOtch->RadioGroup2->ItemIndex() != 0;
  std::optional<Columns> sums;
  if (Pens2011 && Pens2011->Pn2011->Active()) sums.emplace(*Pens2011->Pn2011);
  RowImportSpec spec;
  spec.file = "pf63.dbf";
  spec.cdx = "pf63.cdx";
  spec.take = [&sums](const Columns& row, const ImportRunState& run, AccountMatch) {
    TakePersonalData(row);
    if (sums) TakeSums(row, *sums, run.ReplaceSums);
  };
  RunRowImport(spec, run);
}

}  // namespace payroll
