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

// The insurance number's control by the Fund's published rule, on the number as stored
// ("123-456-789 64"): the digits at positions 1-3, 5-7, 9-11 weighted 9 down to 1, summed,
// taken modulo 101, 100 counting as 0. A character that is not a digit counts as 0.
int InsuranceControlNumber(std::string_view stored);
// The number formed by the nine digits (positions 1-3, 5-7, 9-11), 0..999999999.
long InsuranceNumberValue(std::string_view stored);
// The control digits at positions 13-14 read as a decimal number: leading blanks are
// skipped, reading stops at the first character that is not a digit, none reads as 0.
int InsuranceStoredControl(std::string_view stored);
// True when the stored number passes the published check. The Fund's published algorithm
// of the control number ("Проверка контрольного числа Страхового номера проводится только
// для номеров больше номера 001-001-998") controls only the larger numbers, so those up to
// 001-001-998, an empty number among them, pass; any larger one needs its control digits
// to equal InsuranceControlNumber.
bool InsuranceNumberValid(std::string_view stored);

// An insurance number as the accounts keep it: "NNN-NNN-NNN NN" when `text` is the number in
// a notation of it (eleven digits alone or parted by blanks, hyphens or dots, the form itself,
// blanks around),
// else `text` as it is (an empty, partial or otherwise mistyped number is kept for the user
// to see and mend).
std::string StoredSnils(std::string_view text);
// True when `s` is "NNN-NNN-NNN NN".
bool SnilsInForm(std::string_view s);

// Personnel numbers and insurance numbers are the keys a person is found by. The blanks that
// pad a key's text are no part of it, on either side: the program and the payroll program
// right-align a personnel number ("      11"), other DBF tools write texts left-justified
// ("11      ", as python3-dbf does), and both name the same person.
std::string PersonKey(std::string_view text);
bool SameTn(std::string_view a, std::string_view b);
// Two insurance numbers are one when their keys are, in any notation StoredSnils knows
// ("12345678964" is "123-456-789 64"); two empty ones are not a match.
bool SameInsuranceNumber(std::string_view a, std::string_view b);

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
