/*
 * Parses xBase-style expressions over a DBF table's fields into a tree, evaluates that tree
 * against one record at a time, and converts between stored field bytes and numbers, dates,
 * logicals and index keys. Text goes through Tokenize, then Parser, which checks types and binds
 * field names to positions, so evaluation can trust the type in each node. Eval and Test walk the
 * tree through EvalNode and the typed readers TextOf, NumOf, DateOf and BoolOf, which take field
 * bytes from a RecordAccess. Text stays in the table's code page during evaluation; literals are
 * encoded into it at parse time, and Evaluate decodes the result. Nodes are shared and not changed
 * once built, so Rebound can make an expression with new literals by copying just the branches
 * that differ.
 */
#include "platform/dbf/expr.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/dbf/bytes.h"
#include "platform/text/date.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace dbf {

using detail::TrimPadding;

namespace {

// EqPartial is the "=" of the language, where a text matches when it begins with the right side;
// EqExact is "==", where trailing padding is ignored but the rest must agree. Outside texts the
// two behave alike. None marks nodes that carry no operator.
enum class Op {
  None, Add, Sub, Mul, Div, Mod, EqPartial, EqExact, Ne, Lt, Le, Gt, Ge, Contains, Neg, Plus,
};

enum class Fn {
  Deleted, RecNo, Str, Dtos, Dtoc, Ctod, Stod, Upper, Lower, Trim, LTrim, AllTrim, Substr,
  Left, Right, Len, Val, Iif, Empty, Year, Month, Day, Abs, Int, Round,
};

// Day numbers count from 30.12.1899 as day 0, and 0 doubles as the empty date. These two bounds
// are the days DayNumber lets through.
constexpr int kFirstDay = -693593;  // 01.01.0001
constexpr int kLastDay = 2958465;   // 31.12.9999

// A field too short to hold four bytes reads as 0 instead of reading past its end.
std::uint32_t ReadU32(std::string_view raw) { return raw.size() < 4 ? 0 : detail::GetU32(raw.data()); }

// Strips blanks and NUL bytes from both ends without copying; the result is a view into the
// argument and lives no longer than it does. A field of nothing but padding comes back empty,
// which callers take as "no value".
std::string_view TrimBlanks(std::string_view s) {
  // A stored number stands right-aligned behind its blanks: eight of them at a look.
  while (s.size() >= 8 && (detail::GetU64(s.data()) & detail::kNotPadding) == 0) s.remove_prefix(8);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  return TrimPadding(s);
}

// Leading number of a text (VAL): blanks, sign, digits, one decimal point.
double LeadingNumber(std::string_view s) {
  // For example " -12,5 kg" is cut to "-12,5", becomes "-12.5" and gives -12.5. A second point
  // ends the number, so "1.2.3" gives 1.2.
  s = TrimBlanks(s);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  bool dot = false;
  while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || (!dot && (s[i] == '.' || s[i] == ',')))) {
    if (s[i] == '.' || s[i] == ',') dot = true;
    ++i;
  }
  std::string t(s.substr(0, i));
  std::replace(t.begin(), t.end(), ',', '.');
  // from_chars takes a leading minus but not a plus, so the plus has to go first.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  double v = 0;
  // The error code is not needed: with no digits to read, from_chars leaves v untouched and the
  // result is 0.
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

// These powers are exact as doubles, which the single rounding in ShortDecimal depends on. Both
// tables stop at 15, so an index must be checked against that before use.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr std::uint64_t kPow10Whole[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
                                         10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
                                         100000000000ull, 1000000000000ull, 10000000000000ull,
                                         100000000000000ull, 1000000000000000ull};

// "-123.45" and the like with at most 15 digits, read without from_chars: the digits make
// an exact whole number and one division by an exact power of ten rounds it correctly, so
// the value is the one from_chars gives. Places past `decimals` (when not -1) are rounded
// off on the digits themselves, half up as amounts are rounded to kopecks (-0.005 gives 0).
// nullopt for anything else (from_chars decides).
std::optional<double> ShortDecimal(std::string_view s, int decimals) {
  std::size_t i = 0;
  const bool neg = !s.empty() && s[0] == '-';
  if (neg) ++i;
  std::uint64_t m = 0;
  int digits = 0, fraction = 0;
  bool dot = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      // Leading zeros count as digits too. Fifteen digits keep m below 10^15, under the 2^53 up to
      // which a double holds whole numbers exactly; longer texts go to from_chars.
      if (++digits > 15) return std::nullopt;
      m = m * 10 + static_cast<unsigned>(c - '0');
      if (dot) ++fraction;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      return std::nullopt;
    }
  }
  // A dot needs digits on both sides, as stored numbers have them.
  if (digits == 0 || (dot && (fraction == 0 || fraction == digits))) return std::nullopt;
  if (decimals >= 0 && fraction > decimals) {
    // The dropped places are the remainder of a whole division. "2.345" to 2 places: m = 2345, cut
    // = 10, rest = 5, so 234 goes up to 235 and gives 2.35. For "-2.345" the half stays down at
    // 234 and gives -2.34, since half up means towards plus infinity. Fraction is smaller than the
    // digit count here, so the table index is at most 14.
    const std::uint64_t cut = kPow10Whole[fraction - decimals];
    const std::uint64_t rest = m % cut;
    m = m / cut + ((neg ? rest > cut - rest : rest >= cut - rest) ? 1u : 0u);
    fraction = decimals;
  }
  const double v = static_cast<double>(m) / kPow10[fraction];
  return neg ? -v : v;
}

// Any other number text, read whole by from_chars: nullopt unless all of it is the number.
std::optional<double> WholeNumber(std::string_view s, int decimals) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops quietly at the first character it can't use and also accepts "inf" and "nan",
  // so both the end position and finiteness are checked.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  // Above this bound, 1e13 for 2 decimals, the scaled value would reach 1e15, where a double has
  // few bits left for the fraction; such values are kept unrounded. Below it, floor(x + 0.5)
  // rounds halves the same way as ShortDecimal, so both routes agree on negative amounts.
  if (decimals >= 0 && decimals <= 15 && std::fabs(v) < 1e15 / kPow10[decimals])
    v = std::floor(v * kPow10[decimals] + 0.5) / kPow10[decimals];
  return v;
}

// A number as other tools store it: a decimal comma, blanks between the sign and the digits
// (right-aligned digits behind a left sign) or between groups of digits. The text in the
// stored form, or "" when it is none of these.
std::string AsStoredForm(std::string_view s) {
  // The text must not be empty, as s[0] is read below. "-   12,5" becomes "-12.5" and "1 234,50"
  // becomes "1234.50". Other characters are copied through as they are, and the number readers
  // that follow decide whether to accept them.
  std::string t;
  t.reserve(s.size());
  std::size_t i = 0;
  if (s[0] == '-') t += s[i++];
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ' ') {
      // Only before a digit, after the sign or a digit.
      const bool afterOk = t.empty() || t == "-" || (t.back() >= '0' && t.back() <= '9');
      std::size_t j = i;
      while (j < s.size() && s[j] == ' ') ++j;
      if (!afterOk || j == s.size() || s[j] < '0' || s[j] > '9') return {};
      // Lands on the last blank of the run, so the loop's own step moves on to the digit.
      i = j - 1;
    } else {
      t += c == ',' ? '.' : c;
    }
  }
  return t;
}

}  // namespace

