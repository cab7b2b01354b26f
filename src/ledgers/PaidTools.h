#pragma once
// The tools that rewrite the paid contributions of the ledgers of 2010 to 2013 (the
// recalculation dialog FrmPeresch): the current paid totals of a period, paid = accrued
// from the start of the year or month by month, and the proportional redistribution of new
// paid totals over the accounts.
//
// Every tool walks the account table itself, in the order the main window shows it: an
// account takes part when it is selected (PRIZ) or "all accounts" is on, and only when it
// has a ledger row. Each account's row is posted before the walk moves on.
//
// The four paid parts, always handled in this order: insurance at the standard tariff
// (NLS), insurance on the second base (NLSP: reduced tariff up to 2012, civil-law contract
// in 2013), funded (NLN), funded on the second base (NLNP). The two insurance parts count
// towards insuranceTotal, the two funded parts towards fundedTotal.
#include <functional>

#include "ledgers/PaidChecks.h"
#include "platform/dbf/table.h"

namespace ledgers {

// One run of a tool.
struct PaidRecalc {
  dbf::Table* accounts = nullptr;  // the account table (AdsSpsLs), walked in its order
  PaidTables tables;               // the era's ledger and recorded accruals
  int reportYear = 0;
  ContributionFn contribution;
  bool allAccounts = false;        // "По всем ЛС"
  int firstMonth = 1;              // m1
  int lastMonth = 12;              // m2
  // Running totals of the period's paid amounts (or, in the redistribution, of the part of
  // the new totals not yet placed).
  double insuranceTotal = 0;
  double fundedTotal = 0;
};

// A period of whole months 1..12 with the last not before the first.
bool ValidPaidPeriod(int firstMonth, int lastMonth);

// Visits every account that takes part, with its ledger row current and its recorded row
// looked up (`hasRecorded`). `visit` returns false to end the walk; `beforeEach`, when
// given, is asked before every account row and ends the walk when it returns false. The
// account table's controls are disabled during the walk; a pending ledger row is posted at
// the end.
void WalkPaidAccounts(PaidRecalc& r, const std::function<bool(bool hasRecorded)>& visit,
                      const std::function<bool()>& beforeEach = nullptr);

// insuranceTotal / fundedTotal := the paid amounts (NLS + NLSP, NLN + NLNP) of the months
// m1..m2 over the accounts that take part, whatever the months' categories.
void SumCurrentPaid(PaidRecalc& r);

// For the current account (its ledger row current, its recorded row searched): brings the
// paid amounts of months 1..m2 to the accruals of the periods closed by then plus the
// carried debt, the whole correction going into month m2. mode 0 adds the account's new
// paid amounts of months m1..m2 to the totals, mode 1 subtracts them.
void SetAccountPaidToCalculated2010(PaidRecalc& r, bool hasRecorded, int mode);
void SetAccountPaidToCalculated2013(PaidRecalc& r, bool hasRecorded, int mode);
// The era's variant by the reporting year.
void SetAccountPaidToCalculated(PaidRecalc& r, bool hasRecorded, int mode);

// "С начала года": the totals start at 0 and end as the new paid amounts of the period.
void SetPaidToCalculatedFromYearStart(PaidRecalc& r);

// "Помесячно" (years up to 2012): every month m1..m2 whose category is set gets its
// accrual, the rounding residue of each part going into month m2. Totals end at 0.
void SetPaidToCalculatedMonthly(PaidRecalc& r);

struct RedistributeOptions {
  double insuranceFactor = 1;  // kS, five decimals
  double fundedFactor = 1;     // kN, four decimals
  double newInsurance = 0;     // the new paid totals of the period
  double newFunded = 0;
  bool dismissedGetAll = true;     // "Выплата уволенным всех сумм"
  bool capAtAccrued = true;        // "Уплаченный с начала года <= начисленному"
};

// "Разнести по ЛС": scales the paid amounts of months m1..m2 by the factors (a part whose
// category is blank in a month gets 0), optionally caps each account's paid amounts since
// the start of the year at its accruals, gives accounts dismissed by the end of month m2
// paid = accrued, and places what is left of the new totals on the standard columns of
// month m2 of the accounts in table order. Totals end as the part that could not be placed.
void RedistributePaid(PaidRecalc& r, const RedistributeOptions& o);

}  // namespace ledgers
