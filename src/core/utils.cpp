#include "core/utils.h"

#include <cfenv>
#include <cmath>

#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

int PeriodCode = 0;
char DateSeparator = '.';

std::string DateToStr(tx::Date d) { return d.ToDmy(DateSeparator); }

double RoundHalfUp(double x) {
  double f = std::floor(x);
  // The fraction is taken as a currency value of four decimals, as the amounts are kept.
  double units = std::nearbyint(x * 10000.0) - std::nearbyint(f * 10000.0);
  return units < 5000.0 ? f : f + 1.0;
}

double Round2(double x) { return RoundHalfUp(x * 100.0) * 0.01; }

bool SameAmount(double a, double b) {
  double d = Round2(a - b);
  return d >= -0.01 - 1e-9 && d <= 0.01 + 1e-9;
}

std::string FormatAmount(double x, int reportYear) {
  const char* fmt = (reportYear == 1997 || x == 0.0) ? "%12.0lf" : "%12.2lf";
  return tx::Trim(tx::Format(fmt, x));
}

std::string NormalizeSnils(std::string_view stored) {
  std::string s = tx::Upper(tx::TrimView(stored));
  if (tx::CharCount(s) == 14) {
    std::size_t at = tx::ByteOffsetOfChar(s, 11);
    std::size_t next = tx::ByteOffsetOfChar(s, 12);
    // Built anew rather than replaced in place: g++ 12 warns (-Wrestrict) on the in-place form.
    return s.substr(0, at) + ' ' + s.substr(next);
  }
  return s;
}

std::string TrimRightSpaces(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

int PeriodCodeOfListPosition(int position) {
  static const int codes[] = {2, 4, 0, 5, 6, 7, 8};
  return position >= 0 && position <= 6 ? codes[position] : -1;
}

int PeriodNumberOf(int position, int reportYear) {
  static const int y2010[] = {1, 2, 0, 1, 2, 3, 4};
  static const int y2014[] = {1, 2, 0, 3, 6, 9, 0};
  if (position < 0 || position > 6 || reportYear < 2010) return 0;
  return reportYear < 2014 ? y2010[position] : y2014[position];
}

bool PeriodBoundsOf(int code, int year, PeriodBounds& out) {
  int first, count;
  switch (code) {
    case 0: first = 1; count = 12; break;
    case 2: first = 1; count = 6; break;
    case 4: first = 7; count = 6; break;
    case 5: first = 1; count = 3; break;
    case 6: first = 4; count = 3; break;
    case 7: first = 7; count = 3; break;
    case 8: first = 10; count = 3; break;
    default: return false;
  }
  int last = first + count - 1;
  out.start = tx::FirstDayOfMonth(year, first);
  out.end = tx::LastDayOfMonth(year, last);
  out.firstMonth = first;
  out.monthCount = count;
  return true;
}