// Returns nullopt for content that is present but can't be read as the type; blank numbers and
// binary fields that are too short read as 0. FieldNumber relies on that difference to refuse
// damaged values while letting empty ones pass. With decimals at -1 nothing is rounded.
std::optional<double> ReadStoredNumber(std::string_view raw, FieldType type, int decimals) {
  switch (type) {
    case FieldType::Integer:
    case FieldType::ShortInt:
      return static_cast<double>(static_cast<std::int32_t>(ReadU32(raw)));
    case FieldType::Double: {
      if (raw.size() < 8) return 0;
      double d = std::bit_cast<double>(detail::GetU64(raw.data()));
      // Infinities and NaN are turned into 0, so they don't reach comparisons or index keys from a
      // stored double.
      return std::isfinite(d) ? d : 0;
    }
    case FieldType::Currency:
      if (raw.size() < 8) return 0;
      // Currency is a whole count of ten-thousandths: stored 123456 is 12.3456.
      return static_cast<double>(static_cast<std::int64_t>(detail::GetU64(raw.data()))) / 10000.0;
    case FieldType::Logical:
      // The 1 or 0 lets a logical field take part in a comparison with a number, which the parser
      // allows.
      return ParseStoredLogical(raw) ? 1 : 0;
    case FieldType::Date:
    case FieldType::DateTime: {
      const auto day = ReadStoredDate(raw, type);
      if (!day) return std::nullopt;
      return *day;
    }
    default: {
      std::string_view s = TrimBlanks(raw);
      if (s.empty()) return 0;
      if (s.front() == '+') s.remove_prefix(1);
      // Readers run from cheapest to most lenient: plain short decimals first, then from_chars
      // over the whole text, and after that the same two again on the text rewritten by
      // AsStoredForm. The forms normally stored thus cost no allocation.
      if (auto quick = ShortDecimal(s, decimals)) return quick;
      // A lone "+" arrives here empty after its sign was removed. It is unreadable, not blank, and
      // AsStoredForm needs at least one character.
      if (s.empty()) return std::nullopt;
      if (auto whole = WholeNumber(s, decimals)) return whole;
      const std::string t = AsStoredForm(s);
      if (t.empty()) return std::nullopt;
      if (auto quick = ShortDecimal(t, decimals)) return quick;
      return WholeNumber(t, decimals);
    }
  }
}

// For callers that want a value in every case: unreadable content becomes 0 and can't be told from
// a stored zero.
double ParseStoredNumber(std::string_view raw, FieldType type, int decimals) {
  return ReadStoredNumber(raw, type, decimals).value_or(0);
}


// ---------------------------------------------------------------------------------------
// Stored forms

