#include "tax/IncomeAllowances.h"

#include "core/statutory_formats.h"
#include "platform/text/strings.h"

namespace tax {

namespace {

// The pairs of the list of the tax office's order of 10.09.2015 No. ММВ-7-11/387@ "Об
// утверждении кодов видов доходов и вычетов" (appendix 1, income codes; appendix 2,
// deduction codes), with the amendments of 22.11.2016 No. ММВ-7-11/633@ and 24.10.2017
// No. ММВ-7-11/820@, read in the public copy the program's code lists come from
// (install/spr/README.md: pazoleatti/testm, ref_income_type.sql and ref_deduction_type.sql).
// The list names each deduction of the 500s and 601 after the income it is taken from
// ("Вычет из стоимости подарков" - "Стоимость подарков"), which gives the pairs:
//   501 gifts 2720; 502 prizes of contests held by decision of the authorities 2730 (2750
//   is the prize of other contests, without a deduction); 503 employer's material aid 2760;
//   504 medicines paid by the employer 2770; 505 prizes of advertising contests 2740;
//   506 material aid of societies of the disabled 2761; 507 aid and gifts to veterans of
//   the Great Patriotic War 2790; 508 material aid at the birth of a child 2762;
//   509 pay in kind from agricultural producers 2791 (2791 left the list with the
//   amendment of 22.11.2016, so for 2015 only); 601 dividends 1010.
// The professional deductions are the expenses of one kind of income and so are tied to it
// the same way: 403, the expenses of a civil contract, to its pay 2010; 404 (expenses
// proven) and 405 (the norm of expenses) to the authors' fees 2201-2209 (2210, paid to an
// author's heirs, is not an author's fee: no professional deduction is named for it).
// 510 (the employer's pension contributions) and the codes added after 2017 (512 ...) name
// no income code of the list: they are not paired. Before 2015 the certificates used the
// list of 17.11.2010 No. ММВ-7-3/611@, whose deductions 403-405, 501-508 and 601 bear the same names
// (a public copy of that list's deduction names was read; its income list was not found);
// the program reads those years' codes from the list above too, and so the same pairs hold
// from 2010, the first year of that list.
constexpr int kFirst = 2010;
constexpr int kOpen = core::kOpenEnd;
constexpr AllowancePair kPairs[] = {
    {"501", "2720", kFirst, kOpen},  {"502", "2730", kFirst, kOpen},
    {"503", "2760", kFirst, kOpen},  {"504", "2770", kFirst, kOpen},
    {"505", "2740", kFirst, kOpen},  {"506", "2761", kFirst, kOpen},
    {"507", "2790", kFirst, kOpen},  {"508", "2762", kFirst, kOpen},
    {"509", "2791", 2015, 2015},     {"601", "1010", kFirst, kOpen},
    {"403", "2010", kFirst, kOpen},
    {"404", "2201", kFirst, kOpen}, {"404", "2202", kFirst, kOpen},
    {"404", "2203", kFirst, kOpen}, {"404", "2204", kFirst, kOpen},
    {"404", "2205", kFirst, kOpen}, {"404", "2206", kFirst, kOpen},
    {"404", "2207", kFirst, kOpen}, {"404", "2208", kFirst, kOpen},
    {"404", "2209", kFirst, kOpen},
    {"405", "2201", kFirst, kOpen}, {"405", "2202", kFirst, kOpen},
    {"405", "2203", kFirst, kOpen}, {"405", "2204", kFirst, kOpen},
    {"405", "2205", kFirst, kOpen}, {"405", "2206", kFirst, kOpen},
    {"405", "2207", kFirst, kOpen}, {"405", "2208", kFirst, kOpen},
    {"405", "2209", kFirst, kOpen},
};

}  // namespace

std::span<const AllowancePair> AllowancePairs() { return kPairs; }

bool IsAllowanceOfIncome(std::string_view allowance, std::string_view income, int year) {
  allowance = tx::TrimView(allowance);
  income = tx::TrimView(income);
  if (allowance.empty() || income.empty()) return false;
  for (const AllowancePair& p : kPairs) {
    if (allowance != p.allowance || year < p.firstYear || year > p.lastYear) continue;
    if (income == p.income) return true;
  }
  return false;
}

}  // namespace tax
