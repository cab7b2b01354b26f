// The small rules behind the mass service commands: the standard period of a year, the
// runs of a state employee's service, the placing of dialog buttons, the numbers typed
// into the mass-setting dialog, the older layouts of the service tables.
#include <gtest/gtest.h>

#include "records/FormCpStg.h"
#include "records/ServiceTools.h"
#include "records/ServiceUpgrade.h"

namespace {

tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

TEST(StandardPeriodRule, CoversTheYearBetweenHiringAndDismissal) {
  struct Case {
    const char* what;
    tx::Date hired, dismissed;
    std::optional<std::pair<tx::Date, tx::Date>> period;
  };
  const Case cases[] = {
      {"hired in the year, working on", D(2009, 3, 15), {}, std::pair{D(2009, 3, 15), D(2009, 12, 31)}},
      {"hired before, dismissed in the year", D(2005, 2, 1), D(2009, 6, 10), std::pair{D(2009, 1, 1), D(2009, 6, 10)}},
      {"dismissed on the last day", {}, D(2009, 12, 31), std::pair{D(2009, 1, 1), D(2009, 12, 31)}},
      {"no dates", {}, {}, std::pair{D(2009, 1, 1), D(2009, 12, 31)}},
      {"hired on the first day", D(2009, 1, 1), {}, std::pair{D(2009, 1, 1), D(2009, 12, 31)}},
      {"hired after the year", D(2010, 1, 1), {}, std::nullopt},
      {"dismissed before the year", D(2001, 1, 1), D(2008, 12, 31), std::nullopt},
      {"dismissed before being hired", D(2009, 8, 1), D(2009, 7, 31), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(records::StandardPeriodOf(c.hired, c.dismissed, 2009), c.period) << c.what;
}

records::StatePeriod P(tx::Date s, tx::Date e, std::string stag3 = "", std::string terr = "", int lg = 0) {
  return {s, e, terr, stag3, lg};
}

TEST(StateServiceRuns, JoinContiguousPeriodsAndKeepOtherCodesBeside) {
  auto runs = records::BuildStateServiceRuns(
      {P(D(2024, 1, 1), D(2024, 3, 31), "", "РКС"), P(D(2024, 4, 1), D(2024, 12, 31), "", "МКС")}, "ЗГГС");
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 1u);
  EXPECT_EQ((*runs)[0].start, D(2024, 1, 1));
  EXPECT_EQ((*runs)[0].end, D(2024, 12, 31));
  EXPECT_EQ((*runs)[0].stag3, "ЗГГС");
  EXPECT_EQ((*runs)[0].terr, "РКС");

  runs = records::BuildStateServiceRuns({P(D(2024, 1, 1), D(2024, 3, 31)), P(D(2024, 5, 1), D(2024, 12, 31))}, "ЗМС");
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 2u);
  EXPECT_EQ((*runs)[0].poz, 1);
  EXPECT_EQ((*runs)[0].end, D(2024, 3, 31));
  EXPECT_EQ((*runs)[1].poz, 2);
  EXPECT_EQ((*runs)[1].start, D(2024, 5, 1));

  runs = records::BuildStateServiceRuns(
      {P(D(2024, 1, 1), D(2024, 12, 31)), P(D(2024, 6, 1), D(2024, 6, 30), "ДЕТИ")}, "ЗГД");
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 2u);
  EXPECT_EQ((*runs)[0].end, D(2024, 12, 31));
  EXPECT_EQ((*runs)[0].stag3, "ЗГД");
  EXPECT_EQ((*runs)[1].poz, 2);
  EXPECT_EQ((*runs)[1].start, D(2024, 6, 1));
  EXPECT_EQ((*runs)[1].stag3, "ДЕТИ");
}

// A period without an end (the person still works) keeps the run open: the run took the
// first period's end and the rest of the year was lost.
TEST(StateServiceRuns, APeriodWithoutAnEndKeepsTheRunOpen) {
  struct Case {
    const char* what;
    std::vector<records::StatePeriod> periods;
  };
  const Case cases[] = {
      {"touching", {P(D(2024, 1, 1), D(2024, 3, 31)), P(D(2024, 4, 1), tx::Date())}},
      {"overlapping", {P(D(2024, 1, 1), D(2024, 6, 30)), P(D(2024, 4, 1), D(2024, 9, 30)), P(D(2024, 10, 1), tx::Date())}},
      {"open first", {P(D(2024, 1, 1), tx::Date()), P(D(2024, 5, 1), D(2024, 8, 31))}},
  };
  for (const Case& c : cases) {
    auto runs = records::BuildStateServiceRuns(c.periods, "ЗГГС");
    ASSERT_TRUE(runs) << c.what;
    ASSERT_EQ(runs->size(), 1u) << c.what;
    EXPECT_EQ((*runs)[0].start, D(2024, 1, 1)) << c.what;
    EXPECT_TRUE((*runs)[0].end.IsEmpty()) << c.what;
  }
}