int RoundToInt(double v) {
  // Casting a NaN or an out-of-range double to int is undefined in C++, so these cases are settled
  // before the cast: NaN gives 0 and large values stop at the ends of the int range. Halves round
  // away from zero.
  if (std::isnan(v)) return 0;
  v = std::round(v);
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

// Floor drops the time of day, so 45000.75 is day 45000. NaN and days outside the supported
// calendar become 0, the empty date, which also makes the cast below well defined.
int DayNumber(double v) {
  if (std::isnan(v)) return 0;
  v = std::floor(v);
  if (v < kFirstDay || v > kLastDay) return 0;
  return static_cast<int>(v);
}

// A DateTime keeps its Julian day number in the first four bytes; the time behind it is ignored.
// Results of 0 don't tell an empty date from an unreadable one, which is what ReadStoredDate adds
// for Date fields.
int ParseStoredDate(std::string_view raw, FieldType type) {
  if (type == FieldType::DateTime) {
    std::int32_t jdn = static_cast<std::int32_t>(ReadU32(raw));
    if (jdn <= 0) return 0;
    return DayNumber(static_cast<double>(jdn) - detail::kJulianOf18991230);
  }
  if (type == FieldType::Date) return tx::Date::FromDbf(raw).Serial();
  return 0;
}

std::optional<int> ReadStoredDate(std::string_view raw, FieldType type) {
  const int day = ParseStoredDate(raw, type);
  // Any day found is final. A DateTime is never reported as unreadable: without a usable day
  // number it simply counts as empty.
  if (day != 0 || type != FieldType::Date) return day;
  // No day: blanks (or the zeros some tools write) are the empty date, and so is 30.12.1899,
  // day 0 itself, which older Windows tools write for "no date"; anything else is none.
  const std::string_view s = TrimBlanks(raw);
  if (s.empty() || s.find_first_not_of('0') == std::string_view::npos) return 0;
  // Day 0 is a real calendar day whose number equals the empty marker, so "18991230" has to be
  // recognised from its digits. "20240231" has eight digits too, but FromYmd finds no such day and
  // the value is refused.
  if (s.size() == 8 && s.find_first_not_of("0123456789") == std::string_view::npos) {
    auto digits = [s](std::size_t at, std::size_t n) {
      int v = 0;
      for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
      return v;
    };
    if (tx::Date::FromYmd(digits(0, 4), digits(4, 2), digits(6, 2))) return 0;
  }
  return std::nullopt;
}

// Just the first byte counts, and whatever isn't one of these four letters, a blank or "?"
// included, is false.
bool ParseStoredLogical(std::string_view raw) {
  if (raw.empty()) return false;
  char c = raw[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// Right-aligns the number in exactly width characters, or fills the width with asterisks when it
// doesn't fit. 3.14159 with width 6 and 2 decimals gives "  3.14"; 12345 with width 3 gives "***".
std::string XbaseStr(double v, int width, int decimals) {
  width = std::clamp(width, 1, 255);
  decimals = std::clamp(decimals, 0, 18);
  if (!std::isfinite(v)) return std::string(width, '*');
  // As "%*.*f" gives it (the same digits and rounding), without the formatting machinery:
  // every number a row stores comes through here.
  char digits[320];
  const auto r = tx::FixedChars(digits, digits + sizeof digits, v, decimals);
  // The largest doubles with many decimals can outgrow the buffer. The failure is then reported as
  // 320 characters, more than the clamped maximum width of 255, so it ends in asterisks like any
  // other overflow.
  const std::size_t n = r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - digits) : sizeof digits;
  if (n > static_cast<std::size_t>(width)) return std::string(width, '*');
  std::string out(static_cast<std::size_t>(width) - n, ' ');
  out.append(digits, n);
  return out;
}

// Eight bytes whose plain byte order is the numeric order of the values, so an index can compare
// keys without decoding them. NaN has no place in that order and is filed as 0.
std::string NumberKey(double v) {
  if (v == 0) v = 0;  // -0 sorts as 0
  if (std::isnan(v)) v = 0;
  std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  // Positive numbers get the sign bit set, which lifts them above all negatives. Negatives are
  // inverted whole, because their bits grow as the value falls. So 1.0 starts with byte BF, 0 with
  // 80 and -1.0 with 40.
  bits = (bits & (1ull << 63)) ? ~bits : (bits | (1ull << 63));
  std::string out(8, '\0');
  for (int i = 7; i >= 0; --i) {
    // The lowest byte goes last, making the key big-endian whatever the machine's own order, as a
    // byte-by-byte comparison needs.
    out[i] = static_cast<char>(bits & 0xFF);
    bits >>= 8;
  }
  return out;
}

// Adds to out without clearing it, so a caller can build on what is already there. Numbers take 8
// bytes and logicals 1, while text goes in at its own length with no separator.
void AppendKeyBytes(const Scalar& v, std::string& out) {
  switch (v.type) {
    case ExprType::Text: out += v.text; break;
    case ExprType::Number: out += NumberKey(v.number); break;
    case ExprType::Date: out += tx::Date(v.date).ToDbf(); break;
    case ExprType::Logical: out += v.logical ? 'T' : 'F'; break;
  }
}

// ---------------------------------------------------------------------------------------
// Tree

struct Expression::Node {
  // Kind selects which of the fields below mean something: lit for Lit, the field members for
  // Field, op for Unary and Binary, fn for Call. And, Or and Not are kinds of their own so that
  // BoolOf can stop early and IndexableTerms can find the ANDs.
  enum Kind { Lit, Field, Unary, Binary, Call, And, Or, Not } kind = Lit;
  ExprType type = ExprType::Logical;
  Op op = Op::None;
  Fn fn = Fn::Deleted;
  // Height of the subtree, 1 for a leaf; the parser's Make keeps it within its limit.
  int depth = 1;
  Scalar lit;
  int litToken = -1;     // the token a literal came from (for rebinding), -1 when none
  bool litNegated = false;
  // Position in the field list given to Parse and passed to RecordAccess::Raw as it is, so a tree
  // fits just those tables whose fields stand in the same order.
  int field = -1;
  FieldType ftype = FieldType::Character;
  int decimals = -1;  // of an N or F field
  std::string name;   // of a field, for a refusal of its value
  tx::CodePage cp = tx::CodePage::Cp866;
  // Children may belong to several trees at once after Rebound, hence const and shared ownership.
  std::vector<std::shared_ptr<const Node>> kids;
};

namespace {

using Node = Expression::Node;
using NodeP = std::shared_ptr<const Node>;

void EvalNode(const Node& n, const RecordAccess& r, Scalar& out);

// Text of a text node: a view into the record or the literal where possible, else `tmp`.
std::string_view TextOf(const Node& n, const RecordAccess& r, Scalar& tmp) {
  // The returned view may point into tmp, so tmp must outlive it, and two texts in use together
  // need a Scalar each.
  if (n.kind == Node::Field) {
    std::string_view raw = r.Raw(n.field);
    // NUL bytes in stored text count as blanks. A copy is made just for fields that contain one;
    // EvalNode makes the same replacement, so both ways of reading a field agree.
    if (std::memchr(raw.data(), '\0', raw.size()) == nullptr) return raw;
    tmp.text.assign(raw);
    std::replace(tmp.text.begin(), tmp.text.end(), '\0', ' ');
    return tmp.text;
  }
  if (n.kind == Node::Lit) return n.lit.text;
  EvalNode(n, r, tmp);
  return tmp.text;
}

// A field's stored number or date; one that reads as none is refused by the row. A deleted
// row refuses nothing (no copy checks it, nobody sees or packs it), yet it has a key in every
// index and may meet a filter: there it reads as 0 and the empty date.
double FieldNumber(const Node& n, const RecordAccess& r) {
  const std::string_view raw = r.Raw(n.field);
  if (const auto v = ReadStoredNumber(raw, n.ftype, n.decimals)) return *v;
  if (r.Deleted()) return 0;
  RefuseUnreadable(r.Where(), r.RecNo(), n.name, n.ftype, raw);
}

int FieldDate(const Node& n, const RecordAccess& r) {
  const std::string_view raw = r.Raw(n.field);
  if (const auto v = ReadStoredDate(raw, n.ftype)) return *v;
  if (r.Deleted()) return 0;
  RefuseUnreadable(r.Where(), r.RecNo(), n.name, n.ftype, raw);
}

// Takes any node with a numeric meaning: logicals count as 1 or 0, which mixed comparisons of
// logicals and numbers need. Fields and literals are answered directly, without building a Scalar.
double NumOf(const Node& n, const RecordAccess& r) {
  if (n.kind == Node::Field) return FieldNumber(n, r);
  if (n.kind == Node::Lit) return n.lit.type == ExprType::Logical ? (n.lit.logical ? 1 : 0) : n.lit.number;
  Scalar s;
  EvalNode(n, r, s);
  if (s.type == ExprType::Logical) return s.logical ? 1 : 0;
  if (s.type == ExprType::Date) return s.date;
  return s.number;
}

int DateOf(const Node& n, const RecordAccess& r) {
  if (n.kind == Node::Field) return FieldDate(n, r);
  if (n.kind == Node::Lit) return n.lit.date;
  Scalar s;
  EvalNode(n, r, s);
  return s.date;
}

bool BoolOf(const Node& n, const RecordAccess& r) {
  switch (n.kind) {
    case Node::Field: return ParseStoredLogical(r.Raw(n.field));
    case Node::Lit: return n.lit.logical;
    // The right side is skipped when the left one decides, so an unreadable field there isn't
    // refused for that row.
    case Node::And: return BoolOf(*n.kids[0], r) && BoolOf(*n.kids[1], r);
    case Node::Or: return BoolOf(*n.kids[0], r) || BoolOf(*n.kids[1], r);
    case Node::Not: return !BoolOf(*n.kids[0], r);
    // Comparisons and calls go to EvalNode, which in turn sends And, Or and Not back here. Each
    // kind must be handled outright by one of the two, or they would call each other without end.
    default: {
      Scalar s;
      EvalNode(n, r, s);
      return s.logical;
    }
  }
}

// -1, 0, 1 comparing with the shorter side blank-padded.
int ComparePadded(std::string_view a, std::string_view b) {
  std::size_t m = std::min(a.size(), b.size());
  int c = m ? std::memcmp(a.data(), b.data(), m) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  // The rest of the longer side is compared with imaginary blanks: "AB" equals "AB  ", while "AB"
  // followed by a tab sorts before "AB". Bytes are taken as unsigned, so letters above 127 sort
  // after the blank.
  for (std::size_t i = m; i < a.size(); ++i)
    if (a[i] != ' ') return static_cast<unsigned char>(a[i]) < ' ' ? -1 : 1;
  for (std::size_t i = m; i < b.size(); ++i)
    if (b[i] != ' ') return static_cast<unsigned char>(b[i]) < ' ' ? 1 : -1;
  return 0;
}

// A text shorter than the prefix is read as if blank-padded: "ABC" begins with "AB", "AB" begins
// with "AB  ", but "AB" doesn't begin with "ABC". An empty prefix matches everything.
bool BeginsWith(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < b.size(); ++i) {
    char c = i < a.size() ? a[i] : ' ';
    if (c != b[i]) return false;
  }
  return true;
}

bool CompareText(Op op, std::string_view a, std::string_view b) {
  switch (op) {
    case Op::EqPartial: return BeginsWith(a, b);
    case Op::EqExact: return TrimPadding(a) == TrimPadding(b);
    // The exact opposite of "=", so it is prefix-based as well: "ABC" <> "AB" is false.
    case Op::Ne: return !BeginsWith(a, b);
    case Op::Lt: return ComparePadded(a, b) < 0;
    case Op::Le: return ComparePadded(a, b) <= 0;
    case Op::Gt: return ComparePadded(a, b) > 0;
    case Op::Ge: return ComparePadded(a, b) >= 0;
    // The operands read as "a $ b": the left text is looked for inside the right one, blanks
    // included.
    case Op::Contains: return b.find(a) != std::string_view::npos;
    default: return false;
  }
}

template <typename T>
bool CompareOrdered(Op op, T a, T b, bool numeric) {
  // Numbers are equal when NumbersEqual says so, and the orderings below consult that answer
  // first. A pair it calls equal is therefore never also less or greater, and exactly one of <, =
  // and > holds for ordinary numbers.
  bool eq = numeric ? detail::NumbersEqual(static_cast<double>(a), static_cast<double>(b)) : a == b;
  switch (op) {
    case Op::EqPartial:
    case Op::EqExact: return eq;
    case Op::Ne: return !eq;
    case Op::Lt: return !eq && a < b;
    case Op::Le: return eq || a < b;
    case Op::Gt: return !eq && a > b;
    case Op::Ge: return eq || a > b;
    default: return false;
  }
}

std::string ToCase(std::string_view bytes, tx::CodePage cp, bool upper) {
  // Pure ASCII is converted byte by byte; anything else has to be decoded from the table's code
  // page, since one byte's upper and lower case depend on that page.
  bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    std::string s(bytes);
    for (char& c : s) c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  std::string u = tx::Decode(bytes, cp);
  return tx::Encode(upper ? tx::Upper(u) : tx::Lower(u), cp);
}

void EvalCall(const Node& n, const RecordAccess& r, Scalar& out) {
  out.type = n.type;
  auto arg = [&](std::size_t i) -> const Node& { return *n.kids[i]; };
  // Scratch storage for TextOf. Views taken from it stay good until the function returns, because
  // each case reads at most one text argument.
  Scalar t1;
  switch (n.fn) {
    case Fn::Deleted: out.logical = r.Deleted(); return;
    case Fn::RecNo: out.number = static_cast<double>(r.RecNo()); return;
    case Fn::Str: {
      // Without further arguments STR uses width 10 and no decimals; XbaseStr brings odd widths
      // and decimals into range.
      int w = n.kids.size() > 1 ? RoundToInt(NumOf(arg(1), r)) : 10;
      int d = n.kids.size() > 2 ? RoundToInt(NumOf(arg(2), r)) : 0;
      out.text = XbaseStr(NumOf(arg(0), r), w, d);
      return;
    }
    case Fn::Dtos: out.text = tx::Date(DateOf(arg(0), r)).ToDbf(); return;
    case Fn::Dtoc: {
      tx::Date d(DateOf(arg(0), r));
      // An empty date becomes ten blanks, as long as "31.12.2024", so columns and keys built from
      // it keep their width.
      out.text = d.IsEmpty() ? std::string(10, ' ') : d.ToDmy('.');
      return;
    }
    case Fn::Ctod: {
      auto d = tx::Date::ParseDmy(TrimBlanks(TextOf(arg(0), r, t1)));
      // Text that isn't a date gives the empty date instead of an error, unlike an unreadable date
      // field.
      out.date = d ? d->Serial() : 0;
      return;
    }
    case Fn::Stod: out.date = tx::Date::FromDbf(TrimBlanks(TextOf(arg(0), r, t1))).Serial(); return;
    case Fn::Upper: out.text = ToCase(TextOf(arg(0), r, t1), n.cp, true); return;
    case Fn::Lower: out.text = ToCase(TextOf(arg(0), r, t1), n.cp, false); return;
    case Fn::Trim: out.text = std::string(TrimPadding(TextOf(arg(0), r, t1))); return;
    case Fn::LTrim: {
      std::string_view s = TextOf(arg(0), r, t1);
      while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
      out.text = std::string(s);
      return;
    }
    case Fn::AllTrim: out.text = std::string(TrimBlanks(TextOf(arg(0), r, t1))); return;
    case Fn::Substr: {
      std::string_view s = TextOf(arg(0), r, t1);
      long start = RoundToInt(NumOf(arg(1), r));
      long len = n.kids.size() > 2 ? RoundToInt(NumOf(arg(2), r)) : static_cast<long>(s.size());
      // Positions count from 1: SUBSTR("ABCDE", 2, 3) takes substr(1, 3), "BCD". A start below 1
      // is moved to 1 without shortening the length.
      if (start < 1) start = 1;
      if (len < 0) len = 0;
      // string_view::substr throws when the start lies past the end, so that case is answered with
      // an empty text first. A length that runs over the end is cut by substr itself.
      if (static_cast<std::size_t>(start) > s.size()) {
        out.text.clear();
      } else {
        out.text = std::string(s.substr(start - 1, len));
      }
      return;
    }
    case Fn::Left: {
      std::string_view s = TextOf(arg(0), r, t1);
      long k = std::max(0, RoundToInt(NumOf(arg(1), r)));
      out.text = std::string(s.substr(0, std::min<std::size_t>(k, s.size())));
      return;
    }
    case Fn::Right: {
      std::string_view s = TextOf(arg(0), r, t1);
      // The count is limited to the text's size, otherwise the subtraction below would wrap
      // around. RIGHT("ABCDE", 9) is the whole text and a negative count gives an empty one.
      std::size_t k = std::min<std::size_t>(std::max(0, RoundToInt(NumOf(arg(1), r))), s.size());
      out.text = std::string(s.substr(s.size() - k));
      return;
    }
    // Counts bytes in the table's code page with padding included, so a 10-byte character field
    // has length 10 whatever it holds.
    case Fn::Len: out.number = static_cast<double>(TextOf(arg(0), r, t1).size()); return;
    case Fn::Val: out.number = LeadingNumber(TextOf(arg(0), r, t1)); return;
    // Evaluates just the chosen branch, so an unreadable field in the other one does no harm. The
    // parser has made sure both branches have the same type.
    case Fn::Iif: EvalNode(BoolOf(arg(0), r) ? arg(1) : arg(2), r, out); return;
    case Fn::Empty: {
      const Node& a = arg(0);
      // The argument's own type decides what empty means: all blanks, 0, no date or false. The
      // parser lets EMPTY take any type for this reason.
      switch (a.type) {
        case ExprType::Text: out.logical = TrimBlanks(TextOf(a, r, t1)).empty(); break;
        case ExprType::Number: out.logical = NumOf(a, r) == 0; break;
        case ExprType::Date: out.logical = DateOf(a, r) == 0; break;
        case ExprType::Logical: out.logical = !BoolOf(a, r); break;
      }
      return;
    }
    case Fn::Year:
    case Fn::Month:
    case Fn::Day: {
      tx::Date d(DateOf(arg(0), r));
      out.number = d.IsEmpty() ? 0 : (n.fn == Fn::Year ? d.Year() : n.fn == Fn::Month ? d.Month() : d.Day());
      return;
    }
    case Fn::Abs: out.number = std::fabs(NumOf(arg(0), r)); return;
    // Cuts towards zero: INT(-2.7) is -2.
    case Fn::Int: out.number = std::trunc(NumOf(arg(0), r)); return;
    case Fn::Round: {
      double v = NumOf(arg(0), r);
      // Negative places round to tens and hundreds: for ROUND(1234.5, -2), p is 0.01, 12.345
      // rounds to 12 and the result is 1200. Halves go away from zero here, so -2.5 to 0 places
      // gives -3, unlike the half-up rounding of stored numbers.
      int d = std::clamp(RoundToInt(NumOf(arg(1), r)), -15, 15);
      double p = std::pow(10.0, d);
      out.number = std::round(v * p) / p;
      return;
    }
  }
}

void EvalBinary(const Node& n, const RecordAccess& r, Scalar& out) {
  const Node& a = *n.kids[0];
  const Node& b = *n.kids[1];
  out.type = n.type;
  switch (n.op) {
    case Op::Add:
    case Op::Sub: {
      if (n.type == ExprType::Text) {
        // Both views are in use at once, so each side has its own scratch Scalar.
        Scalar ta, tb;
        std::string_view x = TextOf(a, r, ta);
        std::string_view y = TextOf(b, r, tb);
        if (n.op == Op::Add) {
          out.text.reserve(x.size() + y.size());
          out.text.assign(x);
          out.text.append(y);
        } else {
          // Minus on texts moves the left side's trailing blanks to the end: "AB  " - "CD" is
          // "ABCD  ". The total length stays that of a plain join, which matters for fixed-width
          // keys.
          std::string_view xt = TrimPadding(x);
          out.text.assign(xt);
          out.text.append(y);
          out.text.append(x.size() - xt.size(), ' ');
        }
        return;
      }
      if (n.type == ExprType::Date) {
        // The parser allows date + number, date - number and number + date, so when the left side
        // isn't the date the right one is. The number is rounded to whole days, and a result
        // outside the calendar becomes the empty date.
        if (a.type == ExprType::Date)
          out.date = DayNumber(static_cast<double>(DateOf(a, r)) + std::round(n.op == Op::Add ? NumOf(b, r) : -NumOf(b, r)));
        else
          out.date = DayNumber(static_cast<double>(DateOf(b, r)) + std::round(NumOf(a, r)));
        return;
      }
      // A numeric result with a date on the left can only be a difference of two dates, counted in
      // days.
      if (a.type == ExprType::Date) {  // date - date
        out.number = DateOf(a, r) - DateOf(b, r);
        return;
      }
      out.number = n.op == Op::Add ? NumOf(a, r) + NumOf(b, r) : NumOf(a, r) - NumOf(b, r);
      return;
    }
    case Op::Mul: out.number = NumOf(a, r) * NumOf(b, r); return;
    case Op::Div: {
      double d = NumOf(b, r);
      // Division by zero gives 0 instead of an infinity, and the dividend isn't evaluated then.
      out.number = d == 0 ? 0 : NumOf(a, r) / d;
      return;
    }
    case Op::Mod: {
      double d = NumOf(b, r);
      // The remainder takes the sign of the dividend: -7 % 3 is -1. A zero divisor gives 0, as in
      // division.
      out.number = d == 0 ? 0 : std::fmod(NumOf(a, r), d);
      return;
    }
    default: break;
  }
  // Comparisons.
  if (a.type == ExprType::Text) {
    Scalar ta, tb;
    out.logical = CompareText(n.op, TextOf(a, r, ta), TextOf(b, r, tb));
  } else if (a.type == ExprType::Date && b.type == ExprType::Date) {
    out.logical = CompareOrdered(n.op, DateOf(a, r), DateOf(b, r), false);
  } else if (a.type == ExprType::Logical && b.type == ExprType::Logical) {
    out.logical = CompareOrdered(n.op, static_cast<int>(BoolOf(a, r)), static_cast<int>(BoolOf(b, r)), false);
  } else {
    out.logical = CompareOrdered(n.op, NumOf(a, r), NumOf(b, r), true);
  }
}

// Sets out.type and the member that goes with it. Other members may keep values from an earlier
// use of the same Scalar, so readers must go by the type.
void EvalNode(const Node& n, const RecordAccess& r, Scalar& out) {
  out.type = n.type;
  switch (n.kind) {
    case Node::Lit:
      out = n.lit;
      return;
    case Node::Field: {
      std::string_view raw = r.Raw(n.field);
      switch (n.type) {
        case ExprType::Text:
          out.text.assign(raw);
          std::replace(out.text.begin(), out.text.end(), '\0', ' ');
          return;
        case ExprType::Number: out.number = FieldNumber(n, r); return;
        case ExprType::Date: out.date = FieldDate(n, r); return;
        case ExprType::Logical: out.logical = ParseStoredLogical(raw); return;
      }
      return;
    }
    case Node::Unary: {
      double v = NumOf(*n.kids[0], r);
      out.number = n.op == Op::Neg ? -v : v;
      return;
    }
    case Node::Binary: EvalBinary(n, r, out); return;
    case Node::Call: EvalCall(n, r, out); return;
    case Node::And:
    case Node::Or:
    case Node::Not: out.logical = BoolOf(n, r); return;
  }
}

// ---------------------------------------------------------------------------------------
// Parser

struct Token {
  enum Kind { End, Number, Text, Ident, Sym, LParen, RParen, Comma } kind = End;
  std::string text;  // symbol text upper-cased for dotted words; identifier as written
  // Never negative: a minus is a token of its own, and ParseUnary applies it.
  double number = 0;
  std::size_t pos = 0;
};

const char* TypeName(ExprType t) {
  switch (t) {
    case ExprType::Text: return "текст";
    case ExprType::Number: return "число";
    case ExprType::Date: return "дата";
    case ExprType::Logical: return "логическое значение";
  }
  return "?";
}

// The tokens of an expression text, ending with an End token. Throws dbf::Error.
[[noreturn]] void FailAt(std::string_view text, std::size_t pos, const std::string& what) {
  // Positions are byte offsets from 0 inside the program and shown counting from 1.
  throw Error("Ошибка в выражении \"" + std::string(text) + "\": " + what + " (позиция " + std::to_string(pos + 1) + ").");
}

std::vector<Token> Tokenize(std::string_view text) {
  std::vector<Token> toks;
  toks.reserve(text.size() / 4 + 2);
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto isIdStart = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
  auto isId = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  while (true) {
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    Token t;
    t.pos = i;
    if (i >= n) {
      toks.push_back(t);
      return toks;
    }
    char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      std::size_t j = i;
      while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      // A dot followed by a letter isn't taken into the number, so "1.AND.X" splits into "1",
      // ".AND." and "X". In "1.5" or a closing "1." the dot does belong to the number.
      if (j < n && text[j] == '.' && !(j + 1 < n && std::isalpha(static_cast<unsigned char>(text[j + 1])))) {
        ++j;
        while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      }
      t.kind = Token::Number;
      t.text = std::string(text.substr(i, j - i));
      std::string s = t.text;
      if (!s.empty() && s[0] == '.') s = "0" + s;
      auto res = std::from_chars(s.data(), s.data() + s.size(), t.number);
      if (res.ec != std::errc() || !std::isfinite(t.number)) FailAt(text, i, "неверное число \"" + t.text + "\"");
      i = j;
    } else if (c == '\'' || c == '"') {
      // The text runs to the next quote of the same kind, with no escapes; a text containing one
      // kind of quote has to be written in the other.
      std::size_t j = text.find(c, i + 1);
      if (j == std::string_view::npos) FailAt(text, i, "текст не закрыт кавычкой");
      t.kind = Token::Text;
      t.text = std::string(text.substr(i + 1, j - i - 1));
      i = j + 1;
    } else if (isIdStart(c)) {
      std::size_t j = i;
      while (j < n && isId(text[j])) ++j;
      t.kind = Token::Ident;
      t.text = std::string(text.substr(i, j - i));
      i = j;
    } else if (c == '.') {
      // Numbers starting with a dot were handled above, so a dot here must open one of the dotted
      // words. They are kept upper-cased, which lets the parser compare them directly.
      std::size_t j = text.find('.', i + 1);
      std::string word = j == std::string_view::npos ? "" : tx::Upper(text.substr(i + 1, j - i - 1));
      if (word == "AND" || word == "OR" || word == "NOT" || word == "T" || word == "F" || word == "Y" || word == "N") {
        t.kind = Token::Sym;
        t.text = "." + word + ".";
        i = j + 1;
      } else {
        FailAt(text, i, "лишняя точка");
      }
    } else if (c == '(') {
      t.kind = Token::LParen, t.text = "(", ++i;
    } else if (c == ')') {
      t.kind = Token::RParen, t.text = ")", ++i;
    } else if (c == ',') {
      t.kind = Token::Comma, t.text = ",", ++i;
    } else {
      // Longer symbols stand before their own beginnings: with "<" ahead of "<=", the latter would
      // split into two tokens.
      static const char* const kSyms[] = {"==", "!=", "<>", "<=", ">=", "=", "<", ">", "#", "+", "-", "*", "/", "%", "$", "!"};
      bool found = false;
      for (const char* s : kSyms) {
        std::size_t len = std::strlen(s);
        if (text.substr(i, len) == s) {
          t.kind = Token::Sym;
          t.text = s;
          i += len;
          found = true;
          break;
        }
      }
      if (!found) FailAt(text, i, std::string("недопустимый символ \"") + c + "\"");
    }
    toks.push_back(std::move(t));
  }
}

class Parser {
 public:
  Parser(std::string_view text, const std::vector<FieldDef>& fields, tx::CodePage cp)
      : text_(text), fields_(fields), cp_(cp), toks_(Tokenize(text)) {}

  NodeP ParseAll() {
    // A single token is the End token alone.
    if (toks_.size() == 1) Fail(0, "выражение пустое");
    NodeP n = ParseOr();
    // A complete expression followed by more tokens is an error. This also catches chained
    // comparisons such as "A = B = C", because ParseCompare takes one operator and returns.
    if (Cur().kind != Token::End) Fail(Cur().pos, "лишнее \"" + Cur().text + "\"");
    return n;
  }
  // Empties the parser, so it must be the last call, made after ParseAll.
  std::vector<Token> TakeTokens() { return std::move(toks_); }

 private:
  [[noreturn]] void Fail(std::size_t pos, const std::string& what) const { FailAt(text_, pos, what); }

  // Safe to index because the End token is last and p_ moves on just past tokens that aren't End.
  const Token& Cur() const { return toks_[p_]; }
  bool IsSym(const char* s) const { return Cur().kind == Token::Sym && Cur().text == s; }
  bool IsWord(const char* w) const { return Cur().kind == Token::Ident && tx::EqualsNoCase(Cur().text, w); }

  // Evaluation recurses over the tree, so its depth is bounded.
  static constexpr int kMaxDepth = 200;

  // Limits the parser's own recursion. ParseOr, ParseNot and ParseUnary each hold a guard, so one
  // pair of parentheses costs three levels: 65 nested pairs around a field use 198, and a 66th
  // reaches 201 and is refused.
  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser) : p(parser) {
      if (++p.nesting_ > kMaxDepth) p.Fail(p.Cur().pos, "слишком глубокая вложенность");
    }
    ~DepthGuard() { --p.nesting_; }
  };

  NodeP Make(Node::Kind k, ExprType t, Op op, std::vector<NodeP> kids) {
    int depth = 1;
    for (const auto& kid : kids) depth = std::max(depth, kid->depth + 1);
    // Chains need this second check, since "1+1+1..." grows in a loop without deeper parser
    // recursion, yet every operator makes the tree one level taller. With 199 such operators the
    // depth is 200; one more is refused.
    if (depth > kMaxDepth) Fail(Cur().pos, "слишком глубокая вложенность");
    auto n = std::make_shared<Node>();
    n->depth = depth;
    n->kind = k;
    n->type = t;
    n->op = op;
    n->cp = cp_;
    n->kids = std::move(kids);
    return n;
  }

  void Expect(const NodeP& n, ExprType t, std::size_t pos, const char* what) {
    if (n->type != t && !(t == ExprType::Number && n->type == ExprType::Logical && false))
      Fail(pos, std::string(what) + ": нужно " + TypeName(t) + ", а не " + TypeName(n->type));
  }

  // The bottom of the precedence ladder: OR, AND, NOT, comparison, sum, product, sign, primary,
  // each method calling the next tighter one for its operands. The loops make operators group to
  // the left, so 10 - 4 - 3 is (10 - 4) - 3 = 3.
  NodeP ParseOr() {
    DepthGuard guard(*this);
    NodeP l = ParseAnd();
    while (IsWord("or") || IsSym(".OR.")) {
      std::size_t pos = Cur().pos;
      ++p_;
      NodeP r = ParseAnd();
      Expect(l, ExprType::Logical, pos, "OR");
      Expect(r, ExprType::Logical, pos, "OR");
      l = Make(Node::Or, ExprType::Logical, Op::None, {l, r});
    }
    return l;
  }

  NodeP ParseAnd() {
    NodeP l = ParseNot();
    while (IsWord("and") || IsSym(".AND.")) {
      std::size_t pos = Cur().pos;
      ++p_;
      NodeP r = ParseNot();
      Expect(l, ExprType::Logical, pos, "AND");
      Expect(r, ExprType::Logical, pos, "AND");
      l = Make(Node::And, ExprType::Logical, Op::None, {l, r});
    }
    return l;
  }

  // Sits above comparison, so NOT A = B means NOT (A = B). It calls itself to allow repeated NOTs.
  NodeP ParseNot() {
    DepthGuard guard(*this);
    if (IsWord("not") || IsSym(".NOT.") || IsSym("!")) {
      std::size_t pos = Cur().pos;
      ++p_;
      NodeP k = ParseNot();
      Expect(k, ExprType::Logical, pos, "NOT");
      return Make(Node::Not, ExprType::Logical, Op::None, {k});
    }
    return ParseCompare();
  }

  NodeP ParseCompare() {
    NodeP l = ParseSum();
    static const std::pair<const char*, Op> kOps[] = {
        {"==", Op::EqExact}, {"=", Op::EqPartial}, {"!=", Op::Ne}, {"<>", Op::Ne}, {"#", Op::Ne},
        {"<", Op::Lt},       {"<=", Op::Le},       {">", Op::Gt},  {">=", Op::Ge}, {"$", Op::Contains}};
    for (auto& [s, op] : kOps) {
      if (!IsSym(s)) continue;
      std::size_t pos = Cur().pos;
      ++p_;
      NodeP r = ParseSum();
      // Types must agree, except that a logical may meet a number. EvalBinary chooses its
      // comparison on the strength of this check.
      bool ok = l->type == r->type ||
                (l->type == ExprType::Logical && r->type == ExprType::Number) ||
                (l->type == ExprType::Number && r->type == ExprType::Logical);
      if (!ok) Fail(pos, std::string("нельзя сравнить ") + TypeName(l->type) + " и " + TypeName(r->type));
      if (op == Op::Contains && l->type != ExprType::Text) Fail(pos, "для $ нужны тексты");
      if (l->type == ExprType::Logical && r->type == ExprType::Logical &&
          !(op == Op::EqExact || op == Op::EqPartial || op == Op::Ne || op == Op::Lt || op == Op::Le ||
            op == Op::Gt || op == Op::Ge))
        Fail(pos, "логические значения так не сравниваются");
      return Make(Node::Binary, ExprType::Logical, op, {l, r});
    }
    return l;
  }

  NodeP ParseSum() {
    NodeP l = ParseTerm();
    while (IsSym("+") || IsSym("-")) {
      Op op = IsSym("+") ? Op::Add : Op::Sub;
      std::size_t pos = Cur().pos;
      ++p_;
      NodeP r = ParseTerm();
      // The result type of each allowed pair; EvalBinary later uses it to choose between joining
      // texts, moving dates and plain arithmetic. Number - date and date + date have no meaning
      // and are refused.
      ExprType t;
      if (l->type == ExprType::Text && r->type == ExprType::Text) t = ExprType::Text;
      else if (l->type == ExprType::Number && r->type == ExprType::Number) t = ExprType::Number;
      else if (l->type == ExprType::Date && r->type == ExprType::Number) t = ExprType::Date;
      else if (op == Op::Add && l->type == ExprType::Number && r->type == ExprType::Date) t = ExprType::Date;
      else if (op == Op::Sub && l->type == ExprType::Date && r->type == ExprType::Date) t = ExprType::Number;
      else
        Fail(pos, std::string("нельзя ") + (op == Op::Add ? "сложить" : "вычесть") + " " + TypeName(l->type) + " и " +
                      TypeName(r->type));
      l = Make(Node::Binary, t, op, {l, r});
    }
    return l;
  }

  NodeP ParseTerm() {
    NodeP l = ParseUnary();
    while (IsSym("*") || IsSym("/") || IsSym("%")) {
      Op op = IsSym("*") ? Op::Mul : IsSym("/") ? Op::Div : Op::Mod;
      std::size_t pos = Cur().pos;
      ++p_;
      NodeP r = ParseUnary();
      if (l->type != ExprType::Number || r->type != ExprType::Number) Fail(pos, "для арифметики нужны числа");
      l = Make(Node::Binary, ExprType::Number, op, {l, r});
    }
    return l;
  }

  NodeP ParseUnary() {
    DepthGuard guard(*this);
    if (IsSym("-") || IsSym("+")) {
      Op op = IsSym("-") ? Op::Neg : Op::Plus;
      std::size_t pos = Cur().pos;
      ++p_;
      NodeP k = ParseUnary();
      if (k->type != ExprType::Number) Fail(pos, "знак ставится только перед числом");
      // A sign before a literal is folded into it, so "-5" stays a Lit that IndexableTerms can
      // recognise. The node is copied because it is const, and litNegated remembers the flip so
      // that Rebound can apply it to a new number; two minuses cancel out.
      if (k->kind == Node::Lit) {
        auto lit = std::make_shared<Node>(*k);
        if (op == Op::Neg) {
          lit->lit.number = -lit->lit.number;
          lit->litNegated = !lit->litNegated;
        }
        return lit;
      }
      return Make(Node::Unary, ExprType::Number, op, {k});
    }
    return ParsePrimary();
  }

  NodeP Literal(Scalar s, int token = -1) {
    auto n = std::make_shared<Node>();
    n->kind = Node::Lit;
    n->type = s.type;
    n->cp = cp_;
    n->lit = std::move(s);
    n->litToken = token;
    return n;
  }

  NodeP ParsePrimary() {
    const Token& t = Cur();
    switch (t.kind) {
      case Token::Number: {
        Scalar s;
        s.type = ExprType::Number;
        s.number = t.number;
        return Literal(s, static_cast<int>(p_++));
      }
      case Token::Text: {
        Scalar s;
        s.type = ExprType::Text;
        // Encoded once here, since evaluation compares the literal with raw record bytes in the
        // table's code page.
        s.text = tx::Encode(t.text, cp_);
        // The literal remembers its token's index before p_ moves on; WithLiterals uses it to find
        // the replacement.
        return Literal(s, static_cast<int>(p_++));
      }
      case Token::LParen: {
        ++p_;
        NodeP n = ParseOr();
        if (Cur().kind != Token::RParen) Fail(Cur().pos, "нет закрывающей скобки");
        ++p_;
        return n;
      }
      case Token::Sym: {
        if (t.text == ".T." || t.text == ".F." || t.text == ".Y." || t.text == ".N.") {
          Scalar s;
          s.type = ExprType::Logical;
          s.logical = t.text == ".T." || t.text == ".Y.";
          ++p_;
          // Logical literals carry no token index: Rebound demands identical symbols and words, so
          // they can't differ between two texts of one shape.
          return Literal(s);
        }
        Fail(t.pos, "лишнее \"" + t.text + "\"");
      }
      case Token::Ident: {
        // A name is a function just when a parenthesis follows, so a field may be called DAY or
        // LEFT. The next token exists, as an identifier is never the last one.
        if (toks_[p_ + 1].kind == Token::LParen) return ParseCall();
        if (tx::EqualsNoCase(t.text, "true") || tx::EqualsNoCase(t.text, "false")) {
          Scalar s;
          s.type = ExprType::Logical;
          s.logical = tx::EqualsNoCase(t.text, "true");
          ++p_;
          return Literal(s);
        }
        // The first field with a matching name wins, ignoring case. TRUE and FALSE were taken
        // above and hide fields of those names.
        for (std::size_t i = 0; i < fields_.size(); ++i) {
          if (!tx::EqualsNoCase(fields_[i].name, t.text)) continue;
          auto n = std::make_shared<Node>();
          n->kind = Node::Field;
          n->field = static_cast<int>(i);
          n->ftype = fields_[i].type;
          // Other types keep -1, so their values aren't rounded to a declared number of places.
          if (n->ftype == FieldType::Numeric || n->ftype == FieldType::Float) n->decimals = fields_[i].decimals;
          n->name = fields_[i].name;
          n->cp = cp_;
          switch (fields_[i].type) {
            case FieldType::Character: n->type = ExprType::Text; break;
            case FieldType::Date:
            case FieldType::DateTime: n->type = ExprType::Date; break;
            case FieldType::Logical: n->type = ExprType::Logical; break;
            case FieldType::Memo: Fail(t.pos, "поле " + t.text + " типа M здесь нельзя использовать");
            default: n->type = ExprType::Number; break;
          }
          ++p_;
          return n;
        }
        Fail(t.pos, "нет поля " + t.text);
      }
      default:
        Fail(t.pos, t.kind == Token::End ? "выражение оборвано" : "лишнее \"" + t.text + "\"");
    }
  }

  NodeP ParseCall() {
    const Token name = Cur();
    // Steps over the name and the opening parenthesis that ParsePrimary has already seen.
    p_ += 2;
    std::vector<NodeP> args;
    if (Cur().kind != Token::RParen) {
      while (true) {
        args.push_back(ParseOr());
        if (Cur().kind == Token::Comma) {
          ++p_;
          continue;
        }
        break;
      }
    }
    if (Cur().kind != Token::RParen) Fail(Cur().pos, "нет закрывающей скобки");
    ++p_;
    struct Sig {
      const char* name;
      Fn fn;
      ExprType result;
      std::vector<ExprType> args;
      std::size_t required;
    };
    using T = ExprType;
    // The argument list gives the types and the largest count, the last number the smallest: STR
    // takes 1 to 3 arguments. The types listed for IIF and EMPTY serve for the count alone,
    // because those two are checked separately below.
    static const Sig kSigs[] = {
        {"DELETED", Fn::Deleted, T::Logical, {}, 0},
        {"RECNO", Fn::RecNo, T::Number, {}, 0},
        {"STR", Fn::Str, T::Text, {T::Number, T::Number, T::Number}, 1},
        {"DTOS", Fn::Dtos, T::Text, {T::Date}, 1},
        {"DTOC", Fn::Dtoc, T::Text, {T::Date}, 1},
        {"CTOD", Fn::Ctod, T::Date, {T::Text}, 1},
        {"STOD", Fn::Stod, T::Date, {T::Text}, 1},
        {"UPPER", Fn::Upper, T::Text, {T::Text}, 1},
        {"LOWER", Fn::Lower, T::Text, {T::Text}, 1},
        {"TRIM", Fn::Trim, T::Text, {T::Text}, 1},
        {"RTRIM", Fn::Trim, T::Text, {T::Text}, 1},
        {"LTRIM", Fn::LTrim, T::Text, {T::Text}, 1},
        {"ALLTRIM", Fn::AllTrim, T::Text, {T::Text}, 1},
        {"SUBSTR", Fn::Substr, T::Text, {T::Text, T::Number, T::Number}, 2},
        {"LEFT", Fn::Left, T::Text, {T::Text, T::Number}, 2},
        {"RIGHT", Fn::Right, T::Text, {T::Text, T::Number}, 2},
        {"LEN", Fn::Len, T::Number, {T::Text}, 1},
        {"VAL", Fn::Val, T::Number, {T::Text}, 1},
        {"IIF", Fn::Iif, T::Logical, {T::Logical, T::Logical, T::Logical}, 3},
        {"EMPTY", Fn::Empty, T::Logical, {T::Logical}, 1},
        {"YEAR", Fn::Year, T::Number, {T::Date}, 1},
        {"MONTH", Fn::Month, T::Number, {T::Date}, 1},
        {"DAY", Fn::Day, T::Number, {T::Date}, 1},
        {"ABS", Fn::Abs, T::Number, {T::Number}, 1},
        {"INT", Fn::Int, T::Number, {T::Number}, 1},
        {"ROUND", Fn::Round, T::Number, {T::Number, T::Number}, 2},
    };
    for (const Sig& s : kSigs) {
      if (!tx::EqualsNoCase(name.text, s.name)) continue;
      if (args.size() < s.required || args.size() > s.args.size())
        Fail(name.pos, std::string("у ") + s.name + "() аргументов должно быть " +
                           (s.required == s.args.size() ? std::to_string(s.required)
                                                        : "от " + std::to_string(s.required) + " до " + std::to_string(s.args.size())));
      ExprType result = s.result;
      if (s.fn == Fn::Iif) {
        Expect(args[0], T::Logical, name.pos, "условие IIF");
        if (args[1]->type != args[2]->type) Fail(name.pos, "ветви IIF() разного типа");
        // IIF has no fixed result type; it takes that of its branches, so IIF(DELETED(), 'x', 'y')
        // is a text.
        result = args[1]->type;
      } else if (s.fn != Fn::Empty) {
        for (std::size_t i = 0; i < args.size(); ++i) Expect(args[i], s.args[i], name.pos, s.name);
      }
      NodeP n = Make(Node::Call, result, Op::None, std::move(args));
      // Make has no parameter for the function. The object was created non-const and nobody else
      // holds it yet, so writing through the cast is allowed.
      const_cast<Node&>(*n).fn = s.fn;
      return n;
    }
    Fail(name.pos, "неизвестная функция " + name.text + "()");
  }

  std::string_view text_;
  const std::vector<FieldDef>& fields_;
  tx::CodePage cp_;
  std::vector<Token> toks_;
  std::size_t p_ = 0;
  int nesting_ = 0;
};

