#pragma once
// The pension contribution due on a base amount for a payer category, by the rules of the
// reporting year and the rates of the year's payer-category table PAY.dbf.
//
//   int group = 0;
//   double due = CalcContributionByCategory(Spisok_ls, 150000, 0, group, "НРИВ");
//
// Rules by reporting year: up to 2004 the rate below 100000, or the regressive scale (bands
// 100000 / 300000 / 600000) when the enterprise card allows it (PR_TAR); 2005-2009 the scale
// 280000 / 600000 always; from 2010 one rate. In 2002-2016 the rates are those of the
// account's birth-year group, so PAY.dbf is filtered to that group ("Pr==\"g\""); the filter
// is set again only when the group changes, and from 2017 it is cleared. Seven categories
// have their base reduced by 100000 (not below 0). Results are not rounded.
//
// A category that PAY.dbf (within the group) does not hold has no rates: its contribution is
// 0, never the rates of whatever row the table stood on.
#include <string>
#include <string_view>

#include "platform/dbf/table.h"

namespace core { class AccountList; }

namespace records {

// Birth-year group of the years 2002-2016: 0 born before the limit (1953 for a man, 1957 for
// a woman), 1 from the limit to 1966, 2 from 1967.
int BirthYearGroup(int birthYear, bool male);

// True for the categories whose base is reduced by 100000 ("НРИВ", "НРОВ", "ФХИВ", "СХИВ",
// "СХОВ", "ИПИВ", "АДИВ"; exact and case-sensitive).
bool HasReducedBase(std::string_view category);

// Rates (percent) and fixed sums of one PAY.dbf row for one part of the contribution.
struct CategoryRates {
  double rate1 = 0;                      // PROC1 / PRC1: below the first threshold
  double band2 = 0, band3 = 0, band4 = 0;  // PROC12..14 / PRC12..14
  double sum2 = 0, sum3 = 0, sum4 = 0;     // BS2..4 / B2..4: due at the thresholds
};
// The rates of the current row of `pay`; part 1 is the insurance part, any other the funded.
CategoryRates ReadRates(dbf::Table& pay, int part);

// The contribution on `base` (already reduced where the category asks) by the scale of
// `reportYear`; `regressive` is the card's PR_TAR, consulted only before 2005.
double ScaleContribution(double base, const CategoryRates& rates, int reportYear, bool regressive);

// What the calculation reads and moves.
struct ContributionSources {
  dbf::Table* pay = nullptr;           // PAY.dbf of the year: its filter and row change
  int* payFilterGroup = nullptr;       // group the filter of `pay` is set to; 3 = none
  dbf::Table* account = nullptr;       // current account: KAT_PAY, DAT_BORN, SEX
  bool regressive = false;             // PR_TAR of the enterprise card
  int reportYear = 0;
};

// The contribution for `base`, `part` and `category` (the account's KAT_PAY when the trimmed
// text is shorter than 2 characters). `group` receives the account's birth-year group.
// Leaves `pay` on the category's row when it was found.
double CalcContribution(const ContributionSources& src, double base, int part, int& group,
                        std::string_view category);

// The category's rate below the first threshold, in percent, with the filter of `pay`
// cleared: PROC1 for part 1, else PRC1. An unknown category gives 15.1 for a part other than
// 1 and 0 for part 1.
double LookupRate(dbf::Table& pay, int part, std::string_view category);

// The sources of the running program: the year's PAY.dbf (AdsPlat of Otdel) with the main
// window's PayFilterGroup, its current account, the enterprise card, the open year. `pay` is
// null while no year is open.
ContributionSources ProgramSources(core::AccountList* form);

}  // namespace records

// The routines as the program's windows and reports call them (`form`: the main window).
double CalcContributionByCategory(core::AccountList* form, double base, int part, int& group,
                                  const std::string& category);
double LookupCategoryRate(core::AccountList* form, int part, const std::string& category);
