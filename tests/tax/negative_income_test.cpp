// Offsetting negative income amounts against the person's other rows of the same code.
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
using Table = std::vector<std::vector<std::string>>;

class NegativeIncome : public TaxFixture {
 protected:
  // Runs the command for the selected first account over `income` and returns the income
  // rows of both accounts afterwards (IDENT, PRZ, MES, DOXOD, SUM_DOX) in table order.
  Table Run(std::vector<Row> income, int answer = vcl::IDOK) {
    WriteTable(YearFolder(2024), "sps_ls.dbf",
               {Account("ИВАНОВ", "      1", 0.01, {{"PRIZ", true}}), Account("ПЕТРОВ", "      2", 0.02)});
    WriteTable(YearFolder(2024), "NAL_SUM.DBF", income);
    StartYear(2024);
    H().QueueReply(answer);
    MainWindow->MainMenu1->FindItem("Массовая работа /Исправить отриц.суммы НДФЛ у выделенных ЛС")->UserClick();
    EXPECT_EQ(H().Boxes().front().text,
              "Вы действительно хотите откорректировать ЛС?Суммы со скидками не корректируются!");
    EXPECT_FALSE(FormNal->DoxTable->Filtered());
    FormNal->DoxTable->SetFiltered(false);
    return Rows(*FormNal->DoxTable, {"IDENT", "PRZ", "MES", "DOXOD", "SUM_DOX"});
  }
};

TEST_F(NegativeIncome, TakenOffTheEarlierRowsOfTheSameCode) {
  EXPECT_EQ(Run({Income(0.01, 0, 1, "2000", 10000), Income(0.01, 0, 2, "2000", 10000),
                 Income(0.01, 0, 3, "2000", -15000), Income(0.02, 0, 1, "2000", 500)}),
            (Table{{"0.01", "0", "1", "2000", "0.00"}, {"0.01", "0", "2", "2000", "5000.00"},
                   {"0.01", "0", "3", "2000", "0.00"}, {"0.02", "0", "1", "2000", "500.00"}}));
}

TEST_F(NegativeIncome, WhatNoRowTakesComesBackAsANewRow) {
  EXPECT_EQ(Run({Income(0.01, 4, 5, "4800", -300), Income(0.01, 0, 1, "2000", 100), Income(0.01, 0, 6, "2000", -250)}),
            (Table{{"0.01", "4", "5", "4800", "0.00"}, {"0.01", "0", "1", "2000", "0.00"},
                   {"0.01", "0", "6", "2000", "0.00"}, {"0.01", "4", "5", "4800", "-300.00"},
                   {"0.01", "0", "6", "2000", "-150.00"}}));
}

TEST_F(NegativeIncome, RowsWithAllowanceAndOtherGroupsAreLeftAlone) {
  // A row with an allowance neither gives nor takes, and a row of another rate group takes
  // nothing: the reversal comes back as a row of its own.
  EXPECT_EQ(Run({Income(0.01, 0, 3, "2000", -100), Income(0.01, 0, 4, "2000", -50, 10, "501"),
                 Income(0.01, 3, 7, "2000", 1000), Income(0.01, 0, 2, "2760", 5000, 4000, "503"),
                 Income(0.01, 0, 8, "2760", -2000)}),
            (Table{{"0.01", "0", "3", "2000", "0.00"}, {"0.01", "0", "4", "2000", "-50.00"},
                   {"0.01", "3", "7", "2000", "1000.00"}, {"0.01", "0", "2", "2760", "5000.00"},
                   {"0.01", "0", "8", "2760", "0.00"}, {"0.01", "0", "3", "2000", "-100.00"},
                   {"0.01", "0", "8", "2760", "-2000.00"}}));
}

TEST_F(NegativeIncome, AReversalAt15PercentComesOffThe15PercentIncome) {
  // Salary of ten months at 13 %, the last two above five million at 15 %, and a reversal at
  // 15 % in December: the 13 % income keeps its five million.
  std::vector<Row> income;
  for (int m = 1; m <= 10; ++m) income.push_back(Income(0.01, 0, m, "2000", 500000));
  income.push_back(Income(0.01, 4, 11, "2000", 500000));
  income.push_back(Income(0.01, 4, 12, "2000", 500000));
  income.push_back(Income(0.01, 4, 12, "2000", -100000));
  const Table rows = Run(income);
  ASSERT_EQ(rows.size(), 13u);
  for (int m = 0; m < 10; ++m) EXPECT_EQ(rows[m][4], "500000.00") << m;
  EXPECT_EQ(rows[10], (std::vector<std::string>{"0.01", "4", "11", "2000", "400000.00"}));
  EXPECT_EQ(rows[11][4], "500000.00");
  EXPECT_EQ(rows[12][4], "0.00");
}

TEST_F(NegativeIncome, ManyNegativeRowsAreAllHandled) {
  std::vector<Row> income{Income(0.01, 0, 1, "2000", 100000)};
  for (int i = 0; i < 60; ++i) income.push_back(Income(0.01, 0, 2, "2000", -10));
  Table rows = Run(income);
  ASSERT_EQ(rows.size(), 61u);
  EXPECT_EQ(rows[0][4], "99400.00");
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][4], "0.00");
}

TEST_F(NegativeIncome, CancelChangesNothing) {
  EXPECT_EQ(Run({Income(0.01, 0, 1, "2000", 100), Income(0.01, 0, 2, "2000", -50)}, vcl::IDCANCEL),
            (Table{{"0.01", "0", "1", "2000", "100.00"}, {"0.01", "0", "2", "2000", "-50.00"}}));
}

}  // namespace