// A copy of the tree with the literals taken from `toks` (the tokens of a text of the
// same shape as `old`, the tokens the tree was made from); subtrees whose literals are
// written the same in both are shared, so a per-account filter copies only the path to
// its account number.
NodeP WithLiterals(const NodeP& n, const std::vector<Token>& toks, const std::vector<Token>& old) {
  if (n->kind == Node::Lit) {
    if (n->litToken < 0) return n;
    const auto at = static_cast<std::size_t>(n->litToken);
    const Token& t = toks[at];
    // Tokens are compared as written, so "5" and "5.0" count as different and get a copy, which is
    // harmless.
    if (t.text == old[at].text) return n;
    auto copy = std::make_shared<Node>(*n);
    // The token holds the number without its sign. Going from "X = -5" to "X = -7", the new token
    // says 7 and litNegated makes it -7.
    if (n->lit.type == ExprType::Number) copy->lit.number = n->litNegated ? -t.number : t.number;
    else copy->lit.text = tx::Encode(t.text, n->cp);
    return copy;
  }
  if (n->kids.empty()) return n;
  std::vector<NodeP> kids;
  kids.reserve(n->kids.size());
  bool same = true;
  for (const auto& k : n->kids) {
    kids.push_back(WithLiterals(k, toks, old));
    // Pointer equality is enough to tell, since an unchanged subtree is returned as the very same
    // node.
    same = same && kids.back() == k;
  }
  if (same) return n;
  auto copy = std::make_shared<Node>(*n);
  copy->kids = std::move(kids);
  return copy;
}

