// The contribution by payer category with fixed PAY.dbf rows: year rules, thresholds,
// birth-year groups, the reduced base, the filter cache and unknown categories.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "platform/text/format.h"
#include "records/Contribution.h"
#include "support_app/program_fixture.h"

namespace {

using testsupport::ProgramFixture;
using testsupport::Row;

// PAY rows: one category with distinct values in every column, per birth-year group, and
// "НРИВ". The group shows in PROC1/PRC1 (20 + g, 6 + g) so a wrong filter is seen.
std::vector<Row> PayRows() {
  std::vector<Row> rows;
  for (int g = 0; g <= 2; ++g) {
    std::string pr = std::to_string(g);
    rows.push_back({{"KOD", std::string("ОБЩ")}, {"PR", pr}, {"PROC1", 20.0 + g},
                    {"PROC12", 10.0}, {"PROC13", 99.0}, {"PROC14", 2.0}, {"BS2", 20000.0},
                    {"BS3", 77777.0}, {"BS4", 64000.0}, {"PRC1", 6.0 + g}, {"PRC12", 5.0},
                    {"PRC13", 88.0}, {"PRC14", 1.0}, {"B2", 6000.0}, {"B3", 55555.0},
                    {"B4", 30000.0}});
    rows.push_back({{"KOD", std::string("НРИВ")}, {"PR", pr}, {"PROC1", 14.0}, {"PRC1", 6.0}});
  }
  rows.push_back({{"KOD", std::string("ДРУГ")}, {"PR", std::string("0")}, {"PROC1", 50.0},
                  {"PRC1", 50.0}});
  return rows;
}

class Contribution : public ::testing::Test {
 protected:
  void SetUp() override {
    pay.SetInMemory(core::LayoutOf("pay.dbf").fields);
    pay.Open();
    for (const Row& r : PayRows()) {
      pay.Append();
      for (const auto& [name, value] : r) pay.FieldByName(name).SetValue(value);
      pay.Post();
    }
    account.SetInMemory(core::LayoutOf("sps_ls.dbf").fields);
    account.Open();
    SetAccount(1970, true, "ОБЩ");
  }
  void SetAccount(int birthYear, bool male, const std::string& category) {
    if (account.IsEmpty()) account.Append(); else account.Edit();
    account.FieldByName("DAT_BORN").SetAsDate(
        birthYear ? *tx::Date::FromYmd(birthYear, 6, 1) : tx::Date());
    account.FieldByName("SEX").SetAsBoolean(male);
    account.FieldByName("KAT_PAY").SetAsString(category);
    account.Post();
  }
  double Calc(int year, double base, int part, const std::string& category = "ОБЩ",
              bool regressive = false) {
    records::ContributionSources src{&pay, &filterGroup, &account, regressive, year};
    return records::CalcContribution(src, base, part, group, category);
  }
  dbf::Table pay{"AdsPlat"};
  dbf::Table account{"AdsSpsLs"};
  int filterGroup = 3;
  int group = -1;
};

TEST_F(Contribution, YearRulesAndThresholds) {
  struct Case {
    int year;
    double base;
    int part;
    bool regressive;
    double expected;
  };
  // Born 1970: group 2, so PROC1 22 and PRC1 8.
  const Case cases[] = {
      {2011, 150000, 1, false, 150000 * 22 * 0.01},
      {2011, 150000, 0, false, 150000 * 8 * 0.01},
      {2011, 150000, 2, false, 150000 * 8 * 0.01},        // part 2 is the funded part
      {2003, 100000, 1, true, 100000 * 22 * 0.01},        // the first band up to 100000
      {2003, 100000.01, 1, true, 20000 + 10 * 0.01 * 0.01},
      {2003, 350000, 1, true, 77777 + 99 * 50000 * 0.01},
      {2003, 700000, 1, true, 64000 + 2 * 100000 * 0.01},
      {2003, 700000, 1, false, 700000 * 22 * 0.01},       // no scale without PR_TAR
      {2003, 700000, 0, true, 30000 + 1 * 100000 * 0.01},
      {2007, 280000, 1, false, 280000 * 22 * 0.01},       // PR_TAR not consulted from 2005
      {2007, 300000, 1, false, 20000 + 10 * 20000 * 0.01},
      {2007, 700000, 1, false, 64000 + 2 * 100000 * 0.01},  // BS3/PROC13 never read
      {2007, 700000, 0, true, 30000 + 1 * 100000 * 0.01},
      {2020, 100000, 1, false, 100000 * 20 * 0.01},       // no group from 2017: first row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tx::Format("%i %.2f part %i", c.year, c.base, c.part));
    filterGroup = 3;
    EXPECT_NEAR(Calc(c.year, c.base, c.part, "ОБЩ", c.regressive), c.expected, 1e-6);
  }
}

TEST_F(Contribution, ReducedBaseCategories) {
  EXPECT_DOUBLE_EQ(Calc(2011, 150000, 0, "НРИВ"), 3000.00);
  EXPECT_DOUBLE_EQ(Calc(2011, 80000, 0, "НРИВ"), 0);
  EXPECT_DOUBLE_EQ(Calc(2011, 80000, 1, "НРИВ"), 0);
  // Exact and case-sensitive: a lower-case code is a category of its own (and unknown here).
  EXPECT_FALSE(records::HasReducedBase("нрив"));
  for (const char* c : {"НРИВ", "НРОВ", "ФХИВ", "СХИВ", "СХОВ", "ИПИВ", "АДИВ"})
    EXPECT_TRUE(records::HasReducedBase(c)) << c;
}

TEST_F(Contribution, BirthYearGroupsFilterThePayTable) {
  struct Case {
    int born;
    bool male;
    int group;
  };
  const Case cases[] = {{1953, true, 1}, {1952, true, 0}, {1956, false, 0}, {1957, false, 1},
                        {1966, false, 1}, {1967, true, 2}, {1967, false, 2}, {0, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(tx::Format("born %i male %i", c.born, c.male));
    SetAccount(c.born, c.male, "ОБЩ");
    double due = Calc(2008, 100000, 1);
    EXPECT_EQ(group, c.group);
    EXPECT_EQ(filterGroup, c.group);
    EXPECT_EQ(pay.Filter(), tx::Format("Pr==\"%1i\"", c.group));
    EXPECT_TRUE(pay.Filtered());
    EXPECT_DOUBLE_EQ(due, 100000 * (20 + c.group) * 0.01);
  }
}

TEST_F(Contribution, FilterIsSetOnlyWhenTheGroupChanges) {
  SetAccount(1960, true, "ОБЩ");
  Calc(2016, 1000, 1);
  ASSERT_EQ(filterGroup, 1);
  // Someone else set the filter while the cache says group 1: the same group leaves it.
  pay.SetFilter("Pr==\"0\"");
  Calc(2016, 1000, 1);
  EXPECT_EQ(pay.Filter(), "Pr==\"0\"");
  // From 2017 the filter goes on every call and the cache is not consulted.
  Calc(2017, 1000, 1);
  EXPECT_FALSE(pay.Filtered());
  EXPECT_EQ(pay.Filter(), "");
  EXPECT_EQ(filterGroup, 1);
}

TEST_F(Contribution, UnknownCategoryComputesNothing) {
  pay.First();  // standing on a row with rates
  EXPECT_EQ(Calc(2011, 100000, 1, "ЧУЖ"), 0);
  // Known, but only in group 0 while the account is of group 2.
  EXPECT_EQ(Calc(2011, 100000, 1, "ДРУГ"), 0);
  EXPECT_DOUBLE_EQ(Calc(2020, 100000, 1, "ДРУГ"), 50000);
}

TEST_F(Contribution, ShortCategoryMeansTheAccountsOwn) {
  SetAccount(1970, true, "НРИВ");
  EXPECT_DOUBLE_EQ(Calc(2011, 150000, 0, "1"), 3000);
  EXPECT_DOUBLE_EQ(Calc(2011, 150000, 0, " "), 3000);
  EXPECT_DOUBLE_EQ(Calc(2011, 150000, 0, "ОБЩ "), 150000 * 8 * 0.01);
}

TEST_F(Contribution, RateLookup) {
  pay.SetFilter("Pr==\"2\"");
  pay.SetFiltered(true);
  EXPECT_DOUBLE_EQ(records::LookupRate(pay, 1, "ДРУГ"), 50);
  EXPECT_FALSE(pay.Filtered());
  EXPECT_DOUBLE_EQ(records::LookupRate(pay, 2, "ОБЩ"), 6);
  EXPECT_DOUBLE_EQ(records::LookupRate(pay, 2, "ЧУЖ"), 15.1);
  EXPECT_DOUBLE_EQ(records::LookupRate(pay, 0, "ЧУЖ"), 15.1);
  EXPECT_DOUBLE_EQ(records::LookupRate(pay, 1, "ЧУЖ"), 0);
}

// The table of 2008 as shipped, with the rates of that year (Federal Law No. 167-FZ, art. 22):
// 14 % for the insurance part and no funded part for persons born up to 1966; 8 % and 6 % for
// persons born from 1967; above 280000 the fixed sums plus 5.5 % (3.1 % and 2.4 %), above
// 600000 the fixed sums alone. A whole year of pay gives no funded part before 1967: a zero in
// the СЗВ-4 documents of those persons is the law, not a lost sum.
TEST_F(Contribution, Shipped2008RatesByBirthYearGroup) {
  dbf::Table shipped("shipped");
  shipped.SetCodePage(tx::CodePage::Cp866);
  shipped.SetDatabaseName(std::filesystem::path(TX_SOURCE_DIR) / "install" / "spr" / "2008");
  shipped.SetTableName("pay.dbf");
  shipped.Open();
  pay.Close();
  pay.SetInMemory(core::LayoutOf("pay.dbf").fields);
  pay.Open();
  dbf::CopyRowsByName(shipped, pay);
  struct Case {
    int born;
    bool male;
    const char* category;
    double base, insurance, funded;
  };
  const Case cases[] = {
      {1952, true, "НР", 240000, 33600, 0},     {1960, false, "НР", 240000, 33600, 0},
      {1966, true, "НР", 240000, 33600, 0},     {1967, false, "НР", 240000, 19200, 14400},
      {1952, true, "НР", 400000, 45800, 0},     {1970, true, "НР", 400000, 26120, 19680},
      {1970, true, "НР", 700000, 32320, 24480}, {1970, false, "НРИВ", 240000, 11200, 8400},
      {0, false, "НР", 240000, 33600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tx::Format("born %i %s %.0f", c.born, c.category, c.base));
    SetAccount(c.born, c.male, c.category);
    EXPECT_NEAR(Calc(2008, c.base, 1, ""), c.insurance, 1e-6);
    EXPECT_NEAR(Calc(2008, c.base, 0, ""), c.funded, 1e-6);
  }
}

// The routine as the program calls it: the year's PAY.dbf, the current account, the card.
class ProgramContribution : public ProgramFixture {};

TEST_F(ProgramContribution, ReadsTheYearsTablesAndTheCard) {
  WriteTable(YearFolder(2003), "PAY.dbf", PayRows());
  WriteTable(YearFolder(2003), "sps_ls.dbf",
             {Account("ИВАНОВ", "      1", 0.01,
                      {{"KAT_PAY", std::string("ОБЩ")}, {"SEX", true},
                       {"DAT_BORN", *tx::Date::FromYmd(1960, 1, 1)}})});
  WriteTable(Dir() / "spr", "TUNING.DBF", {{{"PR_TAR", true}, {"NOMER", std::string("123456")}}});
  StartYear(2003);
  int g = -1;
  EXPECT_DOUBLE_EQ(CalcContributionByCategory(Spisok_ls, 700000, 1, g, ""), 64000 + 2 * 100000 * 0.01);
  EXPECT_EQ(g, 1);
  EXPECT_EQ(Spisok_ls->AdsSpsLs->FieldByName("FAM").AsString(), "ИВАНОВ");
  EXPECT_DOUBLE_EQ(LookupCategoryRate(Spisok_ls, 2, "НЕТ"), 15.1);
}

}  // namespace
