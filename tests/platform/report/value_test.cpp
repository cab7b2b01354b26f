#include <gtest/gtest.h>

#include <cstdio>

#include "platform/report/value.h"

namespace {

using report::Value;

TEST(ReportValue, FormatsForDisplay) {
  tx::Date d = tx::Date::YmdOrEmpty(2021, 1, 5);
  struct Case {
    Value v;
    const char* format;
    bool hideZero;
    const char* want;
  } cases[] = {
      {Value(1234.5), "", false, "1234.5"},
      {Value(0.1 + 0.2), "", false, "0.3"},
      {Value(-0.0), "", false, "0"},
      {Value(1234.5), "%13.2f", false, "      1234.50"},
      {Value(42), "%5d", false, "   42"},
      {Value(42), "%.2f", false, "42.00"},
      {Value("Иванов"), "%-8s|", false, "Иванов  |"},
      {Value("текст"), "%d %s %n %x", false, "0  %n 0"},
      {Value(d), "", false, "05.01.2021"},
      {Value(d), "d.m.yy", false, "5.1.21"},
      {Value(d), "«dd» mmmm yyyy г.", false, "«05» января 2021 г."},
      {Value(d), "%s", false, "05.01.2021"},
      {Value(tx::Date()), "dd.mm.yyyy", false, ""},
      {Value(0.0), "%.2f", true, ""},
      {Value(0.004), "%.2f", true, "0.00"},
      {Value(3), "", true, "3"},
      {Value(), "%.2f", false, ""},
      {Value::Bool(true), "", false, "True"},
  };
  for (const auto& c : cases) EXPECT_EQ(report::FormatValue(c.v, c.format, c.hideZero), c.want) << c.format;
}

// The usual formats are written without the general conversion; they must give its text.
TEST(ReportValue, PlainFormatsGiveWhatPrintfGives) {
  const double values[] = {0,     -0.0,  2.675,  0.125, 1.005,  -0.001, 12345.675, 1e15 + 0.3,
                           -7.5,  0.5,   1.5,    2.5,   99.995, 1e-7,   123456789.125, -1e300};
  char want[512];
  for (double v : values) {
    for (int p = 0; p <= 9; ++p) {
      const std::string format = "%." + std::to_string(p) + "f";
      std::snprintf(want, sizeof want, format.c_str(), v);
      EXPECT_EQ(report::FormatValue(Value(v), format, false), want) << v << " " << format;
    }
  }
  for (long long n : {0LL, -5LL, 42LL, 9007199254740993LL}) {
    std::snprintf(want, sizeof want, "%lld", n);
    EXPECT_EQ(report::FormatValue(Value(static_cast<std::int64_t>(n)), "%d", false), want);
    EXPECT_EQ(report::FormatValue(Value(static_cast<std::int64_t>(n)), "%i", false), want);
    std::snprintf(want, sizeof want, "%.2f", static_cast<double>(n));
    EXPECT_EQ(report::FormatValue(Value(static_cast<std::int64_t>(n)), "%.2f", false), want);
  }
}

TEST(ReportValue, Converts) {
  EXPECT_EQ(Value(" 12,50 ").ToNumber(), 12.5);
  EXPECT_EQ(Value("").ToNumber(), 0);
  EXPECT_EQ(Value(2.5).ToInt(), 3);
  EXPECT_EQ(Value(-2.5).ToInt(), -3);
  EXPECT_EQ(Value("17").ToInt(), 17);
  EXPECT_EQ(Value("31.12.2021").ToDate(), tx::Date::YmdOrEmpty(2021, 12, 31));
  EXPECT_EQ(Value("20211231").ToDate(), tx::Date::YmdOrEmpty(2021, 12, 31));
  EXPECT_TRUE(Value("Да").ToBool());
  EXPECT_FALSE(Value("нет").ToBool());
  EXPECT_THROW(Value("12a").ToNumber(), report::Error);
  EXPECT_THROW(Value("abc").ToInt(), report::Error);
  EXPECT_THROW(Value("32.13.2021").ToDate(), report::Error);
}

// What a spreadsheet cell holds for a text showing one value: numbers and dates as such,
// texts as texts, except sums and dates the print tables keep in character fields.
TEST(ReportValue, SheetCellsOfValues) {
  using K = report::SheetCell::Kind;
  const tx::Date d = *tx::Date::FromYmd(2024, 3, 5);
  const double day = d.Serial();
  struct Case {
    const char* what;
    Value v;
    const char* format;
    const char* printed;
    K kind;
    double value;
    const char* cellFormat;
  } cases[] = {
      {"amount", Value(1234.5), "%.2f", "1234.50", K::Number, 1234.5, "%.2f"},
      {"reversal", Value(-700.0), "%.2f", "-700.00", K::Number, -700, "%.2f"},
      {"whole", Value(std::int64_t{3}), "%2.2i", "03", K::Number, 3, "%2.2i"},
      {"hidden zero", Value(0.0), "%.2f", "", K::Text, 0, ""},
      {"date", Value(d), "", "05.03.2024", K::Date, day, "dd.mm.yyyy"},
      {"date, pattern", Value(d), "«dd» mmmm yyyy г.", "«05» марта 2024 г.", K::Date, day, "«dd» mmmm yyyy г."},
      {"date through %s", Value(d), "%s", "05.03.2024", K::Text, 0, ""},
      {"empty date", Value(tx::Date()), "", "", K::Text, 0, ""},
      {"amount kept as text", Value("  1234.50"), "", "  1234.50", K::Number, 1234.5, "%.2f"},
      {"comma amount", Value("-0,75"), "", "-0,75", K::Number, -0.75, "%.2f"},
      {"date kept as text", Value("05/03/2024"), "", "05/03/2024", K::Date, day, "dd/mm/yyyy"},
      {"personnel number", Value("0011"), "", "0011", K::Text, 0, ""},
      {"insurance number of 11 digits", Value("11223344595"), "", "11223344595", K::Text, 0, ""},
      {"insurance number", Value("112-233-445 95"), "", "112-233-445 95", K::Text, 0, ""},
      {"code with a point", Value("3.1"), "", "3.1", K::Text, 0, ""},
      {"leading zero", Value("012.50"), "", "012.50", K::Text, 0, ""},
      {"three decimals", Value("1.125"), "", "1.125", K::Text, 0, ""},
      {"no such day", Value("31.02.2024"), "", "31.02.2024", K::Text, 0, ""},
      {"name", Value("Ёлкина & Ко"), "", "Ёлкина & Ко", K::Text, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const report::SheetCell cell = report::SheetValue(c.v, c.format, c.printed);
    EXPECT_EQ(cell.kind, c.kind);
    if (c.kind == K::Text) continue;
    EXPECT_DOUBLE_EQ(cell.value, c.value);
    EXPECT_EQ(cell.format, c.cellFormat);
  }
}

}  // namespace
