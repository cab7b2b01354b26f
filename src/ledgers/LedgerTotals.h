#pragma once
// Quarter totals and computed contributions of the ledgers from 2013, free of windows so
// that the editors, the payroll import and the tax-office report compute the same kopecks.
//
//   auto months = ledgers::ReadMonths2017(*bs2017, pn2012, lg2014);
//   ledgers::LedgerTotals t = ledgers::ComputeTotals2017(months, contribution);
//   double shown = ledgers::DisplayedAmount(t.computed[1]);   // "Нач.взносов" of quarter 2
//
// Rounding to kopecks is Round2 (RoundHalfUp of the amount times 100, times 0.01). The
// comparisons with 0.03 and 0.04 are strict comparisons of doubles, as the stored ledgers
// of earlier runs were made with them.
#include <array>
#include <functional>
#include <string>

#include "platform/dbf/table.h"

namespace ledgers {

// The contribution of a base for a part (1 insurance, 0 funded) and a category text; a text
// shorter than two characters stands for the account's own category. Unrounded.
using CategoryContributionFn =
    std::function<double(double base, int part, const std::string& category)>;

// The additional-tariff families of lg2014.dbf / lg2017.dbf in the order of the editors:
// work 1 (subpoint 1) class 4, 3.4, 3.3, 3.2, 3.1, then work 2 the same. The column of a
// month is the stem and the month ("S341" + 10 = "S34110").
inline constexpr std::array<const char*, 10> kTariffFamilies = {
    "S41", "S341", "S331", "S321", "S311", "S42", "S342", "S332", "S322", "S312"};

// One month of a ledger row, whatever table each value comes from.
struct LedgerMonth {
  std::string tp;   // category code as stored
  double ns = 0, nn = 0, sum = 0, sump = 0;
  double nsd = 0, nnd = 0;            // civil-law contracts (2013)
  double nss = 0, nns = 0;
  double nls = 0, nln = 0;            // contributions: pn2012.dbf (2014 on), bs2013.dbf (2013)
  double nlsp = 0, nlnp = 0;          // paid on civil-law contracts (2013)
  double storedNls = 0, storedNln = 0;  // pn2012.dbf beside the 2013 ledger
  std::array<double, 10> tariff{};    // lg2014.dbf by kTariffFamilies
};
using LedgerMonths = std::array<LedgerMonth, 12>;

// Reading the current rows. A null table (or a closed one) reads as zeros.
// 2014-2016 and from 2017: the main ledger (bs2013.dbf / bs2017.dbf), pn2012.dbf for NLS,
// lg2014.dbf for the tariff families.
LedgerMonths ReadMonths2017(dbf::Table* main, dbf::Table* contributions, dbf::Table* tariffs);
// From 2020, ml2020.dbf: TP, NS, NN, SUM, SUMP and NLS of the row itself.
LedgerMonths ReadMonths2020(dbf::Table* reduced);
// 2013: every column of bs2013.dbf, and NLS/NLN of pn2012.dbf as storedNls/storedNln.
LedgerMonths ReadMonths2013(dbf::Table* main, dbf::Table* contributions);

// Quarter sums of a ledger (index 0..3 = quarters 1..4).
struct QuarterSums {
  std::array<double, 4> ns{}, nn{}, sum{}, sump{}, nsd{}, nnd{}, nss{}, nns{}, nls{}, nln{},
      nlsp{}, nlnp{}, storedNls{}, storedNln{};
  std::array<std::array<double, 4>, 10> tariff{};  // by kTariffFamilies
};
QuarterSums SumQuarters(const LedgerMonths& months);

struct LedgerTotals {
  QuarterSums sums;
  std::array<double, 4> computed{};           // "Нач.взносов" of each quarter
  std::array<double, 12> monthContribution{};  // 2017 and 2020 only
  int categoryCount = 0;                       // distinct codes of two characters or more
};

// The totals of the ledgers from 2017 (and, fed from ml2020.dbf, of the reduced tariffs):
// per category (at most two) the month's contribution is the difference of the rounded
// contributions on the year-to-date base, so that the months add up to the rounded
// contribution of the whole base; a quarter from the second on in which the base exceeded
// the limit takes the lower year-to-date figure when the two differ by less than three
// kopecks. With more than two categories in a year every month keeps its own rounded
// contribution and the quarter is their sum.
LedgerTotals ComputeTotals2017(const LedgerMonths& months, const CategoryContributionFn& contribution);

// The totals of 2014-2016: the quarter's contribution is the rounded sum of the unrounded
// monthly contributions; the same limit rule as from 2017 with the unrounded year-to-date
// figure. No monthly contributions.
LedgerTotals ComputeTotals2014(const LedgerMonths& months, const CategoryContributionFn& contribution);

// The totals of 2013: per quarter the insurance (I) and funded (F) contributions on the
// labour (1) and civil-law (2) bases; I1/F1 take the stored quarter figure of pn2012.dbf
// minus the civil-law part when the computed total differs from it by less than a rouble.
struct Totals2013 {
  QuarterSums sums;
  std::array<double, 4> insurance1{}, funded1{}, insurance2{}, funded2{};
};
Totals2013 ComputeTotals2013(const LedgerMonths& months, const CategoryContributionFn& contribution);

// The eight "Итого" of the 2011-2012 ledger (bs_sum.dbf): standard tariff SUM, NLS, NLN,
// OB_D and reduced tariff SUMP, NLSP, NLNP, OB_DN, each counted only in the months whose
// category of that tariff (trimmed) is not empty.
std::array<double, 8> ComputeTotals2011(dbf::Table& bsSum);

// The amount as the editors show it ("%12.2f") read back as a number.
double DisplayedAmount(double v);

// The three stored contributions of quarter q (1..4) after a re-spread: from 2017 the first
// two months keep their computed contributions and the last takes the rest of the displayed
// quarter total; in 2014-2016 the whole displayed total goes to the last month.
std::array<double, 3> Respread2017(const LedgerTotals& t, int quarter);
std::array<double, 3> Respread2014(const LedgerTotals& t, int quarter);

// Whether the stored contributions of a quarter exceed its displayed total by more than 0
// and less than 0.04 (the rounding a payroll import leaves behind).
bool NeedsRespread(double storedQuarter, double displayedTotal);

// Writes the three values into NLS of the quarter's months of `t`, putting it into edit
// state first; nothing is posted. A quarter outside 1..4 writes nothing (and the two
// re-spreads give zeros for it).
void WriteQuarterNls(dbf::Table& t, int quarter, const std::array<double, 3>& values);

}  // namespace ledgers
