// The ledgers of the years from 2017 filled from pf.dbf: add or replace, the part of the
// month's contribution on the above-limit base, the kopeck the payroll program's rounding
// leaves, the reduced tariffs, the insurance flags and the additional tariffs.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "payroll/Import.h"
#include "payroll/ImportSteps.h"
#include "payroll/payroll_fixture.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"

namespace payrolltest {
namespace {

class Ledgers2017 : public PayrollFixture {
 public:
  // One person of the first quarter (or `quarter`), sums as given; the stored ledgers first.
  void Run(int year, Row sums, bool replace = true, int quarter = 1, std::vector<std::pair<std::string, Row>> stored = {}) {
    Card();
    Accounts(year, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}})});
    for (auto& [file, row] : stored) {
      row["IDENT"] = 0.01;
      Table(year, file, {row});
    }
    Table(year, "PAY.dbf", {{{"KOD", std::string("НР")}, {"PRC1", 10.0}, {"PROC1", 22.0}}});
    Export("pf.dbf", year, {PfRow(year, quarter, "      1", "ИВАНОВ", sums)});
    StartYear(year);
    PerOtch->ListBox1->SetItemIndex(quarter + 2);
    PerOtch->RadioGroup2->SetItemIndex(replace ? 1 : 0);
    H().QueueReply(vcl::IDCANCEL);  // no service periods
    payroll::PointImport(*Spisok_ls->ImpTable, Import(), "pf.dbf");
    payroll::ImportPensionFundData2017(6);
  }
  double Value(int year, const std::string& file, const std::string& field) {
    Row r = RowOf(year, file, 0.01);
    return r.empty() ? -1 : Num(r.at(field));
  }
};

