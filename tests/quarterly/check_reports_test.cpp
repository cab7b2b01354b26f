// The check reports over the ledgers: the СЗВ-6-4 base sums, the sums for РСВ-1, the
// selection of accounts with СЗВ-6-3 sums and the two СЗВ-6-3 reports.
#include "packets/packets_fixture.h"
#include "quarterly/CheckReports.h"

namespace {

using namespace packetstest;

class CheckReports : public PacketsFixture {
 protected:
  fs::path Report() { return Dir() / "report"; }
  std::vector<std::vector<std::string>> Rows(const std::string& file, const std::vector<std::string>& fields) {
    return FileRows(Report(), file, fields);
  }
};

TEST_F(CheckReports, Szv64BaseSumsGoByQuarterAndSkipMonthsWithoutCategory) {
  // Month 4 goes to quarter 2, month 10 to quarter 4; month 5 has no category and counts nowhere.
  WriteTable(YearFolder(2013), "bs2013.dbf",
             {{{"IDENT", 0.02}, {"TP4", std::string("НР")}, {"NS4", 100.0}, {"NSD4", 20.0}, {"SUM4", 90.0},
               {"SUMP4", 10.0}, {"NN4", 5.0}, {"NND4", 1.0}, {"NSS4", 7.0}, {"NNS4", 3.0},
               {"TP10", std::string("НР")}, {"NS10", 50.0}, {"TP5", std::string("  ")}, {"NS5", 999.0}}});
  Open(2013, {Person("ЯКОВЛЕВ", 1), Person("БОРИСОВ", 2), Person("ВАСИЛЬЕВ", 3, {{"PRIZ", false}})});
  MainWindow->N641Click();
  // Listed by surname; POZ keeps the order of the walk, where the account without a ledger
  // row still gets its (empty) row.
  const auto rows = Rows("64_all.DBF", {"FAM", "POZ", "OSN1", "OSN2", "BS2", "PREV2", "ST12", "ST22", "OSN4"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "ЯКОВЛЕВ");
  EXPECT_EQ((std::vector<std::string>(rows[1].begin() + 1, rows[1].end())),
            (std::vector<std::string>{"2", "0.00", "120.00", "100.00", "6.00", "7.00", "3.00", "50.00"}));
  EXPECT_EQ(rows[0][1], "1");
  EXPECT_EQ(PreviewNames().back(), "64_all.frf");
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
  // The print table is left closed and without its tag; a second run starts from nothing.
  EXPECT_FALSE(Spisok_ls->IndsTable->Active());
  EXPECT_EQ(Spisok_ls->IndsTable->IndexName(), "");
  MainWindow->N641Click();
  EXPECT_EQ(Rows("64_all.DBF", {"POZ"}).size(), 2u);
}

TEST_F(CheckReports, Rsv1SumsLeaveOutPeopleWithoutContributionsAndNeedATariffRow) {
  WriteTable(YearFolder(2016), "bs2013.dbf",
             {{{"IDENT", 0.01}, {"TP2", std::string("НР")}, {"NS2", 300.0}, {"NN2", 10.0}, {"SUM2", 290.0},
               {"SUMP2", 40.0}, {"NNS2", 11.0}, {"TP3", std::string("")}, {"SUM3", 5000.0}},
              {{"IDENT", 0.02}, {"TP7", std::string("НР")}, {"SUM7", 70.0}, {"NSS7", 4.0}},
              {{"IDENT", 0.04}, {"TP7", std::string("НР")}, {"SUM7", 80.0}, {"NSS7", 5.0}}});
  WriteTable(YearFolder(2016), "pn2012.dbf",
             {{{"IDENT", 0.01}, {"NLS2", 63.8}, {"NLS3", 1100.0}}, {{"IDENT", 0.04}, {"NLS7", 17.6}}});
  WriteTable(YearFolder(2016), "lg2014.dbf", {{{"IDENT", 0.01}, {"S3212", 2.0}, {"S422", 1.0}, {"S3112", 0.5}}});
  Open(2016, {Person("АНДРЕЕВ", 1, {{"INN", std::string("123456789012")}}), Person("БОРИСОВ", 2),
              Person("ВАСИЛЬЕВ", 3), Person("ГРИГОРЬЕВ", 4)});
  MainWindow->N112Click();
  const auto rows = Rows("prv2014.DBF", {"FAM", "POZ", "SNILS", "INN", "NS1", "NN1", "SUM1", "SUMP1", "NLS1", "DP11",
                                          "DP21", "SUM3", "NLS3", "DP13"});
  // ВАСИЛЬЕВ has no ledger row and БОРИСОВ no pn2012 row: neither is listed, and ГРИГОРЬЕВ
  // takes the next number. Without an lg2014 row the ledger's own 27-1 base is not counted.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"АНДРЕЕВ", "1", "112-233-445 95", "123456789012", "300.00", "10.00",
                                               "290.00", "40.00", "63.80", "2.50", "12.00", "0.00", "0.00", "0.00"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"ГРИГОРЬЕВ", "2", "112-233-445 95", "", "0.00", "0.00", "0.00", "0.00",
                                               "0.00", "0.00", "0.00", "80.00", "17.60", "0.00"}));
  EXPECT_EQ(DocumentCounter, 2);
  EXPECT_EQ(PreviewNames().back(), "prv2014.frf");
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
}

