#pragma once
// The income-tax rate groups, as data: what every part of the program knows of a group (its
// rate, its budget code, where its tax figures are kept, its tab and column in the window
// "Суммы для НДФЛ") is one row of this table per group and span of years; a year in which a
// group's rate or code changes starts a new row. The income rows (NAL_SUM.DBF), OKATO.DBF
// and the certificate prints number the groups by their PRZ/PR, 0 to 5.
//
//   const core::RateGroup& g = core::RateGroupOf(core::kGroup15, 2024);
//   ... g.Rate(resident), g.sideFile (".15"), g.fileKbk ...
#include <span>

#include "core/statutory_formats.h"

namespace core {

// The groups a rule of a file or window names by what they are.
inline constexpr int kGroupMain = 0;         // 13 % (a non-resident's 30 % before 2011)
inline constexpr int kGroup35 = 1;           // 35 %
inline constexpr int kGroupDividends = 2;    // dividends, 9 % then 13 %
inline constexpr int kGroup30 = 3;           // 30 %
inline constexpr int kGroup15 = 4;           // 15 %: from 2021 the part of an income above five million
inline constexpr int kGroupDividends15 = 5;  // 15 % dividends
inline constexpr int kRateGroups = 6;
// How many groups keep their tax figures in the account's fields, and in side files.
inline constexpr int kAccountFieldGroups = 3;
inline constexpr int kSideFileGroups = 3;

// Which groups take the fixed advance payments of a foreign worker (AVANS_PL1).
enum class AdvancePayments {
  None,
  First,  // what the group's tax leaves of them
  Rest,   // what the first group left
};

// A row names its members ({.group = kGroup30, .rate = 30, ...}); one it leaves out has the
// value given here. Every row of a group has the same tab, place of the figures, advance
// payments, offset and merge (checked when the table is compiled).
struct RateGroup {
  int group = 0;  // PRZ of an income row, the tab and column of the window
  int firstYear = kFirstYear, lastYear = kOpenEnd;
  int rate = 0;             // percent
  int nonResidentRate = 0;  // a non-resident's percent where it is another (0: rate)
  const char* tab = nullptr;    // the window's tab: "13%(30%)"
  const char* title = nullptr;  // the title of the window's column of totals: "13% (30%)"
  // The tax figures: in the account's fields PD_NAL<n>, VZ_NAL<n> ... of this number (1..3),
  // or in the person's side file <TN><sideFile> of the year folder (0 here).
  int fieldNumber = 0;
  const char* sideFile = nullptr;  // ".rez", ".15", ".15d"
  bool mergedSideFile = false;     // a merge of duplicate accounts sums the side file
  // The budget code of the group's block in the 6-НДФЛ appendix and on the certificate
  // prints (the employee's certificate, "6-НДФЛ (2 страница)"); nullptr: the code of the
  // settings (КБК). From 2023 every print states the code the file states.
  const char* fileKbk = nullptr;
  const char* printKbk = nullptr;
  // The code a new territory share of the group (OKATO.DBF) starts with; nullptr: none.
  const char* shareKbk = nullptr;
  const char* shareKbkNonResident = nullptr;
  AdvancePayments advance = AdvancePayments::None;
  // The account's field of the profit tax offset against the group's tax (ZCH_NAL3).
  const char* offsetField = nullptr;
  bool dividends = false;
  // Income here makes an account one "with income" ("Не нулевой НДФЛ").
  bool countsAsIncome = true;
  // "Отрицательная сумма дохода" looks for a negative income here.
  bool searchedForNegative = true;

  constexpr int Rate(bool resident) const { return !resident && nonResidentRate != 0 ? nonResidentRate : rate; }
  constexpr bool InAccountFields() const { return fieldNumber != 0; }
};

// Every row, by group, years in order.
std::span<const RateGroup> RateGroups();

// The row of `group` (0..5) for reporting year `year`; the last row of the group when no year
// is given (for what stays the same through the years: its tab and where its figures are).
// nullptr for a number that is no group.
const RateGroup* RateGroupOf(int group, int year = kOpenEnd);

// The place of a side-file group among the side-file groups (0..kSideFileGroups-1), in group
// order; -1 for a group whose figures are in the account's fields or a number of no group.
int SideFileSlot(int group);

}  // namespace core
