// The pension-fund export pf.dbf of the reporting years from 2017: personal data, the
// ledgers bs2017, pn2012, lg2014, lg2017 (and ml2020 from 2020) and the quarter's periods.
#include <memory>
#include <optional>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "payroll/ExportFields.h"
#include "payroll/PensionFundCommon.h"
#include "payroll/PersonWalk.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/Contribution.h"

namespace payroll {

namespace {

// The ledger rows of one person from 2017, their columns looked up once per run.
struct Ledgers2017 {
  Columns bs, pn, lg14, lg17;
  std::optional<Columns> ml;
  Ledgers2017()
      : bs(*Pens2017->Pn2010), pn(*Pens2017->Dop_pn), lg14(*Pens2017->LgVzn), lg17(*Pens2017->Lgot2017) {
    if (core::State().ReportYear > 2019 && Pens2020 && Pens2020->Pn2010->Active()) ml.emplace(*Pens2020->Pn2010);
  }
};

// What the month's contribution leaves after the split part: exactly one kopeck more is the
// payroll program's rounding, carried to the quarter's re-spread (replace mode); one kopeck
// less is dropped.
double SplitContribution(double exported, double split, bool replace, std::int64_t& carry) {
  std::int64_t v = Fixed(exported) - Fixed(split);
  if (replace && split > 0) {
    if (v == 100) carry += Fixed(split);
    if (v == -100) v = 0;
  }
  return FromFixed(v);
}

void TakeLedgers(const Columns& row, const ImportRunState& run, Ledgers2017& l) {
  const int year = core::State().ReportYear;
  const bool rep = run.ReplaceSums;
  const double ident = CurrentIdent();
  EditLedgerRow(l.bs.Table(), ident);
  EditLedgerRow(l.lg14.Table(), ident);
  EditLedgerRow(l.pn.Table(), ident);
  EditLedgerRow(l.lg17.Table(), ident);
  if (l.ml) EditLedgerRow(l.ml->Table(), ident);
  const int quarter = row.Integer("KVRT");
  std::int64_t carry = 0;

  for (int m = 1; m <= 12; ++m) {
    PutSumColumn(row, Col("SUM", m), l.bs, Col("SUM", m), rep, Col("SUMP", m));
    PutSumColumn(row, Col("SUMP", m), l.bs, Col("SUMP", m), rep);
    PutSumColumn(row, Col("NS", m), l.bs, Col("NS", m), rep, Col("NSD", m));

    double p = 0, q = 0;
    if (PutSumColumn(row, Col("NN", m), l.bs, Col("NN", m), rep, Col("NND", m))) {
      const double base = row.Number(Col("NN", m)) + row.Number(Col("NND", m));
      p = year > 2022 ? RoundHalfUp(LookupCategoryRate(Spisok_ls, 2, tx::Trim(row.Text(Col("TP", m)))) * base) * 0.01
                      : RoundHalfUp(base * 10) * 0.01;
    }
    PutSumColumn(row, Col("NSD", m), l.bs, Col("NSD", m), rep);
    PutSumColumn(row, Col("NND", m), l.bs, Col("NND", m), rep);

    if (l.ml) {
      PutTextColumn(row, Col("TPM", m), *l.ml, Col("TP", m));
      if (PutSumColumn(row, Col("NNM", m), *l.ml, Col("NN", m), rep)) {
        const double base = row.Number(Col("NNM", m));
        q = RoundHalfUp(base * (year > 2022 ? 15 : 10)) * 0.01;
      }
      if (row.Has(Col("NLSM", m)))
        if (dbf::Field* nls = l.ml->Find(Col("NLS", m)))
          PutSum(*nls, SplitContribution(row.Number(Col("NLSM", m)), q, rep, carry), rep);
      PutSumColumn(row, Col("SUMM", m), *l.ml, Col("SUM", m), rep, Col("SUMPM", m));
      PutSumColumn(row, Col("SUMPM", m), *l.ml, Col("SUMP", m), rep);
      PutSumColumn(row, Col("NSM", m), *l.ml, Col("NS", m), rep);
    }

    for (const char* flag : {"PR_PENS", "PR_BOLN", "PR_SOC"})
      if (dbf::Field* f = l.lg17.Find(Col(flag, quarter))) f->SetAsBoolean(row.Integer(flag) != 2);

    PutSumColumn(row, Col("NSS", m), l.bs, Col("NSS", m), rep);
    PutSumColumn(row, Col("SNSS", m), l.lg17, Col("NSS", m), rep);
    PutSumColumn(row, Col("NNS", m), l.bs, Col("NNS", m), rep);
    PutSumColumn(row, Col("SNNS", m), l.lg17, Col("NNS", m), rep);

    if (PutTextColumn(row, Col("TP", m), l.bs, Col("TP", m)) && !SplitCategory(row.Text(Col("TP", m)))) p = 0;
    if (row.Has(Col("NLS", m)))
      if (dbf::Field* nls = l.pn.Find(Col("NLS", m)))
        PutSum(*nls, SplitContribution(row.Number(Col("NLS", m)), p, rep, carry), rep);
    PutSumColumn(row, Col("NLN", m), l.pn, Col("NLN", m), rep);

    TakeAdditionalTariffs(row, m, l.lg14, &l.lg17);
  }

  PostLedgerRow(l.bs.Table(), false);
  if (l.ml) PostLedgerRow(l.ml->Table(), true);
  PostLedgerRow(l.pn.Table(), true);
  PostLedgerRow(l.lg14.Table(), true);
  PostLedgerRow(l.lg17.Table(), true);
  if (carry > 0) {
    // The kopecks the payroll program's rounding left go back into the quarter's months.
    Pens2017->CalcTotals2017();
    Pens2017->FixQuarterRounding2017(run.Quarter);
    PostLedgerRow(l.pn.Table(), true);
  }
}

}  // namespace

void ImportPensionFundData2017(int importMode) {
  PersonImportSpec spec;
  spec.periodChoice = QuarterChosen;
  spec.expectedQuarter = QuarterFrom2014;
  spec.fieldCount = [](int n) { return PensionFundVersionTaken(2017, n); };
  spec.civil = CivilService::PerRow;
  spec.contract = ContractFlag::Required;
  spec.personalData = [](const Columns& row, const ImportRunState& run, const ImportPersonState& p) {
    if (p.NewAccount || run.ImportMode == 6) {
      TakeNamesAsked(row.Text("OTCH"), row.Text("FAM"), row.Text("IMA"));
      PersonalDataOptions opt;
      opt.blFromGosSl = true;
      TakePensionPersonalData(row, opt);
    }
    TakeDatesAndPost(row);
  };
  auto ledgers = std::make_shared<std::optional<Ledgers2017>>();
  spec.ledgers = [ledgers](const Columns& row, const ImportRunState& run) {
    if (!Pens2017) return;
    for (dbf::Table* t : {Pens2017->Pn2010, Pens2017->Dop_pn, Pens2017->LgVzn, Pens2017->Lgot2017})
      if (!t->Active()) return;
    if (!*ledgers) ledgers->emplace();
    TakeLedgers(row, run, **ledgers);
  };
  RunPersonImport(spec, importMode);
}

}  // namespace payroll
