#pragma once
// printf-style formatting for the program's texts.
//
// Format("%-40s|%7s", fam, tn) works like snprintf with two differences:
//  - widths and precisions of %s (and %c) count characters, not UTF-8 bytes, so a
//    Cyrillic surname is padded the way the single-byte code page of the file would pad it;
//  - arguments are typed: a wrong argument kind is converted (a number given to %s prints
//    its text, a text given to %d prints 0), a missing argument prints as empty or 0, and
//    an unknown conversion is copied as it stands. No format text can crash the program.
// Length modifiers (l, ll, h, L ...) are accepted and ignored; "*" takes a width from the
// arguments.
#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace tx {

class FormatArg {
 public:
  enum class Kind { Int, Double, Text };
  template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  FormatArg(T v) : kind_(Kind::Int), i_(static_cast<long long>(v)) {}
  FormatArg(double v) : kind_(Kind::Double), d_(v) {}
  FormatArg(float v) : kind_(Kind::Double), d_(v) {}
  FormatArg(const char* s) : kind_(Kind::Text), s_(s ? s : "") {}
  FormatArg(const std::string& s) : kind_(Kind::Text), s_(s) {}
  FormatArg(std::string_view s) : kind_(Kind::Text), s_(s) {}

  Kind kind() const { return kind_; }
  long long AsInt() const;
  double AsDouble() const;
  std::string AsText() const;
  // The text of a Text argument, "" for the other kinds.
  std::string_view TextView() const { return kind_ == Kind::Text ? s_ : std::string_view(); }

 private:
  Kind kind_;
  long long i_ = 0;
  double d_ = 0;
  std::string_view s_;
};

std::string FormatArgs(std::string_view fmt, std::span<const FormatArg> args);

// The text std::to_chars(first, last, v, std::chars_format::fixed, precision) gives, the
// same digits and rounding. Amounts of up to 15 decimals below 9e15 in units of their last
// decimal, not within a rounding error of a half, are written without the general
// conversion: every number a row stores or a form prints comes through here.
std::to_chars_result FixedChars(char* first, char* last, double v, int precision);

template <typename... A>
std::string Format(std::string_view fmt, const A&... a) {
  if constexpr (sizeof...(A) == 0) {
    return FormatArgs(fmt, {});
  } else {
    const FormatArg arr[] = {FormatArg(a)...};
    return FormatArgs(fmt, std::span<const FormatArg>(arr, sizeof...(A)));
  }
}

}  // namespace tx