// Breaks nested ANDs into separate conditions: A AND (B AND C) gives three. An OR or NOT is kept
// whole. The pointers don't own their nodes and are valid while the tree lives.
void CollectConjuncts(const NodeP& n, std::vector<const Node*>& out) {
  if (n->kind == Node::And) {
    CollectConjuncts(n->kids[0], out);
    CollectConjuncts(n->kids[1], out);
  } else {
    out.push_back(n.get());
  }
}

// Lists each field once, in the order of first use.
void CollectFields(const Node& n, std::vector<int>& out) {
  if (n.kind == Node::Field && std::find(out.begin(), out.end(), n.field) == out.end()) out.push_back(n.field);
  for (const auto& k : n.kids) CollectFields(*k, out);
}

}  // namespace

// ---------------------------------------------------------------------------------------

Expression::Expression() = default;
Expression::~Expression() = default;
// Copies share the same tree and tokens instead of duplicating them, which is sound because
// neither is changed after construction.
Expression::Expression(const Expression&) = default;
Expression& Expression::operator=(const Expression&) = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

// The tokens a tree was parsed from, kept so that Rebound can check a new text against them.
struct Expression::Shape {
  std::vector<Token> tokens;
};

Expression Expression::Parse(std::string_view text, const std::vector<FieldDef>& fields, tx::CodePage cp) {
  Expression e;
  Parser p(text, fields, cp);
  e.root_ = p.ParseAll();
  // Must follow ParseAll, since it moves the tokens out of the parser. The parser's references to
  // text and fields end with this call; the tree holds its own copies of names, types and
  // positions.
  e.shape_ = std::make_shared<Shape>(Shape{p.TakeTokens()});
  e.text_ = std::string(text);
  e.cp_ = cp;
  return e;
}

