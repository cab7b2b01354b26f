// The income-tax rate groups table: the rate and the budget codes of each group in the years
// they change, and where each group keeps its tax figures.
#include <gtest/gtest.h>

#include <string>

#include "core/rate_groups.h"
#include "core/rate_side_files.h"

namespace {

std::string Text(const char* s) { return s ? s : "(setting)"; }

TEST(RateGroups, RatesOfTheYears) {
  struct Case {
    int group, year;
    bool resident;
    int rate;
  } cases[] = {
      {0, 2010, true, 13},  {0, 2010, false, 30}, {0, 2011, false, 13}, {0, 1997, false, 30}, {1, 2024, false, 35},
      {2, 2014, true, 9},   {2, 2015, true, 13},  {2, 2015, false, 13}, {3, 2009, true, 30},  {4, 2020, true, 15},
      {5, 2024, false, 15},
  };
  for (const Case& c : cases)
    EXPECT_EQ(core::RateGroupOf(c.group, c.year)->Rate(c.resident), c.rate) << c.group << " " << c.year;
  EXPECT_EQ(core::RateGroupOf(6, 2024), nullptr);
  EXPECT_EQ(core::RateGroupOf(-1), nullptr);
}

TEST(RateGroups, BudgetCodesOfTheYears) {
  struct Case {
    int group, year;
    const char* file;
    const char* print;
  } cases[] = {
      {0, 2024, "(setting)", "(setting)"},
      {2, 2016, "18210102130011000110", "(setting)"},
      {3, 2024, "(setting)", "(setting)"},  // the 30 % group keeps the setting's code
      {4, 2019, "18210102080011000110", "18210102080011000110"},
      {5, 2022, "18210102080011000110", "18210102080011000110"},
      // From 2023 the prints state the dividends' code the file states.
      {2, 2022, "18210102130011000110", "(setting)"},
      {2, 2023, "18210102130011000110", "18210102130011000110"},
      {5, 2023, "18210102140011000110", "18210102140011000110"},
  };
  for (const Case& c : cases) {
    const core::RateGroup& g = *core::RateGroupOf(c.group, c.year);
    EXPECT_EQ(Text(g.fileKbk), c.file) << c.group << " " << c.year;
    EXPECT_EQ(Text(g.printKbk), c.print) << c.group << " " << c.year;
  }
}

TEST(RateGroups, TheFiguresLiveInTheAccountOrInASideFile) {
  for (int g = 0; g < core::kRateGroups; ++g) {
    const core::RateGroup& group = *core::RateGroupOf(g);
    EXPECT_EQ(group.InAccountFields(), g <= 2) << g;
    EXPECT_EQ(group.fieldNumber, g <= 2 ? g + 1 : 0) << g;
    EXPECT_EQ(core::SideFileSlot(g), g <= 2 ? -1 : g - 3) << g;
    EXPECT_EQ(core::SideFileName("  12 ", g), g <= 2 ? "" : std::string("12") + group.sideFile) << g;
  }
  EXPECT_EQ(core::SideFileName("12", core::kGroupDividends15), "12.15d");
}

}  // namespace
