// The paid-contribution tools on ledgers in memory: current totals, paid = accrued from the
// start of the year and month by month, and the proportional redistribution with its cap,
// its dismissed accounts and the placing of the rest.
#include <gtest/gtest.h>

#include "ledgers/PaidTools.h"
#include "paid_support.h"

namespace {

using paidtest::MemoryLedgers;

TEST(PaidPeriod, WholeMonthsInOrder) {
  EXPECT_TRUE(ledgers::ValidPaidPeriod(4, 6));
  EXPECT_TRUE(ledgers::ValidPaidPeriod(12, 12));
  EXPECT_FALSE(ledgers::ValidPaidPeriod(6, 4));
  EXPECT_FALSE(ledgers::ValidPaidPeriod(0, 3));
  EXPECT_FALSE(ledgers::ValidPaidPeriod(10, 13));
}

TEST(CurrentPaid, SelectedAccountsWithALedgerRowOnly) {
  MemoryLedgers l(2011);
  l.Account(0.01);
  l.Account(0.02);                        // no ledger row: adds nothing
  l.Account(0.03, {{"PRIZ", false}});     // not selected
  l.Months(0.01, 4, 6, {{"NLS", 100.0}, {"NLSP", 1.0}, {"NLN", 10.0}});  // no category needed
  l.Ledger(0.01, {{"NLS3", 5000.0}});     // outside the period
  l.Months(0.03, 4, 6, {{"NLS", 1000.0}});
  auto r = l.Run(4, 6);
  ledgers::SumCurrentPaid(r);
  EXPECT_DOUBLE_EQ(r.insuranceTotal, 303);
  EXPECT_DOUBLE_EQ(r.fundedTotal, 30);
  r.allAccounts = true;
  ledgers::SumCurrentPaid(r);
  EXPECT_DOUBLE_EQ(r.insuranceTotal, 3303);
}

// --- paid = accrued from the start of the year ------------------------------------------------

class FromYearStart : public ::testing::Test {
 protected:
  // 1000.004 insurance accrued and 900.00 paid in every month of 2011.
  MemoryLedgers l{2011};
  void SetUp() override {
    l.Account(0.01);
    l.Months(0.01, 1, 12, {{"TP", "ФИКС"}, {"NLS", 900.0}});
  }
};

TEST_F(FromYearStart, CorrectionGoesIntoTheLastMonth) {
  auto r = l.Run(4, 6);
  ledgers::SetPaidToCalculatedFromYearStart(r);
  // Two quarters of 3000.01 accrued to the end of June, 5400.00 paid.
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 6), 900 + 600.02);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 5), 900);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 7), 900);
  EXPECT_NEAR(r.insuranceTotal, 3300.02, 1e-9);
}

TEST_F(FromYearStart, RecordedQuarterWithinAKopeckIsTaken) {
  l.RecordedMonths(0.01, 1, 12, {{"NLS", 1000.0}});
  auto r = l.Run(4, 6);
  ledgers::SetPaidToCalculatedFromYearStart(r);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 6), 900 + 600);
}

TEST_F(FromYearStart, ModeOneTakesTheNewPaidAmountsFromTheTotals) {
  auto r = l.Run(4, 6);
  ASSERT_TRUE(l.ledger.Locate("IDENT", {dbf::Value(0.01)}));
  r.insuranceTotal = 10000;
  ledgers::SetAccountPaidToCalculated(r, false, 1);
  EXPECT_NEAR(r.insuranceTotal, 10000 - 3300.02, 1e-9);
}

TEST(FromYearStart2010, NoHalfYearEndedLeavesOnlyTheDebt) {
  MemoryLedgers l(2010);
  l.Account(0.01, {{"PR_SUM2", 250.0}});
  l.Months(0.01, 1, 12, {{"TP", "ОБЩ"}, {"SUM", 1000.0}, {"NLS", 100.0}});
  // A month without a category: its payment is neither counted nor corrected.
  l.Ledger(0.01, {{"TP2", ""}});
  auto r = l.Run(1, 3);
  ledgers::SetPaidToCalculatedFromYearStart(r);
  // Accrued: the debt 250.00 only; paid in months 1 and 3: 200.00.
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 3), 100 + 50);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 2), 100);
}

