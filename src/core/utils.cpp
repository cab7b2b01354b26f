#include "core/utils.h"

#include <cfenv>
#include <cmath>
#include <vector>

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
  const std::string s = tx::Upper(tx::TrimView(stored));
  // Eleven digits alone ("30001484484", as typed or as other programs export it) are the
  // same number without its separators.
  if (s.size() == 11 && s.find_first_not_of("0123456789") == std::string::npos)
    return s.substr(0, 3) + "-" + s.substr(3, 3) + "-" + s.substr(6, 3) + " " + s.substr(9, 2);
  if (tx::CharCount(s) != 14) return s;
  // Built anew rather than replaced in place: the blank takes the 12th character's place.
  const std::size_t at = tx::ByteOffsetOfChar(s, 11);
  const std::size_t next = tx::ByteOffsetOfChar(s, 12);
  return s.substr(0, at) + " " + s.substr(next);
}

bool SnilsInForm(std::string_view s) {
  bool form = s.size() == 14;
  for (std::size_t i = 0; form && i < s.size(); ++i)
    form = i == 3 || i == 7 ? s[i] == '-' : i == 11 ? s[i] == ' ' : s[i] >= '0' && s[i] <= '9';
  return form;
}

std::string StoredSnils(std::string_view text) {
  const std::string s = NormalizeSnils(text);
  if (SnilsInForm(s)) return s;
  // Eleven digits parted otherwise ("200 000 007 25", "200.000.007.25", "123-456-78964") are
  // the same number too.
  std::string digits;
  for (char c : tx::TrimView(text)) {
    if (c >= '0' && c <= '9')
      digits += c;
    else if (c != ' ' && c != '-' && c != '.')
      return std::string(text);
  }
  return digits.size() == 11 ? NormalizeSnils(digits) : std::string(text);
}

std::string PersonKey(std::string_view text) { return tx::Trim(text); }

bool SameTn(std::string_view a, std::string_view b) { return tx::TrimView(a) == tx::TrimView(b); }

bool SameInsuranceNumber(std::string_view a, std::string_view b) {
  const std::string x = PersonKey(StoredSnils(PersonKey(a)));
  return !x.empty() && x == PersonKey(StoredSnils(PersonKey(b)));
}

namespace {

// The characters of a text (UTF-8 code points), so that positions count characters.
std::vector<char32_t> Chars(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t p = 0; p < s.size();) out.push_back(tx::NextCodePoint(s, p));
  return out;
}

int DigitAt(const std::vector<char32_t>& c, std::size_t pos1) {
  if (pos1 == 0 || pos1 > c.size()) return 0;
  const char32_t ch = c[pos1 - 1];
  return ch >= U'0' && ch <= U'9' ? static_cast<int>(ch - U'0') : 0;
}

constexpr std::size_t kDigitPositions[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};

// Numbers up to this one carry no checked control digits.
constexpr long kLastUncheckedNumber = 1001998;

}  // namespace

int InsuranceControlNumber(std::string_view stored) {
  const std::vector<char32_t> c = Chars(stored);
  int sum = 0;
  for (int i = 0; i < 9; ++i) sum += (9 - i) * DigitAt(c, kDigitPositions[i]);
  const int control = sum % 101;
  return control == 100 ? 0 : control;
}

long InsuranceNumberValue(std::string_view stored) {
  const std::vector<char32_t> c = Chars(stored);
  long v = 0;
  for (std::size_t pos : kDigitPositions) v = v * 10 + DigitAt(c, pos);
  return v;
}

int InsuranceStoredControl(std::string_view stored) {
  std::vector<char32_t> c = Chars(stored);
  if (c.size() > 14) c.resize(14);
  std::size_t i = 12;  // position 13
  while (i < c.size() && c[i] == U' ') ++i;
  int v = 0;
  for (; i < c.size() && c[i] >= U'0' && c[i] <= U'9'; ++i) v = v * 10 + static_cast<int>(c[i] - U'0');
  return v;
}

bool InsuranceNumberValid(std::string_view stored) {
  if (InsuranceNumberValue(stored) <= kLastUncheckedNumber) return true;
  return InsuranceControlNumber(stored) == InsuranceStoredControl(stored);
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
