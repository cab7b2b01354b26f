#include "platform/text/date.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/text/strings.h"

namespace tx {

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian), after H. Hinnant.
long DaysFromCivil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long yy = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// 1899-12-30 counted from 1970-01-01.
constexpr long kEpochShift = -25569;

std::optional<Date> g_fixedToday;

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

std::optional<Date> Date::FromYmd(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
  return Date(static_cast<int>(DaysFromCivil(y, m, d) - kEpochShift));
}

Date Date::YmdOrEmpty(int y, int m, int d) { return FromYmd(y, m, d).value_or(Date()); }

void Date::ToYmd(int& y, int& m, int& d) const { CivilFromDays(serial_ + kEpochShift, y, m, d); }

int Date::Year() const {
  int y, m, d;
  ToYmd(y, m, d);
  return y;
}
int Date::Month() const {
  int y, m, d;
  ToYmd(y, m, d);
  return m;
}
int Date::Day() const {
  int y, m, d;
  ToYmd(y, m, d);
  return d;
}

int Date::IsoWeekDay() const {
  // 1970-01-01 was a Thursday (4).
  long z = serial_ + kEpochShift;
  long w = ((z % 7) + 7 + 3) % 7;  // 0 = Monday
  return static_cast<int>(w) + 1;
}

std::string Date::ToDbf() const {
  if (IsEmpty()) return std::string(8, ' ');
  int y, m, d;
  ToYmd(y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

Date Date::FromDbf(std::string_view s) {
  s = TrimView(s);
  if (s.size() != 8 || !AllDigits(s)) return Date();
  int y = ParseIntOr(s.substr(0, 4), 0), m = ParseIntOr(s.substr(4, 2), 0), d = ParseIntOr(s.substr(6, 2), 0);
  return YmdOrEmpty(y, m, d);
}

std::string Date::ToDmy(char sep) const {
  if (IsEmpty()) return "";
  int y, m, d;
  ToYmd(y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d", d, sep, m, sep, y);
  return buf;
}

std::optional<Date> Date::ParseDmy(std::string_view s) {
  s = TrimView(s);
  std::string parts[3];
  int n = 0;
  for (char c : s) {
    if (c == '.' || c == '/' || c == '-') {
      if (++n > 2) return std::nullopt;
    } else {
      parts[n].push_back(c);
    }
  }
  if (n != 2) return std::nullopt;
  for (auto& p : parts)
    if (!AllDigits(p) || p.size() > 4) return std::nullopt;
  if (parts[2].size() != 4) return std::nullopt;
  return FromYmd(ParseIntOr(parts[2], 0), ParseIntOr(parts[1], 0), ParseIntOr(parts[0], 0));
}

std::string Date::ToIso() const {
  if (IsEmpty()) return "";
  int y, m, d;
  ToYmd(y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::optional<Date> Date::ParseIso(std::string_view s) {
  s = TrimView(s);
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  auto y = s.substr(0, 4), m = s.substr(5, 2), d = s.substr(8, 2);
  if (!AllDigits(y) || !AllDigits(m) || !AllDigits(d)) return std::nullopt;
  return FromYmd(ParseIntOr(y, 0), ParseIntOr(m, 0), ParseIntOr(d, 0));
}

Date Date::AddMonths(int n) const {
  int y, m, d;
  ToYmd(y, m, d);
  long total = static_cast<long>(y) * 12 + (m - 1) + n;
  int ny = static_cast<int>(total / 12), nm = static_cast<int>(total % 12) + 1;
  int nd = d > DaysInMonth(ny, nm) ? DaysInMonth(ny, nm) : d;
  return Date(static_cast<int>(DaysFromCivil(ny, nm, nd) - kEpochShift));
}

Date Date::Today() {
  if (g_fixedToday) return *g_fixedToday;
  std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  return YmdOrEmpty(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
}

void Date::SetToday(std::optional<Date> fixed) { g_fixedToday = fixed; }

Date FirstDayOfMonth(int y, int m) { return Date::YmdOrEmpty(y, m, 1); }
Date LastDayOfMonth(int y, int m) { return Date::YmdOrEmpty(y, m, DaysInMonth(y, m)); }

}  // namespace tx
