// Income reversals netted as the certificates list them: against the same code, own and
// earlier months latest first, then later months; allowances alike; kopecks exact.
#include <gtest/gtest.h>

#include "tax/IncomeNetting.h"

namespace {

using tax::IncomeEntry;

struct Row {
  int month;
  const char* code;
  double amount, allowance = 0;
  const char* allowanceCode = "";
};

std::vector<IncomeEntry> Entries(const std::vector<Row>& rows) {
  std::vector<IncomeEntry> out;
  for (const Row& r : rows) out.push_back({r.month, r.code, r.allowanceCode, r.amount, r.allowance});
  return out;
}

TEST(IncomeNetting, ReversalsTakeTheIncomeOfTheirCode) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<double> amounts, allowances;
  };
  const Case cases[] = {
      {"the latest earlier month first", {{1, "2000", 1000}, {3, "2000", 1000}, {4, "2000", -1500}}, {500, 0, 0}, {0, 0, 0}},
      {"the same month", {{2, "2000", 1000}, {2, "2000", -300}}, {700, 0}, {0, 0}},
      {"another code is not touched; a negative year total stays",
       {{1, "2000", 1000}, {1, "2010", 500}, {2, "2000", -1200}},
       {0, 500, -200},
       {0, 0, 0}},
      {"no earlier month: the later ones", {{2, "2012", -300}, {5, "2012", 1000}, {7, "2012", 100}}, {0, 700, 100}, {0, 0, 0}},
      {"a reversed allowance nets against the allowances",
       {{1, "2760", 4000, 4000, "503"}, {3, "2760", -4000, -4000, "503"}},
       {0, 0},
       {0, 0}},
      {"an allowance on a reversal goes with its amount",
       {{1, "2000", 1000}, {2, "2000", -500, 100, "503"}},
       {500, 0},
       {100, 0}},
      {"kopecks leave nothing behind", {{1, "2000", 1000.1}, {2, "2000", 0.2}, {3, "2000", -1000.3}}, {0, 0, 0}, {0, 0, 0}},
      {"the earlier reversal takes first",
       {{1, "2000", 1000}, {2, "2000", 1000}, {3, "2000", -1500}, {4, "2000", -400}},
       {100, 0, 0, 0},
       {0, 0, 0, 0}},
      {"codes are compared trimmed", {{1, "2000", 800}, {2, "2000 ", -300}}, {500, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<IncomeEntry> e = Entries(c.rows);
    tax::NetIncomeReversals(e);
    ASSERT_EQ(e.size(), c.amounts.size());
    double before = 0, after = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
      EXPECT_EQ(e[i].amount, c.amounts[i]) << i;
      EXPECT_EQ(e[i].allowance, c.allowances[i]) << i;
      EXPECT_EQ(e[i].recorded, c.rows[i].amount) << i;
      EXPECT_EQ(e[i].reversal, c.rows[i].amount < 0) << i;
      before += c.rows[i].amount;
      after += e[i].amount;
    }
    // The year's total is what it was.
    EXPECT_NEAR(after, before, 1e-9);
  }
}

TEST(IncomeNetting, TheAllowanceCodeFollowsWhereTheRowHadNone) {
  std::vector<IncomeEntry> e = Entries({{1, "2000", 1000}, {2, "2000", -500, 100, "503"}});
  tax::NetIncomeReversals(e);
  EXPECT_EQ(e[0].allowanceCode, "503");
}

}  // namespace
