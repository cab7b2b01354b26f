#pragma once
// The deductions that are the untaxed part of one income: a gift, material aid, a prize is
// taxed only above a sum a year (4 000 roubles for most), and the row of such an income
// carries that part as its deduction (SKIDKA, SUM_SKD: 503 beside material aid 2760). Such a
// deduction never exceeds its income: what a row states above it would lower the tax on
// other income. Each deduction code is tied to the income codes it is taken from, as the
// tax office's list of codes names them.
//
//   IsAllowanceOfIncome("503", "2760", 2021)   // true
//   IsAllowanceOfIncome("503", "2000", 2021)   // false: not its income
#include <span>
#include <string_view>

namespace tax {

// A deduction code and an income code it is the untaxed part of, in the reporting years of
// the list that pairs them (a deduction of several incomes has a pair for each).
struct AllowancePair {
  const char* allowance;  // the deduction code, "503"
  const char* income;     // its income code, "2760"
  int firstYear, lastYear;
};

// Every pair, by deduction code.
std::span<const AllowancePair> AllowancePairs();

// Whether `allowance` (SKIDKA) is the deduction of income `income` (DOXOD) in reporting
// year `year`; the codes are compared trimmed.
bool IsAllowanceOfIncome(std::string_view allowance, std::string_view income, int year);

}  // namespace tax