TEST(FromYearStart2013, DebtsOfEveryPartAndTheCombinedTolerance) {
  MemoryLedgers l(2013);
  l.Account(0.01);
  // Employment 1000 and civil-law 500 at ОБЩ: 200 + 100 insurance a month, 600 + 300 a
  // quarter; the recorded quarter (both contracts) is 900.01.
  l.Months(0.01, 1, 3, {{"TP", "ОБЩ"}, {"SUM", 1000.0}, {"SUMP", 500.0}});
  l.RecordedMonths(0.01, 1, 3, {{"NLS", 300.0}});
  l.Recorded(0.01, {{"NLS3", 300.01}});
  l.Ledger(0.01, {{"DOLG_S", 10.0}, {"DOLG_SD", 20.0}, {"DOLG_N", 30.0}, {"DOLG_ND", 40.0}});
  auto r = l.Run(1, 3);
  ledgers::SetPaidToCalculatedFromYearStart(r);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 3), 600.01 + 10);  // recorded less the civil part
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLSP", 3), 300 + 20);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLN", 3), 300 + 30);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLNP", 3), 150 + 40);
  EXPECT_NEAR(r.insuranceTotal, 930.01, 1e-9);
  EXPECT_NEAR(r.fundedTotal, 520, 1e-9);
}

// --- paid = accrued month by month --------------------------------------------------------------

TEST(Monthly, EachMonthGetsItsAccrualAndTheLastTheResidue) {
  MemoryLedgers l(2011);
  l.Account(0.01);
  // ТРЕТ: a third of the base: 333.333 on 1000.
  l.Months(0.01, 1, 3, {{"TP", "ТРЕТ"}, {"SUM", 1000.0}, {"NLS", 5.0}, {"NLN", 7.0}});
  l.Months(0.01, 4, 4, {{"TP", "ТРЕТ"}, {"SUM", 1000.0}, {"NLS", 5.0}});
  l.Ledger(0.01, {{"TPN2", "ОБЩ"}, {"SUMP2", 100.0}, {"NLSP2", 1.0}});
  auto r = l.Run(1, 3);
  ledgers::SetPaidToCalculatedMonthly(r);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 1), 333.33);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 2), 333.33);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 3), 333.34);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLN", 3), 0);   // the category has no funded rate
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLSP", 2), 20);  // the reduced tariff of its own
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 4), 5);    // outside the period
  EXPECT_DOUBLE_EQ(r.insuranceTotal, 0);
}

// --- redistribution ------------------------------------------------------------------------------

class Redistribution : public ::testing::Test {
 protected:
  ledgers::RedistributeOptions Options(double kS, double newInsurance, bool cap = false) {
    ledgers::RedistributeOptions o;
    o.insuranceFactor = kS;
    o.fundedFactor = 1;
    o.newInsurance = newInsurance;
    o.newFunded = 0;
    o.dismissedGetAll = true;
    o.capAtAccrued = cap;
    return o;
  }
};

TEST_F(Redistribution, ScalesTheAccountsInProportion) {
  MemoryLedgers l(2011);
  l.Account(0.01);
  l.Account(0.02);
  l.Months(0.01, 4, 6, {{"TP", "ОБЩ"}, {"SUM", 5000.0}, {"NLS", 300.0}});
  l.Months(0.02, 4, 6, {{"TP", "ОБЩ"}, {"SUM", 5000.0}, {"NLS", 100.0}});
  auto r = l.Run(4, 6);
  ledgers::RedistributePaid(r, Options(1.25, 1500));
  for (int m = 4; m <= 6; ++m) {
    EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", m), 375);
    EXPECT_DOUBLE_EQ(l.Paid(0.02, "NLS", m), 125);
  }
  EXPECT_DOUBLE_EQ(r.insuranceTotal, 0);
}

TEST_F(Redistribution, TheRestOfAKopeckGoesToTheLastMonthOfTheFirstAccountThatCanTakeIt) {
  struct Case {
    double kS, newTotal, scaled;
    double lastMonthOfTaker;
    int taker;
  } cases[] = {
      // 3 x 333.33 leaves 0.01; the first account is owed nothing, the second takes it.
      {3.33333, 1000, 333.33, 0.01, 2},
      // 3 x 66.67 exceeds 200 by 0.01: the first account overpaid in neither part and
      // with a period payment gives it back.
      {0.66667, 200, 66.67, -0.01, 1},
  };
  for (const Case& c : cases) {
    MemoryLedgers l(2011);
    for (int i = 1; i <= 3; ++i) {
      const double id = i * 0.01;
      l.Account(id);
      l.Months(id, 4, 4, {{"TP", "ОБЩ"}, {"NLS", 100.0}});
      // Accruals of 2000 a month in 4..6 (400 insurance) leave a shortfall, except for the
      // first account, whose accruals equal what it is paid after scaling.
      l.Months(id, 4, 6, {{"TP", "ОБЩ"}, {"SUM", i == 1 ? 0.0 : 2000.0}});
      l.Ledger(id, {{"SUM4", i == 1 ? c.scaled * 5 : 2000.0}});
    }
    auto r = l.Run(4, 6);
    ledgers::RedistributePaid(r, Options(c.kS, c.newTotal));
    for (int i = 1; i <= 3; ++i) {
      const double id = i * 0.01;
      EXPECT_DOUBLE_EQ(l.Paid(id, "NLS", 4), c.scaled) << c.kS;
      EXPECT_DOUBLE_EQ(l.Paid(id, "NLS", 6), i == c.taker ? c.lastMonthOfTaker : 0) << c.kS << " " << i;
    }
    EXPECT_DOUBLE_EQ(r.insuranceTotal, 0) << c.kS;
  }
}

