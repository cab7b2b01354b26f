#pragma once
// Small routines every subsystem calls: rounding, amount text, period codes and bounds.
// They hold no state of their own except the shared period code of the main window's
// unit; the ones that need the current account are members of the account list
// (core/account_list.h).
#include <string>
#include <string_view>

#include "platform/text/date.h"

// Rounds to a whole number, half up: floor(x), plus one when the fraction taken to four
// decimals is 0.5 or more (so -2.5 gives -2). Callers round to kopecks with Round2.
double RoundHalfUp(double x);
// RoundHalfUp(x * 100) * 0.01.
double Round2(double x);
// Equal to the kopeck: the difference rounded to kopecks lies within -0.01 .. 0.01.
bool SameAmount(double a, double b);

// "%12.2lf" trimmed; "%12.0lf" when the amount is exactly 0 or the year is 1997.
std::string FormatAmount(double x, int reportYear);

// An insurance number as the reports write it: trimmed, upper case; eleven digits alone get
// their separators ("12345678964" -> "123-456-789 64"), and when it has 14 characters the
// 12th becomes a blank ("123-456-789-64" -> "123-456-789 64").
std::string NormalizeSnils(std::string_view stored);

// Separator of the short date format: '.' until a year is opened, '/' afterwards.
extern char DateSeparator;
// A date in the short date format ("DD/MM/YYYY" once a year is open); "" for no date.
std::string DateToStr(tx::Date d);

// Cuts trailing blanks (only the space character).
std::string TrimRightSpaces(std::string_view s);

// Period codes of the report dialogs' period list: 0 year, 2 first half, 4 second half,
// 5..8 the quarters. Codes 1 and 3 are not used.
extern int PeriodCode;

// Position 0..6 of the period list ("I-е полугодие", "II-е полугодие", "год",
// "I - й квартал", "II- й квартал", "III-й квартал", "IV-й квартал") -> period code.
// Another position gives -1.
int PeriodCodeOfListPosition(int position);
// Period number of a list position for a reporting year (file names and registers):
// 0 before 2010; 1 2 0 1 2 3 4 in 2010-2013; 1 2 0 3 6 9 0 from 2014.
int PeriodNumberOf(int position, int reportYear);

struct PeriodBounds {
  tx::Date start;
  tx::Date end;
  int firstMonth = 0;
  int monthCount = 0;
};
// Bounds of a period code in a year; false (and `out` untouched) for an unknown code.
bool PeriodBoundsOf(int code, int year, PeriodBounds& out);
