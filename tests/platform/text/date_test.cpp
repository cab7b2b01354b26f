#include "platform/text/date.h"

#include <gtest/gtest.h>

namespace {

using tx::Date;

TEST(Date, SerialsAroundTheEpoch) {
  EXPECT_EQ(Date::FromYmd(1899, 12, 30)->Serial(), 0);
  EXPECT_EQ(Date::FromYmd(1899, 12, 31)->Serial(), 1);
  EXPECT_EQ(Date::FromYmd(1900, 1, 1)->Serial(), 2);
  EXPECT_EQ(Date::FromYmd(1899, 12, 29)->Serial(), -1);
  EXPECT_EQ(Date::FromYmd(2024, 2, 29)->Serial(), 45351);
  EXPECT_EQ(Date::FromYmd(9999, 12, 31)->Serial(), 2958465);
  EXPECT_TRUE(Date().IsEmpty());
}

TEST(Date, RoundTripsThroughEveryText) {
  for (auto [y, m, d] : {std::tuple{1899, 12, 31}, {2024, 2, 29}, {9999, 12, 31}, {1, 1, 1}, {2000, 2, 29}}) {
    Date dt = *Date::FromYmd(y, m, d);
    int yy, mm, dd;
    dt.ToYmd(yy, mm, dd);
    EXPECT_EQ(std::tuple(yy, mm, dd), std::tuple(y, m, d));
    EXPECT_EQ(Date::FromDbf(dt.ToDbf()), dt);
    EXPECT_EQ(*Date::ParseDmy(dt.ToDmy()), dt);
    EXPECT_EQ(*Date::ParseIso(dt.ToIso()), dt);
  }
  EXPECT_EQ(Date::FromYmd(2024, 2, 29)->ToDbf(), "20240229");
  EXPECT_EQ(Date::FromYmd(2024, 2, 29)->ToDmy(), "29.02.2024");
  EXPECT_EQ(Date::FromYmd(2024, 2, 29)->ToDmy('/'), "29/02/2024");
  EXPECT_EQ(Date::FromYmd(2024, 2, 29)->ToIso(), "2024-02-29");
}

TEST(Date, ImpossibleAndEmptyTexts) {
  EXPECT_FALSE(Date::FromYmd(2023, 2, 29));
  EXPECT_FALSE(Date::FromYmd(2024, 4, 31));
  EXPECT_FALSE(Date::FromYmd(10000, 1, 1));
  EXPECT_TRUE(Date::FromDbf("        ").IsEmpty());
  EXPECT_TRUE(Date::FromDbf("00000000").IsEmpty());
  EXPECT_TRUE(Date::FromDbf("20230229").IsEmpty());
  EXPECT_EQ(Date().ToDbf(), "        ");
  EXPECT_EQ(Date().ToDmy(), "");
  EXPECT_FALSE(Date::ParseDmy("31.02.2024"));
  EXPECT_FALSE(Date::ParseDmy("1.2.24"));
  EXPECT_EQ(*Date::ParseDmy("1.2.2024"), *Date::FromYmd(2024, 2, 1));
}

TEST(Date, MonthArithmeticCutsTheDay) {
  EXPECT_EQ(Date::FromYmd(2024, 1, 31)->AddMonths(1), *Date::FromYmd(2024, 2, 29));
  EXPECT_EQ(Date::FromYmd(2024, 3, 31)->AddMonths(-1), *Date::FromYmd(2024, 2, 29));
  EXPECT_EQ(Date::FromYmd(2023, 12, 15)->AddMonths(1), *Date::FromYmd(2024, 1, 15));
  EXPECT_EQ(Date::FromYmd(2024, 1, 15)->AddMonths(-13), *Date::FromYmd(2022, 12, 15));
  EXPECT_EQ(tx::LastDayOfMonth(2023, 2), *Date::FromYmd(2023, 2, 28));
  EXPECT_EQ(Date::FromYmd(2024, 12, 16)->IsoWeekDay(), 1);
}

TEST(Date, TodayCanBeFixed) {
  Date::SetToday(Date::FromYmd(2025, 2, 15));
  EXPECT_EQ(Date::Today(), *Date::FromYmd(2025, 2, 15));
  Date::SetToday(std::nullopt);
  EXPECT_GT(Date::Today().Year(), 2000);
}

}  // namespace