TEST_F(Redistribution, ANegativeRestKeepsOneRoubleOfAnAccountsPeriodPayments) {
  MemoryLedgers l(2011);
  l.Account(0.01);
  l.Account(0.02);
  // Both are owed far more than paid; period payments 50.00 and 500.00.
  l.Months(0.01, 4, 6, {{"TP", "ОБЩ"}, {"SUM", 10000.0}});
  l.Ledger(0.01, {{"NLS4", 50.0}});
  l.Months(0.02, 4, 6, {{"TP", "ОБЩ"}, {"SUM", 10000.0}});
  l.Ledger(0.02, {{"NLS4", 500.0}});
  auto r = l.Run(4, 6);
  // Factor 1 keeps the payments; the new total is 100.00 below them.
  ledgers::RedistributePaid(r, Options(1, 450));
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 6), -49);   // 50 + (1 - 50): one rouble stays
  EXPECT_DOUBLE_EQ(l.Paid(0.02, "NLS", 6), -51);   // the rest of -51 fits in 500
  EXPECT_DOUBLE_EQ(r.insuranceTotal, 0);
}

TEST_F(Redistribution, CapTakesBackWhatExceedsTheAccrualsForTheOthers) {
  MemoryLedgers l(2011);
  l.Account(0.01);
  l.Account(0.02);
  // Account 1: accrued 1000.00 in the quarter (5000 at 20 %), paid 1200.00 after scaling.
  l.Months(0.01, 4, 6, {{"TP", "ОБЩ"}});
  l.Ledger(0.01, {{"SUM4", 5000.0}, {"NLS4", 1200.0}});
  // Account 2: accrued 2000.00, paid 100.00.
  l.Months(0.02, 4, 6, {{"TP", "ОБЩ"}});
  l.Ledger(0.02, {{"SUM4", 10000.0}, {"NLS4", 100.0}});
  auto r = l.Run(4, 6);
  ledgers::RedistributePaid(r, Options(1, 1300, true));
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 6), -200);  // capped at its accruals
  EXPECT_DOUBLE_EQ(l.Paid(0.02, "NLS", 6), 200);   // the 200.00 taken back placed here
  EXPECT_DOUBLE_EQ(r.insuranceTotal, 0);
}

TEST_F(Redistribution, DismissedByTheEndOfThePeriodGetTheirAccruals) {
  MemoryLedgers l(2011);
  l.Account(0.01, {{"DATE_UVOL", *tx::Date::FromYmd(2011, 6, 30)}});
  l.Account(0.02, {{"DATE_UVOL", *tx::Date::FromYmd(2011, 7, 1)}});
  for (double id : {0.01, 0.02}) l.Months(id, 4, 6, {{"TP", "ОБЩ"}, {"SUM", 1000.0}, {"NLS", 100.0}});
  auto r = l.Run(4, 6);
  auto o = Options(0.5, 750);
  o.newFunded = 300;  // the dismissed account's funded accruals
  ledgers::RedistributePaid(r, o);
  // Dismissed: paid = accrued (200 a month), the correction in June.
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 4), 100);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 6), 400);
  // Scaled by one half; the rest (750 - 600 - 150 = 0) leaves nothing to place.
  EXPECT_DOUBLE_EQ(l.Paid(0.02, "NLS", 4), 50);
  EXPECT_DOUBLE_EQ(l.Paid(0.02, "NLS", 6), 50);
  EXPECT_DOUBLE_EQ(r.insuranceTotal, 0);
  EXPECT_DOUBLE_EQ(r.fundedTotal, 0);
}

TEST_F(Redistribution, APeriodMonthWithoutCategoryIsEmptied) {
  MemoryLedgers l(2011);
  l.Account(0.01);
  l.Months(0.01, 4, 6, {{"TP", "ОБЩ"}, {"SUM", 1000.0}, {"NLS", 100.0}, {"NLN", 10.0}});
  l.Ledger(0.01, {{"TP5", ""}});
  auto r = l.Run(4, 6);
  auto o = Options(1, 200);
  o.newFunded = 20;
  o.dismissedGetAll = false;
  ledgers::RedistributePaid(r, o);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 5), 0);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLN", 5), 0);
  EXPECT_DOUBLE_EQ(l.Paid(0.01, "NLS", 4), 100);
}

}  // namespace