struct SplitCase {
  const char* name;
  Row sums;
  bool replace;
  double nls3;  // pn2012 NLS3 afterwards (stored 0.50 in add mode)
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class ContributionSplit : public Ledgers2017, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ContributionSplit, MarchContribution) {
  const SplitCase& c = GetParam();
  Run(2022, c.sums, c.replace, 1, {{"pn2012.dbf", {{"NLS3", 0.5}}}});
  EXPECT_NEAR(Value(2022, "pn2012.dbf", "NLS3"), c.nls3, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    March2022, ContributionSplit,
    ::testing::Values(
        SplitCase{"AboveLimitPartTakenOff", {{"NN3", 10000.0}, {"TP3", std::string("НР")}, {"NLS3", 5000.0}}, true, 4000.0},
        SplitCase{"WithContractBase", {{"NN3", 8000.0}, {"NND3", 2000.0}, {"TP3", std::string("НР")}, {"NLS3", 5000.0}}, true, 4000.0},
        SplitCase{"NoAboveLimitBase", {{"TP3", std::string("НР")}, {"NLS3", 5000.0}}, true, 5000.0},
        SplitCase{"OtherCategory", {{"NN3", 10000.0}, {"TP3", std::string("ООО")}, {"NLS3", 5000.0}}, true, 5000.0},
        SplitCase{"EmptyCategory", {{"NN3", 10000.0}, {"NLS3", 5000.0}}, true, 5000.0},
        // A kopeck above the part: the quarter is spread again from its bases (none here).
        SplitCase{"KopeckAboveIsRespread", {{"NN3", 12345.67}, {"TP3", std::string("НР")}, {"NLS3", 1234.58}}, true, 0.0},
        SplitCase{"KopeckBelowIsDropped", {{"NN3", 12345.67}, {"TP3", std::string("НР")}, {"NLS3", 1234.56}}, true, 0.0},
        SplitCase{"AddModeKeepsTheKopeck", {{"NN3", 12345.67}, {"TP3", std::string("НР")}, {"NLS3", 1234.58}}, false, 0.51},
        SplitCase{"AddModeKeepsTheKopeckBelow", {{"NN3", 12345.67}, {"TP3", std::string("НР")}, {"NLS3", 1234.56}}, false, 0.49}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ledgers2017, AddModeAddsAndTheContractPaymentsCountIntoTheTotal) {
  Run(2022, {{"SUM3", 50.0}, {"SUMP3", 5.0}, {"NS3", 40.0}, {"NSD3", 4.0}, {"TP3", std::string("НР")}}, false, 1,
      {{"bs2017.dbf", {{"SUM3", 100.0}, {"SUMP3", 10.0}, {"NS3", 1.0}, {"NSD3", 1.0}, {"TP3", std::string("ООО")}}}});
  EXPECT_DOUBLE_EQ(Value(2022, "bs2017.dbf", "SUM3"), 155.0);
  EXPECT_DOUBLE_EQ(Value(2022, "bs2017.dbf", "SUMP3"), 15.0);
  EXPECT_DOUBLE_EQ(Value(2022, "bs2017.dbf", "NS3"), 45.0);
  EXPECT_DOUBLE_EQ(Value(2022, "bs2017.dbf", "NSD3"), 5.0);
  EXPECT_EQ(Text(RowOf(2022, "bs2017.dbf", 0.01).at("TP3")), "НР");
}

TEST_F(Ledgers2017, EveryMonthTheExportCarriesIsWrittenWhateverTheQuarter) {
  Run(2022, {{"SUM1", 10.0}, {"SUM11", 77.0}, {"NLN12", 3.0}}, true, 1,
      {{"bs2017.dbf", {{"SUM11", 1.0}}}});
  EXPECT_DOUBLE_EQ(Value(2022, "bs2017.dbf", "SUM1"), 10.0);
  EXPECT_DOUBLE_EQ(Value(2022, "bs2017.dbf", "SUM11"), 77.0);
  EXPECT_DOUBLE_EQ(Value(2022, "pn2012.dbf", "NLN12"), 3.0);
}

TEST_F(Ledgers2017, AdditionalTariffsAndInsuranceFlags) {
  Run(2022,
      {{"DP1510", 5.5}, {"DP2410", 7.0}, {"SDP2410", 0.7}, {"DP1112", 2.0}, {"SNSS5", 11.0}, {"SNNS5", 12.0},
       {"NSS5", 21.0}, {"PR_PENS", 2.0}, {"PR_BOLN", 1.0}, {"PR_SOC", 0.0}},
      false, 3, {{"lg2014.dbf", {{"S4110", 100.0}}}});
  EXPECT_DOUBLE_EQ(Value(2022, "lg2014.dbf", "S4110"), 5.5);   // set, also when adding
  EXPECT_DOUBLE_EQ(Value(2022, "lg2014.dbf", "S34210"), 7.0);
  EXPECT_DOUBLE_EQ(Value(2022, "lg2017.dbf", "S34210"), 0.7);
  EXPECT_DOUBLE_EQ(Value(2022, "lg2014.dbf", "S31112"), 2.0);
  EXPECT_DOUBLE_EQ(Value(2022, "lg2017.dbf", "NSS5"), 11.0);
  EXPECT_DOUBLE_EQ(Value(2022, "lg2017.dbf", "NNS5"), 12.0);
  EXPECT_DOUBLE_EQ(Value(2022, "bs2017.dbf", "NSS5"), 21.0);
  Row lg = RowOf(2022, "lg2017.dbf", 0.01);
  EXPECT_FALSE(std::get<bool>(lg.at("PR_PENS3")));
  EXPECT_TRUE(std::get<bool>(lg.at("PR_BOLN3")));
  EXPECT_TRUE(std::get<bool>(lg.at("PR_SOC3")));
}

TEST_F(Ledgers2017, ReducedTariffsFrom2020) {
  Run(2022, {{"TPM3", std::string("МСП")}, {"NNM3", 10000.0}, {"NLSM3", 1500.0}, {"SUMM3", 100.0}, {"SUMPM3", 10.0},
             {"NSM3", 90.0}});
  EXPECT_EQ(Text(RowOf(2022, "ml2020.dbf", 0.01).at("TP3")), "МСП");
  EXPECT_DOUBLE_EQ(Value(2022, "ml2020.dbf", "NN3"), 10000.0);
  EXPECT_DOUBLE_EQ(Value(2022, "ml2020.dbf", "NLS3"), 500.0);
  EXPECT_DOUBLE_EQ(Value(2022, "ml2020.dbf", "SUM3"), 110.0);
  EXPECT_DOUBLE_EQ(Value(2022, "ml2020.dbf", "SUMP3"), 10.0);
  EXPECT_DOUBLE_EQ(Value(2022, "ml2020.dbf", "NS3"), 90.0);
}

TEST_F(Ledgers2017, BeforeTheReducedTariffsTheirColumnsAreSkipped) {
  Run(2019, {{"NNM3", 10000.0}, {"NLSM3", 1500.0}, {"SUM3", 4.0}});
  EXPECT_DOUBLE_EQ(Value(2019, "bs2017.dbf", "SUM3"), 4.0);
  EXPECT_FALSE(std::filesystem::exists(YearFolder(2019) / "ml2020.dbf"));
}

TEST_F(Ledgers2017, From2023ThePartTakesTheCategoryRate) {
  // НР at 10 %, any category missing from PAY.dbf at 15.1 %; the reduced tariffs at 15 %.
  Run(2024, {{"NN3", 10000.0}, {"TP3", std::string("НР")}, {"NLS3", 5000.0}, {"NNM3", 1000.0}, {"NLSM3", 400.0}});
  EXPECT_DOUBLE_EQ(Value(2024, "pn2012.dbf", "NLS3"), 4000.0);
  EXPECT_DOUBLE_EQ(Value(2024, "ml2020.dbf", "NLS3"), 250.0);
}

TEST_F(Ledgers2017, APersonWithoutLedgerRowsGetsThemWithItsIdent) {
  Run(2022, {{"SUM1", 1.0}});
  for (const char* file : {"bs2017.dbf", "pn2012.dbf", "lg2014.dbf", "lg2017.dbf", "ml2020.dbf"})
    EXPECT_EQ(CountOf(2022, file, 0.01), 1) << file;
}

}  // namespace
}  // namespace payrolltest