// Reuses the parsed tree for a text that differs just in its number and text literals, such as ACC
// = '001' and ACC = '002'. An empty result says that the tree can't be reused, not that the text
// is wrong.
std::optional<Expression> Expression::Rebound(std::string_view text) const {
  if (!root_ || !shape_) return std::nullopt;
  if (text == text_) return *this;  // the same filter again: the parse stands as it is
  std::vector<Token> toks;
  try {
    toks = Tokenize(text);
  } catch (const Error&) {
    return std::nullopt;
  }
  const auto& old = shape_->tokens;
  if (toks.size() != old.size()) return std::nullopt;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    if (toks[i].kind != old[i].kind) return std::nullopt;
    // Names and symbols must match to the letter, so even a change of case in a field name gives
    // nullopt. With every token of the same kind in the same place, the new text has the same
    // tree, types and depth, and needs no second check.
    if (toks[i].kind != Token::Number && toks[i].kind != Token::Text && toks[i].text != old[i].text) return std::nullopt;
  }
  Expression e;
  e.root_ = WithLiterals(root_, toks, old);
  // The new tokens are stored, not the old ones, because a further Rebound must compare with the
  // literals this tree really holds.
  e.shape_ = std::make_shared<Shape>(Shape{std::move(toks)});
  e.text_ = std::string(text);
  e.cp_ = cp_;
  return e;
}

