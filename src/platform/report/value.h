#pragma once
// Values of report expressions: the cells of data sets, the answers of the program's value
// handler, the results of functions and operators.
//
// A Value is null, a whole number, a floating number, a text, a logical or a date. The
// conversions below are those the engine uses: a value that does not convert throws
// report::Error with a message for the user (e.g. a text that is not a number given to a
// numeric operator), so a faulty template stops the preparation with a clear message
// instead of printing a wrong figure.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/text/date.h"

namespace report {

// Every fault of the report engine: template syntax, unknown band data, value
// conversion, file input and output. The message is ready to show to the user.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A print that cannot be written to disk (its pages in the temporary folder, a saved print
// form), as on a full disk: unlike a fault of a template, it is not reported and passed
// over by LoadAndPrepare but thrown to the command, which must not go on as if printed.
// `code` is the system's error number (ENOSPC).
class WriteError : public Error {
 public:
  WriteError(const std::string& what, int code) : Error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class Value {
 public:
  enum class Kind { Null, Int, Number, Text, Bool, Date };

  Value() = default;
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Value(T v) : kind_(Kind::Int), i_(static_cast<std::int64_t>(v)) {}
  Value(double v) : kind_(Kind::Number), d_(v) {}
  Value(std::string v) : kind_(Kind::Text), s_(std::move(v)) {}
  Value(std::string_view v) : kind_(Kind::Text), s_(v) {}
  Value(const char* v) : kind_(Kind::Text), s_(v ? v : "") {}
  Value(tx::Date v) : kind_(Kind::Date), i_(v.Serial()) {}
  static Value Bool(bool v) {
    Value r;
    r.kind_ = Kind::Bool;
    r.i_ = v ? 1 : 0;
    return r;
  }

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool IsNumeric() const { return kind_ == Kind::Int || kind_ == Kind::Number; }
  bool IsText() const { return kind_ == Kind::Text; }

  // Null is 0, a logical 1 or 0, a date its day number, a text its number ("12.50",
  // "12,50", blanks around allowed; an empty text is 0). Other texts throw.
  double ToNumber() const;
  // As ToNumber, rounded half away from zero.
  std::int64_t ToInt() const;
  // The text the engine prints when no display format is given: numbers without
  // exponent and without trailing zeros (at most 10 decimals), dates DD.MM.YYYY (empty
  // date: ""), logicals "True"/"False", null "".
  std::string ToText() const;
  // Numbers: not 0; texts: T, TRUE, Y, YES, 1, Д, ДА (any case); null: false.
  bool ToBool() const;
  // Numbers are day numbers; texts DD.MM.YYYY, YYYY-MM-DD or YYYYMMDD; "" is the empty
  // date. Other texts throw.
  tx::Date ToDate() const;

  // The stored text of a Text value (no conversion).
  const std::string& Text() const { return s_; }

  // Same kind and same content (no conversion between kinds).
  friend bool operator==(const Value& a, const Value& b);

 private:
  Kind kind_ = Kind::Null;
  std::int64_t i_ = 0;
  double d_ = 0;
  std::string s_;
};

// The text of a value under a display format of a text object:
//  - a format holding "%" is a printf format (tx::Format rules: safe for any text):
//    numbers are passed as numbers, dates as DD.MM.YYYY, texts as texts;
//  - any other format is a date pattern for dates: dd, d, mm, m, mmmm (month name in the
//    genitive, "января"), yyyy, yy; other characters are copied; non-dates ignore it;
//  - hideZero prints numeric zero (and the empty date) as "".
std::string FormatValue(const Value& v, std::string_view format, bool hideZero = false);

// Appends the text of a value to the text of a printed object: a control character of the
// data (a tab or a line break typed into a name) and a space other than the blank (a
// no-break space) are a blank, as in every file the program writes (tx::ControlsAsBlanks). The template's own texts are no values: their line breaks stay.
void AppendValueText(std::string& to, std::string_view text);

// What a spreadsheet cell holds for a text that shows one value alone.
struct SheetCell {
  enum class Kind { Text, Number, Date };
  Kind kind = Kind::Text;
  double value = 0;    // the number, or the date's day number (from 30.12.1899, as spreadsheets count)
  std::string format;  // Number: its display format ("%.2f", "" as stored); Date: its pattern ("dd.mm.yyyy")
};

// The cell of `v` printed under `format` as `printed`. Numbers are numbers and dates are
// dates (under "dd.mm.yyyy" when the format names no pattern); an empty text is text. A
// text is text, except one printed as an amount with two decimals and no leading zero
// ("1234.50", "-0,75") or as a date ("05.03.2024", "05/03/2024"): the print tables keep
// such sums and dates in character fields. Codes kept as text stay text: "0011", an
// insurance number of 11 digits, "3.1".
SheetCell SheetValue(const Value& v, std::string_view format, std::string_view printed);

// The shortest plain text of a number (no exponent, at most 10 decimals, "-0" as "0").
std::string NumberText(double v);

}  // namespace report