TEST_F(CheckReports, Rsv1SumsFrom2017ReadTheLedgerOf2017) {
  WriteTable(YearFolder(2018), "bs2017.dbf", {{{"IDENT", 0.01}, {"TP1", std::string("НР")}, {"NS1", 10.0}}});
  WriteTable(YearFolder(2018), "pn2012.dbf", {{{"IDENT", 0.01}, {"NLS1", 2.2}}});
  Open(2018, {Person("АНДРЕЕВ", 1)});
  MainWindow->N112Click();
  EXPECT_EQ(Rows("prv2014.DBF", {"NS1", "NLS1"}), (std::vector<std::vector<std::string>>{{"10.00", "2.20"}}));
}

TEST_F(CheckReports, Szv63SelectionTakesANonZeroSignedSum) {
  WriteTable(YearFolder(2012), "bs_sum.dbf",
             {{{"IDENT", 0.01}, {"OB_DN7", 5.0}},
              // A payment and its reversal cancel out: the sum is zero.
              {{"IDENT", 0.02}, {"SUM1", 100.0}, {"SUM2", -100.0}},
              {{"IDENT", 0.03}},
              // Amounts of different kinds are added all the same.
              {{"IDENT", 0.05}, {"NLNP4", 30.0}, {"OB_D12", -10.0}}});
  Open(2012, {Person("АНДРЕЕВ", 1, {{"PRIZ", false}}), Person("БОРИСОВ", 2), Person("ВАСИЛЬЕВ", 3),
              Person("ГРИГОРЬЕВ", 4), Person("ДМИТРИЕВ", 5, {{"PRIZ", false}})});
  MainWindow->N6301Click();
  EXPECT_EQ(AccountRows(2012, {"FAM", "PRIZ"}),
            (std::vector<std::vector<std::string>>{{"АНДРЕЕВ", "True"}, {"БОРИСОВ", "False"}, {"ВАСИЛЬЕВ", "False"},
                                                   {"ГРИГОРЬЕВ", "False"}, {"ДМИТРИЕВ", "True"}}));
  EXPECT_EQ(Spisok_ls->SelectedCount, 2);
}

TEST_F(CheckReports, Szv63CheckAndSumsReportsReadBothLedgers) {
  WriteTable(YearFolder(2011), "pn_sum.dbf",
             {{{"IDENT", 0.01}, {"TP1", std::string("НР")}, {"SUM1", 1000.0}, {"TPN5", std::string("НР")}, {"SUMP5", 30.0},
               {"SUM5", 7.0}, {"SUM12", 500.0}}});
  WriteTable(YearFolder(2011), "bs_sum.dbf",
             {{{"IDENT", 0.01}, {"TP1", std::string("НР")}, {"SUM1", 1200.0}, {"NLS1", 900.0}, {"NLN1", 80.0},
               {"OB_D1", 60.0}, {"TPN5", std::string("НР")}, {"SUMP5", 40.0}, {"NLSP5", 30.0}, {"NLNP5", 4.0},
               {"OB_DN5", 3.0}, {"NLS12", 77.0}}});
  Open(2011, {Person("АНДРЕЕВ", 1), Person("БОРИСОВ", 2)});
  MainWindow->N634Click();
  // Month 5 has only a second category: SUMP of the quarterly ledger, NLSP + OB_DN of СЗВ-6-3;
  // month 12 has no category at all.
  EXPECT_EQ(Rows("63_prov.DBF", {"FAM", "POZ", "BS1", "BS2", "BS4", "BS631", "BS632", "BS634"}),
            (std::vector<std::vector<std::string>>{{"АНДРЕЕВ", "1", "1000.00", "30.00", "0.00", "960.00", "33.00", "0.00"},
                                                   {"БОРИСОВ", "2", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}}));
  EXPECT_EQ(PreviewNames().back(), "63_prov.frf");
  MainWindow->N635Click();
  EXPECT_EQ(Rows("63_all.DBF", {"FAM", "ALL", "OBL"}),
            (std::vector<std::vector<std::string>>{{"АНДРЕЕВ", "1324.00", "993.00"}, {"БОРИСОВ", "0.00", "0.00"}}));
  EXPECT_EQ(PreviewNames().back(), "63_all.frf");
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
}

TEST_F(CheckReports, NoSelectedAccountShowsAnEmptyReport) {
  Open(2013, {Person("АНДРЕЕВ", 1, {{"PRIZ", false}})});
  MainWindow->N641Click();
  EXPECT_TRUE(Rows("64_all.DBF", {"FAM"}).empty());
  EXPECT_EQ(PreviewNames().back(), "64_all.frf");
}

}  // namespace