bool Expression::Empty() const { return root_ == nullptr; }
const std::string& Expression::Text() const { return text_; }
ExprType Expression::Type() const { return root_ ? root_->type : ExprType::Logical; }

void Expression::Eval(const RecordAccess& rec, Scalar& out) const {
  if (!root_) {
    out.type = ExprType::Logical;
    // No expression means no condition, so each record passes; Test answers the same way.
    out.logical = true;
    return;
  }
  EvalNode(*root_, rec, out);
}

Value Expression::Evaluate(const RecordAccess& rec) const {
  Scalar s;
  Eval(rec, s);
  switch (s.type) {
    // Only here does text leave the table's code page; Eval hands out the encoded bytes, which
    // suit keys and comparisons.
    case ExprType::Text: return tx::Decode(s.text, cp_);
    case ExprType::Number: return s.number;
    case ExprType::Date: return tx::Date(s.date);
    case ExprType::Logical: return s.logical;
  }
  return {};
}

bool Expression::Test(const RecordAccess& rec) const {
  if (!root_) return true;
  // A text, number or date is no condition and selects nothing.
  if (root_->type != ExprType::Logical) return false;
  return BoolOf(*root_, rec);
}

// Finds the field = literal conditions that every matching record must meet, so an index can
// narrow the search. Conditions under OR or NOT are left out because a record may match without
// them. The list needn't cover the whole filter: other conditions still have to be tested on the
// records found.
std::vector<Expression::EqualityTerm> Expression::IndexableTerms() const {
  std::vector<EqualityTerm> out;
  if (!root_) return out;
  std::vector<const Node*> terms;
  CollectConjuncts(root_, terms);
  for (const Node* t : terms) {
    if (t->kind != Node::Binary || (t->op != Op::EqExact && t->op != Op::EqPartial)) continue;
    const Node* a = t->kids[0].get();
    const Node* b = t->kids[1].get();
    bool exact = t->op == Op::EqExact;
    // Equality can be read from either side, except for "=" on texts: 'ABC' = NAME asks whether
    // the literal begins with the field, so swapping it would change the meaning.
    if (a->kind == Node::Lit && b->kind == Node::Field && (exact || a->type != ExprType::Text)) std::swap(a, b);
    // Types must match too: a logical field compared with a number is a valid filter, but its
    // literal is no key for that field.
    if (a->kind != Node::Field || b->kind != Node::Lit || a->type != b->type) continue;
    if (a->type == ExprType::Text && !exact && TrimPadding(b->lit.text).empty()) continue;  // matches all
    EqualityTerm e;
    e.field = a->field;
    // False just for a text prefix match, where NAME = 'AB' must also find "ABC".
    e.exact = exact || a->type != ExprType::Text;
    e.value = b->lit;
    out.push_back(std::move(e));
  }
  return out;
}

// The field's position when the whole expression is one bare field, else -1. Parentheses leave no
// node behind, so (NAME) counts as bare too.
int Expression::SoleField() const { return root_ && root_->kind == Node::Field ? root_->field : -1; }

std::vector<int> Expression::FieldsUsed() const {
  std::vector<int> out;
  if (root_) CollectFields(*root_, out);
  return out;
}

}  // namespace dbf
