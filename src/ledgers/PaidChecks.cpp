#include "ledgers/PaidChecks.h"

#include <optional>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2013.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "records/Contribution.h"
#include "reportout/CommandSupport.h"

namespace ledgers {

PaidTables PaidTablesOfYear(int reportYear) {
  PaidTables t;
  if (reportYear >= 2013) {
    if (Pens2013) t = {Pens2013->Pn2010, Pens2013->Dop_pn};
  } else if (Pens2010) {
    t = {Pens2010->Pn2010, Pens2010->Dop_pn};
  }
  return t;
}

ContributionFn ProgramContribution() {
  return [](double base, int part, const std::string& category) {
    int group = 0;
    return CalcContributionByCategory(Spisok_ls, base, part, group, category);
  };
}

const char* PaidStem(int base, int part) {
  static const char* const stems[2][2] = {{"NLS", "NLN"}, {"NLSP", "NLNP"}};
  return stems[base][part];
}

YearFigures ReadYearFigures(dbf::Table& ledger, dbf::Table* recorded, int reportYear,
                            const ContributionFn& contribution) {
  const bool era2013 = reportYear >= 2013;
  auto num = [](dbf::Table& t, const char* stem, int m) {
    return t.FieldByName(MonthColumn(stem, m)).AsFloat();
  };
  YearFigures out;
  for (int m = 1; m <= 12; ++m) {
    MonthFigures& f = out[m - 1];
    const std::string tp = ledger.FieldByName(MonthColumn("TP", m)).AsString();
    const std::string second =
        era2013 ? tp : ledger.FieldByName(MonthColumn("TPN", m)).AsString();
    const std::string* categories[2] = {&tp, &second};
    const char* baseStems[2] = {"SUM", "SUMP"};
    for (int b = 0; b < 2; ++b) {
      if (tx::Trim(*categories[b]).empty()) continue;
      f.present[b] = true;
      f.category[b] = *categories[b];
      f.base[b] = num(ledger, baseStems[b], m);
      f.accrued[b][kInsurancePart] = contribution(f.base[b], 1, f.category[b]);
      f.accrued[b][kFundedPart] = contribution(f.base[b], 0, f.category[b]);
      for (int p = 0; p < 2; ++p) {
        f.paid[b][p] = num(ledger, PaidStem(b, p), m);
        // In 2013 the recorded NLS and NLN hold both contracts; they belong to the first.
        if (recorded && !(era2013 && b == kSecondBase))
          f.stored[b][p] = num(*recorded, PaidStem(b, p), m);
      }
    }
  }
  return out;
}

bool ClosesPeriod(int reportYear, int month) {
  if (reportYear < 2010) return false;
  if (reportYear == 2010) return month % 6 == 0;
  return month % 3 == 0;
}

double SettlePeriodAccrual(double computed, double stored, bool hasStored) {
  const double c = Round2(computed);
  if (!hasStored) return c;
  return SameAmount(c, stored) ? stored : c;
}

CarriedDebt CarriedDebtOf(dbf::Table& account, dbf::Table& ledger, int reportYear) {
  if (reportYear >= 2013) {
    auto v = [&ledger](const char* f) { return ledger.FieldByName(f).AsFloat(); };
    return {v("DOLG_S") + v("DOLG_SD"), v("DOLG_N") + v("DOLG_ND")};
  }
  return {account.FieldByName("PR_SUM2").AsFloat(), account.FieldByName("PR_SUM3").AsFloat()};
}

namespace {

// Computed, stored and paid sums of both bases of a month, by part.
struct MonthSums {
  double computed[2] = {}, stored[2] = {}, paid[2] = {};
};
MonthSums SumBases(const MonthFigures& f) {
  MonthSums s;
  for (int b = 0; b < 2; ++b)
    for (int p = 0; p < 2; ++p) {
      s.computed[p] += f.accrued[b][p];
      s.stored[p] += f.stored[b][p];
      s.paid[p] += f.paid[b][p];
    }
  return s;
}

}  // namespace

YearCheck ComputeYearCheck(const YearFigures& months, int reportYear, bool hasRecorded) {
  YearCheck out;
  double computed[2] = {}, stored[2] = {}, settled[2] = {};
  for (int m = 1; m <= 12; ++m) {
    MonthSums s = SumBases(months[m - 1]);
    for (int p = 0; p < 2; ++p) {
      computed[p] += s.computed[p];
      stored[p] += s.stored[p];
    }
    out.paidInsurance += s.paid[kInsurancePart];
    out.paidFunded += s.paid[kFundedPart];
    if (ClosesPeriod(reportYear, m)) {
      for (int p = 0; p < 2; ++p) {
        settled[p] += SettlePeriodAccrual(computed[p], stored[p], hasRecorded);
        computed[p] = stored[p] = 0;
      }
    }
  }
  out.accruedInsurance = Round2(settled[kInsurancePart]);
  out.accruedFunded = Round2(settled[kFundedPart]);
  return out;
}

PeriodCheck ComputePeriodCheck(const YearFigures& months, int reportYear, bool hasRecorded) {
  double computed[4][2] = {}, stored[4][2] = {}, paid[4][2] = {};
  for (int m = 1; m <= 12; ++m) {
    const int period = reportYear > 2010 ? (m - 1) / 3 : (m - 1) / 6;
    MonthSums s = SumBases(months[m - 1]);
    for (int p = 0; p < 2; ++p) {
      computed[period][p] += s.computed[p];
      stored[period][p] += s.stored[p];
      paid[period][p] += s.paid[p];
    }
  }
  PeriodCheck out;
  for (int n = 0; n < 4; ++n) {
    out.accruedInsurance[n] =
        SettlePeriodAccrual(computed[n][kInsurancePart], stored[n][kInsurancePart], hasRecorded);
    out.accruedFunded[n] =
        SettlePeriodAccrual(computed[n][kFundedPart], stored[n][kFundedPart], hasRecorded);
    out.paidInsurance[n] = paid[n][kInsurancePart];
    out.paidFunded[n] = paid[n][kFundedPart];
  }
  return out;
}

namespace {

// What a print row of the current account is made from.
struct AccountFigures {
  bool hasRecorded = false;
  YearFigures months;
  CarriedDebt debt;
};

// Moves the era's tables to the current account's rows and reads its figures; nothing when
// it has no ledger row, otherwise it is counted.
std::optional<AccountFigures> ReadAccountFigures(const CheckSources& src) {
  const double ident = src.account->FieldByName("IDENT").AsFloat();
  if (!LocateLedgerRow(*src.tables.ledger, ident)) return std::nullopt;
  AccountFigures a;
  a.hasRecorded = src.tables.recorded && LocateLedgerRow(*src.tables.recorded, ident);
  ++*src.counter;
  a.months = ReadYearFigures(*src.tables.ledger, a.hasRecorded ? src.tables.recorded : nullptr,
                             src.reportYear, src.contribution);
  a.debt = CarriedDebtOf(*src.account, *src.tables.ledger, src.reportYear);
  return a;
}

// POZ and the upper-cased names of a new print row.
void AppendNamedRow(const CheckSources& src, dbf::Table& print) {
  print.Append();
  print.FieldByName("POZ").SetAsInteger(*src.counter);
  for (const char* f : {"FAM", "IMA", "OTCH", "TN"})
    print.FieldByName(f).SetAsString(tx::Upper(src.account->FieldByName(f).AsString()));
}

void WriteCarriedDebt(dbf::Table& print, const CarriedDebt& debt) {
  print.FieldByName("STR_OLD").SetAsFloat(debt.insurance);
  print.FieldByName("NAK_OLD").SetAsFloat(debt.funded);
}

}  // namespace

int AddPaidCheckRow(const CheckSources& src, dbf::Table& print) {
  auto a = ReadAccountFigures(src);
  if (!a) return 1;
  YearCheck check = ComputeYearCheck(a->months, src.reportYear, a->hasRecorded);
  AppendNamedRow(src, print);
  print.FieldByName("STR").SetAsFloat(check.accruedInsurance + a->debt.insurance);
  print.FieldByName("NAK").SetAsFloat(check.accruedFunded + a->debt.funded);
  print.FieldByName("STR_PR").SetAsFloat(check.paidInsurance);
  print.FieldByName("NAK_PR").SetAsFloat(check.paidFunded);
  WriteCarriedDebt(print, a->debt);
  return 1;
}

int AddPaidByPeriodRow(const CheckSources& src, dbf::Table& print) {
  auto a = ReadAccountFigures(src);
  if (!a) return 1;
  PeriodCheck check = ComputePeriodCheck(a->months, src.reportYear, a->hasRecorded);
  AppendNamedRow(src, print);
  for (int n = 1; n <= 4; ++n) {
    print.FieldByName(tx::Format("STR%i", n)).SetAsFloat(check.accruedInsurance[n - 1]);
    print.FieldByName(tx::Format("NAK%i", n)).SetAsFloat(check.accruedFunded[n - 1]);
    print.FieldByName(tx::Format("STR_PR%i", n)).SetAsFloat(check.paidInsurance[n - 1]);
    print.FieldByName(tx::Format("NAK_PR%i", n)).SetAsFloat(check.paidFunded[n - 1]);
  }
  WriteCarriedDebt(print, a->debt);
  return 1;
}

namespace {

using RowFn = int (*)(const CheckSources&, dbf::Table&);

// Empties the print table of the report folder, numbers and fills it for the selected
// accounts in surname order, and shows the template: the frame of the other check reports.
void FillAndPrint(core::AccountList& main, const char* printTable, const std::string& templateName,
                  RowFn addRow) {
  const int year = core::State().ReportYear;
  CheckSources src{main.AdsSpsLs, PaidTablesOfYear(year), year, ProgramContribution(),
                   &DocumentCounter};
  if (!src.tables.ledger) return;
  dbf::Table& print = *main.IndsTable;
  reportout::RunCheckReport(main, printTable, "poz_fm_r", [&] { return addRow(src, print); }, templateName);
}

}  // namespace

void CheckPaidAgainstAccrued(core::AccountList& main) {
  FillAndPrint(main, "prv_prch.DBF", "prv_prch.frf", &AddPaidCheckRow);
}

void SpreadPaidByPeriods(core::AccountList& main) {
  FillAndPrint(main, "prch_per.DBF",
               core::State().ReportYear > 2010 ? "prch_per.frf" : "prch_per1.frf",
               &AddPaidByPeriodRow);
}

}  // namespace ledgers
