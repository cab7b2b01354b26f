#include "core/utils.h"

#include <gtest/gtest.h>

namespace {

TEST(RoundHalfUp, HalfGoesUpOnFourDecimals) {
  struct Case { double x, expected; };
  for (auto c : {Case{2.5, 3}, {2.49994, 2}, {2.49996, 3}, {-0.5, 0}, {-2.5, -2}, {-2.6, -3},
                 {0.0, 0}, {123456.5, 123457}, {1.0, 1}}) {
    EXPECT_EQ(RoundHalfUp(c.x), c.expected) << c.x;
  }
  EXPECT_DOUBLE_EQ(Round2(10.005), 10.01);
  EXPECT_DOUBLE_EQ(Round2(1234.5649), 1234.56);
  EXPECT_TRUE(SameAmount(100.00, 100.01));
  EXPECT_FALSE(SameAmount(100.00, 100.02));
}

TEST(FormatAmount, DecimalsByYearAndZero) {
  EXPECT_EQ(FormatAmount(1234.5, 2010), "1234.50");
  EXPECT_EQ(FormatAmount(0, 2010), "0");
  EXPECT_EQ(FormatAmount(1234.6, 1997), "1235");
  EXPECT_EQ(FormatAmount(1234.6, 2010), "1234.60");
}

TEST(NormalizeSnils, BlankBeforeControlDigits) {
  EXPECT_EQ(NormalizeSnils(" 123-456-789-64 "), "123-456-789 64");
  EXPECT_EQ(NormalizeSnils("123-456-789 64"), "123-456-789 64");
  EXPECT_EQ(NormalizeSnils("123-456-78964"), "123-456-78964");
  EXPECT_EQ(NormalizeSnils("   "), "");
  // Eleven digits alone are the same number without separators; other digit counts stay.
  EXPECT_EQ(NormalizeSnils(" 30001484484 "), "300-014-844 84");
  EXPECT_EQ(NormalizeSnils("3000148448"), "3000148448");
  EXPECT_EQ(NormalizeSnils("300014844845"), "300014844845");
  EXPECT_EQ(NormalizeSnils("3000148448Ё"), "3000148448Ё");
  EXPECT_EQ(NormalizeSnils("ЁЁЁ-ЁЁЁ-ЁЁЁ-ЁЁ"), "ЁЁЁ-ЁЁЁ-ЁЁЁ ЁЁ");
  EXPECT_EQ(TrimRightSpaces("  12  "), "  12");
}

// As the accounts keep a number typed or imported in any notation of it; what is none stays
// as typed, for the user to mend.
TEST(StoredSnils, EveryNotationOfElevenDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"20000000725", "200-000-007 25"},    {"200 000 007 25", "200-000-007 25"}, {"200.000.007.25", "200-000-007 25"},
      {"200-000-007-25", "200-000-007 25"}, {" 123-456-78964 ", "123-456-789 64"}, {"200 000 007 2", "200 000 007 2"},
      {"200/000/007 25", "200/000/007 25"}, {"200-000-007 256", "200-000-007 256"}, {"", ""},
  };
  for (const auto& [typed, stored] : cases) EXPECT_EQ(StoredSnils(typed), stored) << typed;
  EXPECT_TRUE(SameInsuranceNumber("200 000 007 25", "20000000725"));
}

TEST(Periods, PositionsCodesAndNumbers) {
  EXPECT_EQ(PeriodCodeOfListPosition(5), 7);
  EXPECT_EQ(PeriodNumberOf(5, 2012), 3);
  EXPECT_EQ(PeriodNumberOf(5, 2015), 9);
  EXPECT_EQ(PeriodNumberOf(5, 2009), 0);
  EXPECT_EQ(PeriodNumberOf(6, 2014), 0);
  EXPECT_EQ(PeriodNumberOf(2, 2014), 0);
  EXPECT_EQ(PeriodCodeOfListPosition(7), -1);
}

TEST(Periods, BoundsOfEveryCode) {
  struct Case { int code, first, count, endMonth, endDay; };
  for (auto c : {Case{0, 1, 12, 12, 31}, {2, 1, 6, 6, 30}, {4, 7, 6, 12, 31}, {5, 1, 3, 3, 31},
                 {6, 4, 3, 6, 30}, {7, 7, 3, 9, 30}, {8, 10, 3, 12, 31}}) {
    PeriodBounds b;
    ASSERT_TRUE(PeriodBoundsOf(c.code, 2016, b));
    EXPECT_EQ(b.firstMonth, c.first);
    EXPECT_EQ(b.monthCount, c.count);
    EXPECT_EQ(b.start, *tx::Date::FromYmd(2016, c.first, 1));
    EXPECT_EQ(b.end, *tx::Date::FromYmd(2016, c.endMonth, c.endDay));
  }
  PeriodBounds untouched;
  untouched.firstMonth = 99;
  EXPECT_FALSE(PeriodBoundsOf(3, 2016, untouched));
  EXPECT_EQ(untouched.firstMonth, 99);
}

}  // namespace
