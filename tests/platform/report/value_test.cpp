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

}  // namespace
