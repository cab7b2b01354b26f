// The pension-fund export pf.dbf of the reporting years 2010 to 2012 (by half-year in 2010,
// by quarter after): personal data, the ledger pn_sum.dbf with pn2012.dbf and the period's
// service periods. The positions written stay as written (no renumbering at the end).
#include <memory>
#include <optional>

#include "core/account_list.h"
#include "core/program_state.h"
#include "ledgers/Pens2010.h"
#include "payroll/ExportFields.h"
#include "payroll/PensionFundCommon.h"
#include "payroll/PersonWalk.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"

namespace payroll {

namespace {

struct Ledgers2010 {
  Columns sums, pn;
  Ledgers2010() : sums(*Pens2010->Pn2010), pn(*Pens2010->Dop_pn) {}
};

void TakeLedgers(const Columns& row, const ImportRunState& run, Ledgers2010& l) {
  const bool rep = run.ReplaceSums;
  const bool paid = PerOtch->PrchSumCheck->Checked();
  const double ident = CurrentIdent();
  EditLedgerRow(l.sums.Table(), ident);
  EditLedgerRow(l.pn.Table(), ident);
  for (int m = 1; m <= 12; ++m) {
    PutSumColumn(row, Col("SUM", m), l.sums, Col("SUM", m), rep);
    PutSumColumn(row, Col("SUMP", m), l.sums, Col("SUMP", m), rep);
    for (const char* stem : {"NLS", "NLN", "NLSP", "NLNP"}) {
      if (paid) PutSumColumn(row, Col(stem, m), l.sums, Col(stem, m), rep);
      PutSumColumn(row, Col(stem, m), l.pn, Col(stem, m), rep);
    }
    PutTextColumn(row, Col("TP", m), l.sums, Col("TP", m));
    PutTextColumn(row, Col("TPN", m), l.sums, Col("TPN", m));
  }
  PostLedgerRow(l.sums.Table(), false);
  PostLedgerRow(l.pn.Table(), false);
}

bool PeriodOfEra() {
  const int year = core::State().ReportYear;
  const int index = ChosenPeriodIndex();
  if (year >= 2011 && index < 3) {
    vcl::MessageBox(kQuarterOnly, kError, vcl::MB_OK);
    return false;
  }
  if (year == 2010 && index > 1) {
    vcl::MessageBox("В 2010 г. данные по перс.учету подаются за полугодие!", kError, vcl::MB_OK);
    return false;
  }
  return true;
}

}  // namespace

void ImportPensionFundData2010(int importMode) {
  PersonImportSpec spec;
  spec.periodChoice = PeriodOfEra;
  spec.periodText = "Период пенсиооного фонда не соответствует периоду <<Тескарон>>!! ";
  spec.noYearText = kBefore40;
  spec.expectedQuarter = ChosenPeriodNumber;
  spec.account.missingNotice = false;
  spec.rules.overflowNotice = false;
  spec.renumberAtEnd = false;
  spec.personalData = [](const Columns& row, const ImportRunState& run, const ImportPersonState& p) {
    if (p.NewAccount || run.ImportMode == 6) {
      TakeName(NameField::Fam, row.Text("FAM"));
      dbf::Table& acc = *Spisok_ls->AdsSpsLs;
      acc.FieldByName("IMA").SetAsString(tx::Upper(row.Text("IMA")));
      acc.FieldByName("OTCH").SetAsString(tx::Upper(row.Text("OTCH")));
      PersonalDataOptions opt;
      opt.inn = false;
      TakePensionPersonalData(row, opt);
    }
    TakeDatesAndPost(row);
  };
  auto ledgers = std::make_shared<std::optional<Ledgers2010>>();
  spec.ledgers = [ledgers](const Columns& row, const ImportRunState& run) {
    if (!Pens2010 || !Pens2010->Pn2010->Active() || !Pens2010->Dop_pn->Active()) return;
    if (!*ledgers) ledgers->emplace();
    TakeLedgers(row, run, **ledgers);
  };
  RunPersonImport(spec, importMode);
}

}  // namespace payroll
