#pragma once
// Reports over the contribution ledgers that write no file for the Fund: each fills a print
// table of the report folder with one row per selected person, lists it by surname and shows
// it through its template. The program only adds up; the templates put the columns side by
// side for the user to compare.
//
//   64_all.DBF  / 64_all.frf   СЗВ-6-4 base sums of 2013, per quarter (bs2013.dbf)
//   prv2014.DBF / prv2014.frf  sums for РСВ-1 from 2014, per quarter (bs2013/bs2017, pn2012, lg2014)
//   63_prov.DBF / 63_prov.frf  quarterly bases of pn_sum.dbf beside those of the СЗВ-6-3 ledger
//   63_all.DBF  / 63_all.frf   year's СЗВ-6-3 totals (bs_sum.dbf)
//
// A month counts only when it has a payer category (its TP text, trimmed, is not blank).
#include <array>
#include <functional>
#include <string>

#include "platform/dbf/table.h"
#include "reportout/CommandSupport.h"

namespace core { class AccountList; }

namespace quarterly {

// Quarter 1..4 of month 1..12.
inline int QuarterOfMonth(int month) { return (month - 1) / 3 + 1; }

// Totals per quarter; index 0 is the first quarter.
using QuarterSums = std::array<double, 4>;

// Base sums of one person's bs2013.dbf row (current row of `ledger`) for СЗВ-6-4: payments
// (NS + NSD), within the limit (SUM + SUMP), above it (NN + NND), additional-tariff bases
// (NSS, NNS).
struct Szv64BaseSums {
  QuarterSums osn{}, bs{}, prev{}, st1{}, st2{};
};
Szv64BaseSums ComputeSzv64BaseSums(dbf::Table& ledger);

// Sums for РСВ-1 of one person: the ledger row (NS, NN, SUM, SUMP, NSS, NNS), its pn2012.dbf
// row (NLS; null: none) and its lg2014.dbf row (the subclass bases; null: none). The
// additional-tariff bases DP1/DP2 are NSS/NNS of the ledger plus the lg2014.dbf columns of
// the first/second part.
struct Rsv1Sums {
  QuarterSums ns{}, nn{}, sum{}, sump{}, nls{}, dp1{}, dp2{};
};
Rsv1Sums ComputeRsv1Sums(dbf::Table& ledger, dbf::Table* contributions, dbf::Table* tariffs);

// The sum of the eight СЗВ-6-3 amounts of every month of one bs_sum.dbf row, signs kept.
double Szv63AmountSum(dbf::Table& szv63);

// Quarterly bases of the quarterly ledger (pn_sum.dbf row, null: none) and of the СЗВ-6-3
// ledger (bs_sum.dbf row, null: none): SUM/SUMP of a month with a first/second category, and
// NLS + OB_D / NLSP + OB_DN of the СЗВ-6-3 months with a first/second category.
struct Szv63Check {
  QuarterSums quarterly{}, szv63{};
};
Szv63Check ComputeSzv63Check(dbf::Table* quarterlyLedger, dbf::Table* szv63);

// The year's СЗВ-6-3 totals: all payments (SUM + NLN, SUMP + NLNP) and the payments subject
// to contributions (NLS + OB_D, NLSP + OB_DN).
struct Szv63Totals {
  double all = 0, obl = 0;
};
Szv63Totals ComputeSzv63Totals(dbf::Table& szv63);

// The frame of every report here (reportout/CommandSupport.h).
using reportout::RunCheckReport;

// Per-account steps: each appends the current account's row (or, for the selection, sets
// its mark) and returns 1.
int AddSzv64BaseSumsRow(core::AccountList& main);
int AddRsv1SumsRow(core::AccountList& main);
int SelectNonZeroSzv63Sums(core::AccountList& main);
int FillSzv63CheckRow(core::AccountList& main);
int FillSzv63SumsRow(core::AccountList& main);

}  // namespace quarterly
