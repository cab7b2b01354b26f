// The income-tax records of a person and the totals of its rate groups.
#include <cstdio>

#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
namespace fs = std::filesystem;
using testsupport::Row;

TEST(GroupRate, ByGroupYearAndResidency) {
  struct Case {
    int group, year;
    bool resident;
    int rate;
  } cases[] = {
      {0, 2010, true, 13},  {0, 2010, false, 30}, {0, 2011, false, 13}, {1, 2010, true, 35},
      {2, 2014, true, 9},   {2, 2015, true, 13},  {3, 2024, true, 30},  {4, 2024, false, 15},
      {5, 2009, true, 15},  {6, 2024, true, 0},   {-1, 2024, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tax::GroupRate(c.group, c.year, c.resident), c.rate) << c.group << " " << c.year << " " << c.resident;
}

TEST(PersonFilter, AllRowsOrOneGroup) {
  EXPECT_EQ(tax::PersonFilter(0.01, -1), "Ident==           0.01");
  EXPECT_EQ(tax::PersonFilter(12.5, 2), "Ident==          12.50 and Prz==2");
}

// The number is printed as "%15.2f" prints it, ties and widths included.
TEST(PersonFilter, NumberAsPrintfPrintsIt) {
  const double idents[] = {0,      -0.0,       0.005,          0.015,    0.125,  0.375,   1.005,
                           2.675,  12345.675,  -0.001,         -12.345,  1e12,   123456789012.34,
                           1e15,   1e20,       123456.7890123, 99999.995, 1e300, 4503599627370496.5};
  for (double v : idents) {
    char expected[400];
    std::snprintf(expected, sizeof expected, "Ident==%15.2f and Prz==%i", v, 3);
    EXPECT_EQ(tax::PersonFilter(v, 3), expected) << v;
    std::snprintf(expected, sizeof expected, "Ident==%15.2f", v);
    EXPECT_EQ(tax::PersonFilter(v, -1), expected) << v;
  }
}

class IncomeTotals : public TaxFixture {
 protected:
  void Open(int year, std::vector<Row> income, std::vector<Row> deductions = {}, bool resident = true) {
    WriteTable(YearFolder(year), "sps_ls.dbf",
               {Account("ИВАНОВ", "      1", 0.01, {{"REZ", resident}, {"PD_NAL3", 1234.99}, {"VZ_NAL3", 10.5},
                                                     {"IZLNAL3", 3.0}, {"PEREDNAL3", 4.7}}),
                Account("ПЕТРОВ", "      2", 0.02, {{"REZ", true}})});
    WriteTable(YearFolder(year), "NAL_SUM.DBF", income);
    WriteTable(YearFolder(year), "SPS_VCH.DBF", deductions);
    StartYear(year);
    GoTo(0.01);
  }
};

TEST_F(IncomeTotals, FiltersGiveTheAccountsRowsOfAGroupOrAll) {
  Open(2024, {Income(0.01, 0, 1, "2000", 100), Income(0.01, 2, 3, "1010", 50), Income(0.02, 2, 3, "1010", 70),
              Income(0.01, 0, 2, "2000", 200)});
  FilterIncomeToAccount(FormNal, -1);
  EXPECT_EQ(FormNal->DoxTable->RecordCount(), 3);
  FilterIncomeToAccount(FormNal, 2);
  EXPECT_EQ(Rows(*FormNal->DoxTable, {"DOXOD", "SUM_DOX"}),
            (std::vector<std::vector<std::string>>{{"1010", "50.00"}}));
}

TEST_F(IncomeTotals, TaxIsRoundedRowByRowWhileTheWindowRoundsTheBase) {
  Open(2024, {Income(0.01, 0, 1, "2000", 3.85), Income(0.01, 0, 2, "2000", 3.85)});
  ComputeIncomeTotalsForRate(FormNal, 0);
  EXPECT_EQ(FormNal->GroupComputedTax, 2);
  EXPECT_DOUBLE_EQ(FormNal->GroupIncomeTotal, 7.70);
  EXPECT_EQ(FormNal->GroupRecordCount, 2);
  // The window's figure of the group: 7.70 x 13 % = 1.001, one unit.
  ComputeDeductionTotals(FormNal);
  H().QueueReply(vcl::IDCANCEL);  // "больше уплаченного": nothing was withheld
  FormNal->ReconcileRateGroup(0);
  EXPECT_EQ(tx::Trim(FormNal->TaxText[0]->Caption()), "1");
  EXPECT_EQ(FormNal->IncomeText[0]->Caption(), "7.70        ");
}

TEST_F(IncomeTotals, AllowancesReduceTheBaseOfTheirRow) {
  Open(2024, {Income(0.01, 1, 1, "2720", 10000, 4000, "503"), Income(0.01, 1, 2, "2000", 1000)});
  ComputeIncomeTotalsForRate(FormNal, 1);
  EXPECT_DOUBLE_EQ(FormNal->GroupIncomeTotal, 11000);
  EXPECT_DOUBLE_EQ(FormNal->GroupTaxableTotal, 7000);
  EXPECT_DOUBLE_EQ(FormNal->GroupAllowanceTotal, 4000);
  EXPECT_EQ(FormNal->GroupComputedTax, 2100 + 350);
}

TEST_F(IncomeTotals, NonResidentBefore2011PaysThirtyPercentInTheMainGroup) {
  struct Case {
    int year;
    bool resident;
    int tax;
  } cases[] = {{2010, false, 300}, {2010, true, 130}, {2011, false, 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    Open(c.year, {Income(0.01, 0, 1, "2000", 1000)}, {}, c.resident);
    ComputeIncomeTotalsForRate(FormNal, 0);
    EXPECT_EQ(FormNal->GroupComputedTax, c.tax);
    CloseProgram();
  }
}

TEST_F(IncomeTotals, PropertyAndSocialDeductionsAreSummedApart) {
  Open(2024, {}, {Deduction(0.01, "126", 1400), Deduction(0.01, "311", 100000), Deduction(0.01, "312", 50),
                  Deduction(0.01, "313", 7), Deduction(0.01, "318", 3), Deduction(0.02, "126", 999)});
  ComputeDeductionTotals(FormNal);
  EXPECT_DOUBLE_EQ(FormNal->StdDeductionTotal, 1400);
  EXPECT_DOUBLE_EQ(FormNal->PropertyDeductionTotal, 100060);
  EXPECT_EQ(FormNal->DeductionRecordCount, 5);
}

TEST_F(IncomeTotals, DividendsJoinTheMainGroupFrom2015UnlessSentApart) {
  struct Case {
    int year, group;
    bool separate;
    int rows;
  } cases[] = {{2015, 0, false, 2}, {2014, 0, false, 0}, {2015, 1, false, 0}, {2015, 0, true, 0}, {2024, -1, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.year << " group " << c.group << " separate " << c.separate);
    Open(c.year, {Income(0.01, 2, 3, "1010", 1000.55, 0.55, "601"), Income(0.01, 2, 6, "1010", 500),
                  Income(0.01, 0, 1, "2000", 9)});
    Spisok_ls->SeparateDividends = c.separate;
    FormNal->DividendIncomeTotal = 77;  // every member is set again, also when nothing applies
    CollectDividendTotals(FormNal, c.group);
    EXPECT_EQ(FormNal->DividendRecordCount, c.rows);
    if (c.rows > 0) {
      EXPECT_DOUBLE_EQ(FormNal->DividendIncomeTotal, 1500.55);
      EXPECT_DOUBLE_EQ(FormNal->DividendTaxableTotal, 1500.00);
      EXPECT_DOUBLE_EQ(FormNal->DividendAllowanceTotal, 0.55);
      EXPECT_EQ(FormNal->DividendComputedTax, 130 + 65);
      // The stored tax in whole roubles rounded half up: 1234.99, 10.50 and 4.70.
      EXPECT_EQ(FormNal->DividendWithheld, 1235);
      EXPECT_EQ(FormNal->DividendTransferred, 11);
      EXPECT_EQ(FormNal->DividendNotWithheld, 5);
      EXPECT_EQ(Rows(*FormNal->DivData, {"MES", "DOXOD", "SUM_DOX", "SKIDKA"}),
                (std::vector<std::vector<std::string>>{{"3", "1010", "1000.55", "601"}, {"6", "1010", "500", ""}}));
    } else {
      EXPECT_EQ(FormNal->DividendIncomeTotal, 0);
      EXPECT_EQ(FormNal->DividendWithheld, 0);
    }
    CloseProgram();
  }
}

TEST_F(IncomeTotals, DividendsGroupedByIncomeCode) {
  Open(2023, {Income(0.01, 2, 3, "1010", 100, 0, ""), Income(0.01, 2, 4, "1011", 5), Income(0.01, 2, 5, "1010", 50, 2, "601"),
              Income(0.01, 2, 6, "1010", 1, 0, "")});
  Spisok_ls->SeparateDividends = 1;  // not consulted here
  GroupDividendsByIncomeCode(FormNal, 0);
  EXPECT_EQ(Rows(*FormNal->DivData, {"DOXOD", "SUM_DOX", "SUM_SKD", "SKIDKA", "MES"}),
            (std::vector<std::vector<std::string>>{{"1010", "151", "2", "601", "0"}, {"1011", "5", "0", "", "0"}}));
}

class Notices : public TaxFixture {};

TEST_F(Notices, AYearBefore2015HasNoNoticeTable) {
  WriteTable(YearFolder(2014), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  StartYear(2014);
  EXPECT_FALSE(FormNal->TableUved->Active());
  EXPECT_FALSE(os::FileExists(os::ResolveName(YearFolder(2014), "doc_vch.DBF")));
  EXPECT_TRUE(FormNal->DoxTable->Active());
  EXPECT_EQ(CountNoticesOfKind(FormNal, -1), 0);
}

TEST_F(Notices, CountedByKind) {
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01), Account("ПЕТРОВ", "      2", 0.02)});
  WriteTable(YearFolder(2024), "doc_vch.DBF",
             {Notice(0.01, 0, "1", D(2024, 2, 1), "7701"), Notice(0.01, 1, "2", D(2024, 2, 1), "7701"),
              Notice(0.01, 1, "3", D(2024, 2, 1), "7701"), Notice(0.02, 1, "4", D(2024, 2, 1), "7701")});
  StartYear(2024);
  GoTo(0.01);
  EXPECT_TRUE(os::FileExists(os::ResolveName(YearFolder(2024), "doc_vch.DBF")));
  EXPECT_EQ(CountNoticesOfKind(FormNal, 0), 1);
  EXPECT_EQ(CountNoticesOfKind(FormNal, 1), 2);
  EXPECT_EQ(CountNoticesOfKind(FormNal, 2), 0);
  EXPECT_EQ(CountNoticesOfKind(FormNal, -1), 3);
}

}  // namespace