// A period that starts inside a run and ends after it lengthens the run: no day is lost.
TEST(StateServiceRuns, OverlappingPeriodLengthensTheRun) {
  auto runs = records::BuildStateServiceRuns(
      {P(D(2024, 1, 1), D(2024, 6, 30)), P(D(2024, 3, 1), D(2024, 9, 30)), P(D(2024, 4, 1), D(2024, 5, 31)),
       P(D(2024, 10, 1), D(2024, 12, 31), "ЗМС")},
      "ЗГДС");
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 1u);
  EXPECT_EQ((*runs)[0].start, D(2024, 1, 1));
  EXPECT_EQ((*runs)[0].end, D(2024, 12, 31));
}

TEST(StateServiceRuns, ContractsAndPreferentialItemsMakeTheAccountUnfit) {
  for (const char* code : {"ДОГОВОР", "НЕОПЛДОГ", "НЕОПЛАВТ"})
    EXPECT_FALSE(records::BuildStateServiceRuns({P(D(2024, 1, 1), D(2024, 12, 31), code)}, "ЗГД")) << code;
  EXPECT_FALSE(records::BuildStateServiceRuns({P(D(2024, 1, 1), D(2024, 12, 31), "", "", 1)}, "ЗГД"));
  EXPECT_STREQ(records::StateServiceCode(0), "");
  EXPECT_STREQ(records::StateServiceCode(1), "ЗГДС");
  EXPECT_STREQ(records::StateServiceCode(4), "ЗМС");
  EXPECT_STREQ(records::StateServiceCode(5), "ЗМД");
  EXPECT_STREQ(records::StateServiceCode(6), "");
}

TEST(ButtonPlacement, CentresOneToThreeButtons) {
  EXPECT_EQ(GetButtonLeft(2, 2, 1102), 641);
  EXPECT_EQ(GetButtonLeft(1, 2, 1102), 341);
  EXPECT_EQ(GetButtonLeft(1, 1, 401), 140);
  EXPECT_EQ(GetButtonLeft(1, 3, 600), 90);
  EXPECT_EQ(GetButtonLeft(2, 3, 600), 240);
  EXPECT_EQ(GetButtonLeft(3, 3, 600), 390);
}

TEST(MassSetting, WholeNumbersAreTheLeadingDigits) {
  EXPECT_EQ(records::LeadingNumber(" 12 "), 12);
  EXPECT_EQ(records::LeadingNumber("7мес"), 7);
  EXPECT_EQ(records::LeadingNumber("мес7"), 0);
  EXPECT_EQ(records::LeadingNumber(""), 0);
  EXPECT_EQ(records::LeadingNumber("-5"), 0);
}

std::vector<dbf::FieldDef> Fields(int count, int terrWidth) {
  std::vector<dbf::FieldDef> f{{"IDENT", dbf::FieldType::Numeric, 15, 2},
                               {"TERR_USL", dbf::FieldType::Character, terrWidth, 0}};
  for (int i = static_cast<int>(f.size()); i < count; ++i)
    f.push_back({"F" + std::to_string(i), dbf::FieldType::Numeric, 5, 0});
  return f;
}

TEST(ServiceUpgrade, OlderLayoutsAreKnownByFieldCountAndTerritoryWidth) {
  using records::ServiceTable;
  EXPECT_TRUE(records::IsOlderServiceLayout(Fields(22, 5), ServiceTable::Periods));
  EXPECT_TRUE(records::IsOlderServiceLayout(Fields(23, 3), ServiceTable::Periods));
  EXPECT_FALSE(records::IsOlderServiceLayout(Fields(23, 5), ServiceTable::Periods));
  EXPECT_TRUE(records::IsOlderServiceLayout(Fields(19, 5), ServiceTable::Items));
  EXPECT_TRUE(records::IsOlderServiceLayout(Fields(20, 3), ServiceTable::Items));
  EXPECT_FALSE(records::IsOlderServiceLayout(Fields(20, 5), ServiceTable::Items));
}

}  // namespace
