// The pension-fund export pf.dbf of the reporting years 2013 to 2016: personal data, the
// ledgers bs2013 and pn2012 (and lg2014 from 2014) and the quarter's service periods.
#include <memory>
#include <optional>

#include "core/program_state.h"
#include "core/utils.h"
#include "ledgers/Pens2013.h"
#include "ledgers/Pens2014.h"
#include "payroll/ExportFields.h"
#include "payroll/PensionFundCommon.h"
#include "payroll/PersonWalk.h"

namespace payroll {

namespace {

struct Ledgers2013 {
  Columns bs, pn;
  std::optional<Columns> lg;  // lg2014.dbf, from 2014
  Ledgers2013(dbf::Table& main, dbf::Table& contributions, dbf::Table* tariffs) : bs(main), pn(contributions) {
    if (tariffs) lg.emplace(*tariffs);
  }
};

// 2013: every column as exported, added or replaced; the category set.
void TakeLedgers2013(const Columns& row, const ImportRunState& run, Ledgers2013& l) {
  const bool rep = run.ReplaceSums;
  const double ident = CurrentIdent();
  EditLedgerRow(l.bs.Table(), ident);
  EditLedgerRow(l.pn.Table(), ident);
  for (int m = 1; m <= 12; ++m) {
    for (const char* stem : {"SUM", "SUMP", "NS", "NN", "NSD", "NND", "NSS", "NNS"})
      PutSumColumn(row, Col(stem, m), l.bs, Col(stem, m), rep);
    PutSumColumn(row, Col("NLS", m), l.pn, Col("NLS", m), rep);
    PutSumColumn(row, Col("NLN", m), l.pn, Col("NLN", m), rep);
    PutTextColumn(row, Col("TP", m), l.bs, Col("TP", m));
  }
  PostLedgerRow(l.bs.Table(), false);
  PostLedgerRow(l.pn.Table(), false);
}

// 2014-2016: the payments under contracts count into the totals, and the month's
// contribution loses the part of the above-limit base (10 %) of the split categories.
void TakeLedgers2014(const Columns& row, const ImportRunState& run, Ledgers2013& l) {
  const bool rep = run.ReplaceSums;
  const double ident = CurrentIdent();
  EditLedgerRow(l.bs.Table(), ident);
  EditLedgerRow(l.pn.Table(), ident);
  if (l.lg) EditLedgerRow(l.lg->Table(), ident);
  std::int64_t carry = 0;
  for (int m = 1; m <= 12; ++m) {
    PutSumColumn(row, Col("SUM", m), l.bs, Col("SUM", m), rep, Col("SUMP", m));
    PutSumColumn(row, Col("SUMP", m), l.bs, Col("SUMP", m), rep);
    PutSumColumn(row, Col("NS", m), l.bs, Col("NS", m), rep, Col("NSD", m));
    std::int64_t split = 0;
    if (PutSumColumn(row, Col("NN", m), l.bs, Col("NN", m), rep, Col("NND", m))) {
      const double base = row.Number(Col("NN", m)) + row.Number(Col("NND", m));
      split = Fixed(RoundHalfUp(base * 10) * 0.01);
    }
    for (const char* stem : {"NSD", "NND", "NSS", "NNS"}) PutSumColumn(row, Col(stem, m), l.bs, Col(stem, m), rep);
    if (PutTextColumn(row, Col("TP", m), l.bs, Col("TP", m)) && !SplitCategory(row.Text(Col("TP", m)))) split = 0;
    if (row.Has(Col("NLS", m))) {
      if (dbf::Field* nls = l.pn.Find(Col("NLS", m))) {
        std::int64_t d = Fixed(row.Number(Col("NLS", m))) - split;
        if (rep && split > 0) {
          if (d == 100) carry += split;
          if (d == -100) d = 0;
        }
        PutSum(*nls, FromFixed(d), rep);
      }
    }
    PutSumColumn(row, Col("NLN", m), l.pn, Col("NLN", m), rep);
    if (l.lg) TakeAdditionalTariffs(row, m, *l.lg, nullptr);
  }
  PostLedgerRow(l.bs.Table(), false);
  PostLedgerRow(l.pn.Table(), true);
  if (l.lg) PostLedgerRow(l.lg->Table(), true);
  if (carry > 0 && Pens2014) {
    Pens2014->CalcTotals2014();
    Pens2014->FixQuarterRounding2014(run.Quarter);
    PostLedgerRow(l.pn.Table(), true);
  }
}

}  // namespace

void ImportPensionFundData2013(int importMode) {
  const int year = core::State().ReportYear;
  PersonImportSpec spec;
  spec.periodChoice = QuarterChosen;
  spec.expectedQuarter = year <= 2013 ? ChosenPeriodNumber : QuarterFrom2014;
  spec.fieldCount = [year](int n) { return PensionFundVersionTaken(year, n); };
  spec.contract = ContractFlag::Optional;
  spec.personalData = [](const Columns& row, const ImportRunState& run, const ImportPersonState& p) {
    if (p.NewAccount || run.ImportMode == 6) {
      TakeNamesAsked(row.Text("OTCH"), row.Text("FAM"), row.Text("IMA"));
      TakePensionPersonalData(row, PersonalDataOptions{});
    }
    TakeDatesAndPost(row);
  };
  auto ledgers = std::make_shared<std::optional<Ledgers2013>>();
  spec.ledgers = [ledgers, year](const Columns& row, const ImportRunState& run) {
    if (year == 2013 && Pens2013 && Pens2013->Pn2010->Active() && Pens2013->Dop_pn->Active()) {
      if (!*ledgers) ledgers->emplace(*Pens2013->Pn2010, *Pens2013->Dop_pn, nullptr);
      TakeLedgers2013(row, run, **ledgers);
    } else if (year >= 2014 && year <= 2016 && Pens2014 && Pens2014->Pn2010->Active() &&
               Pens2014->Dop_pn->Active() && Pens2014->LgVzn->Active()) {
      if (!*ledgers) ledgers->emplace(*Pens2014->Pn2010, *Pens2014->Dop_pn, Pens2014->LgVzn);
      TakeLedgers2014(row, run, **ledgers);
    }
  };
  RunPersonImport(spec, importMode);
}

}  // namespace payroll
