#pragma once
// Income reversals in the certificates. A month's income row with a negative amount is a
// recalculation that takes back income of the same code paid earlier in the year; the
// certificate formats take no negative СумДоход, and the offices read such a reversal as
// reducing the income of that code in the months before it. The certificates (2-НДФЛ,
// the 6-НДФЛ appendix) and the prints made with them therefore list the rows netted:
//
//   - a reversal is taken off the rows of its code of its own and the earlier months,
//     the latest first, each row down to 0 at most;
//   - what those rows cannot take comes off the later months of the code, the earliest
//     first (the year's total of the code is what the office sees);
//   - a negative allowance (the deduction of a reversed income) is netted the same way
//     against the allowances of the code, and an allowance a reversal row carries goes
//     with its amount to the first row that took it.
//
// The year's totals of every code stay what the rows add up to; only where a code's total
// is negative does a negative row remain, and the file's check before writing names the
// person (NegativeIncomeTotals).
#include <string>
#include <vector>

namespace dbf { class Table; }

namespace tax {

struct IncomeEntry {
  int month = 0;
  std::string code, allowanceCode;
  double amount = 0, allowance = 0;
  double recorded = 0;    // the amount as the row holds it, before netting
  bool reversal = false;  // a row that was negative before netting
};

// Nets the reversals of one person's rows of one rate group in place (order kept).
void NetIncomeReversals(std::vector<IncomeEntry>& entries);

// The rows of `t` in its current view (fields MES, DOXOD, SUM_DOX, SKIDKA, SUM_SKD: the
// filtered income table or DivData), netted.
std::vector<IncomeEntry> NettedIncomeEntries(dbf::Table& t);

// The income codes of the rows of `t` whose year total is below 0, with that total
// (amount or allowance), in the order they first occur; by rate group (PRZ) and code when
// the rows have a group.
struct NegativeTotal {
  int group = 0;
  std::string code;
  double amount = 0;       // the code's total income, when below 0 (else 0)
  double allowance = 0;    // the code's total allowance, when below 0 (else 0)
};
std::vector<NegativeTotal> NegativeIncomeTotals(dbf::Table& t);

}  // namespace tax
