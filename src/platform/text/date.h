#pragma once
// The program's date: a whole number of days counted from 30.12.1899, the day numbers the
// program's files store (doubles in its own binary files, YYYYMMDD in DBF D fields).
// Day 0 is the empty date. Valid calendar dates run from 01.01.0001 to 31.12.9999.
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tx {

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

class Date {
 public:
  constexpr Date() = default;
  constexpr explicit Date(int serial) : serial_(serial) {}

  // Nothing for a day that does not exist (31.04, 29.02 of a common year, year 0).
  static std::optional<Date> FromYmd(int year, int month, int day);
  // As above, but an impossible date gives the empty date.
  static Date YmdOrEmpty(int year, int month, int day);

  int Serial() const { return serial_; }
  bool IsEmpty() const { return serial_ == 0; }
  explicit operator bool() const { return serial_ != 0; }

  void ToYmd(int& year, int& month, int& day) const;
  int Year() const;
  int Month() const;
  int Day() const;
  // 1 = Monday ... 7 = Sunday.
  int IsoWeekDay() const;

  // "YYYYMMDD"; eight blanks for the empty date (as a DBF D field holds it).
  std::string ToDbf() const;
  // Reads "YYYYMMDD"; blanks, zeros or an impossible date give the empty date.
  static Date FromDbf(std::string_view s);
  // "DD.MM.YYYY" with the given separator; "" for the empty date.
  std::string ToDmy(char sep = '.') const;
  // Reads "D.M.YYYY" / "DD.MM.YYYY" (separators . / -); nothing when it is not a date.
  static std::optional<Date> ParseDmy(std::string_view s);
  // "YYYY-MM-DD"; "" for the empty date.
  std::string ToIso() const;
  static std::optional<Date> ParseIso(std::string_view s);

  Date AddDays(int n) const { return Date(serial_ + n); }
  // Same day n months later; the day is cut to the last day of a shorter month.
  Date AddMonths(int n) const;

  // Today's date, or the date fixed by SetToday (tests, scenario runner).
  static Date Today();
  static void SetToday(std::optional<Date> fixed);

  friend constexpr auto operator<=>(Date a, Date b) = default;
  friend int operator-(Date a, Date b) { return a.serial_ - b.serial_; }

 private:
  int serial_ = 0;
};

// First and last day of a month.
Date FirstDayOfMonth(int year, int month);
Date LastDayOfMonth(int year, int month);

}  // namespace tx
