// The quarterly check list of the contribution report (prv2017.DBF).
#include "core/utils.h"
#include "ledgers/Pens2017.h"
#include "ledgers/LedgerTables.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
using Table = std::vector<std::vector<std::string>>;

class RsvCheck : public TaxFixture {
 protected:
  void Open(int year) {
    WriteCard();
    InstallTemplates();
    WriteTable(YearFolder(year), "sps_ls.dbf",
               {Account("ВАСИЛЬЕВ", "      3", 0.03, {{"PRIZ", true}}),
                Account("АНДРЕЕВ", "      1", 0.01,
                        {{"PRIZ", true}, {"SEX", true}, {"STR_NOM", std::string("123-456-789-64")},
                         {"DAT_BORN", D(1970, 5, 17)}}),
                Account("борисов", "      2", 0.02, {{"PRIZ", true}}),
                Account("ГРИГОРЬЕВ", "      4", 0.04)});
    Row bs{{"IDENT", 0.01}}, pn{{"IDENT", 0.01}};
    for (int m = 1; m <= 6; ++m) {
      bs["TP" + std::to_string(m)] = std::string("НР");
      bs["NS" + std::to_string(m)] = 100.0 * m;
      bs["SUM" + std::to_string(m)] = 100.0 * m;
      pn["NLS" + std::to_string(m)] = 22.0 * m;
    }
    bs["TP3"] = std::string("  ");  // March without a category counts nowhere
    WriteTable(YearFolder(year), "bs2017.dbf",
               {bs, {{"IDENT", 0.02}, {"TP2", std::string("НР")}, {"NS2", 50.0}, {"NS8", 80.0}},
                {{"IDENT", 0.03}, {"TP4", std::string("НР")}, {"NS4", 1.0}}});
    WriteTable(YearFolder(year), "pn2012.dbf", {pn, {{"IDENT", 0.02}, {"NLS2", 11.0}}});
    WriteTable(YearFolder(year), "lg2017.dbf",
               {{{"IDENT", 0.01}, {"PR_PENS1", true}, {"PR_BOLN2", true}, {"NSS5", 7.0}, {"S415", 3.0}, {"NNS6", 2.0}},
                {{"IDENT", 0.02}, {"PR_PENS1", true}, {"NSS2", 9.0}}});
    // Only АНДРЕЕВ has additional-tariff payments (lg2014.dbf): БОРИСОВ's flags count, his
    // additional-tariff sums do not.
    WriteTable(YearFolder(year), "lg2014.dbf", {{{"IDENT", 0.01}}});
    if (year >= 2020) WriteTable(YearFolder(year), "ml2020.dbf", {{{"IDENT", 0.01}, {"TP4", std::string("МС")}, {"NS4", 40.0}}});
    StartYear(year);
  }
  Table Run(int quarterIndex, const std::vector<std::string>& fields) {
    Table rows;
    int kvart = -1;
    report::SetPreviewHandler([&](const report::PreparedReport&) {
      rows = Rows(*Spisok_ls->IndsTable, fields);
      kvart = PeriodCode;
    });
    H().QueueDialog("FormSpkRsv", vcl::DialogAnswer::Ok({{"RadioGroup1.ItemIndex", std::to_string(quarterIndex)}}));
    PeriodCode = 6;
    MainWindow->MainMenu1->FindItem("Отчеты/Без сброса в файл/Отчет РСВ-ИФНС квартальный")->UserClick();
    report::SetPreviewHandler(nullptr);
    EXPECT_EQ(kvart, quarterIndex + 1);  // the quarter while printing
    EXPECT_EQ(PeriodCode, 6);            // and the period code back afterwards
    return rows;
  }
};

TEST_F(RsvCheck, QuarterMonthsAndTheYearToDate) {
  Open(2019);
  Table rows = Run(1, {"POZ", "FAM", "SEX", "SNILS", "NS1", "NS2", "NS3", "NS4", "NLS4", "PR_PENS", "PR_PENS1", "PR_MED",
                       "PR_MED1", "DP12", "DP23", "DP14", "NSM1"});
  EXPECT_EQ(Previews().back().templateName, "prv2017.frf");
  // In surname order through the print table's tag; ВАСИЛЬЕВ has no pn2012.dbf row.
  EXPECT_EQ(rows, (Table{{"1", "АНДРЕЕВ", "М", "123-456-789 64", "400.00", "500.00", "600.00", "1800.00", "396.00", "1",
                          "0", "1", "1", "10.00", "2.00", "10.00", ""},
                         {"2", "БОРИСОВ", "Ж", "", "0.00", "0.00", "0.00", "50.00", "11.00", "1", "0", "0", "0", "0.00",
                          "0.00", "0.00", ""}}));
  EXPECT_TRUE(FileRows(Dir() / "report", "prv2017.DBF", {"FAM"}).empty());
}

TEST_F(RsvCheck, ComputedContributionsOfTheLedger) {
  Open(2019);
  Table rows = Run(1, {"PR_NAL1", "PR_NAL2", "PR_NAL3", "PR_NAL4"});
  ASSERT_FALSE(rows.empty());
  ASSERT_TRUE(Pens2017->Pn2010->Locate("IDENT", {dbf::Value(0.01)}));
  ASSERT_TRUE(Pens2017->Dop_pn->Locate("IDENT", {dbf::Value(0.01)}));
  ASSERT_TRUE(Pens2017->LgVzn->Locate("IDENT", {dbf::Value(0.01)}));
  Pens2017->CalcTotals2017();
  const auto& c = Pens2017->MonthContribution;
  EXPECT_EQ(rows[0][0], tx::Format("%.2f", c[3]));
  EXPECT_EQ(rows[0][2], tx::Format("%.2f", c[5]));
  EXPECT_EQ(rows[0][3], tx::Format("%.2f", c[0] + c[1] + c[3] + c[4] + c[5]));
}

TEST_F(RsvCheck, ReducedTariffsFrom2020) {
  Open(2020);
  Table rows = Run(1, {"FAM", "NSM1", "NSM4", "NS1"});
  EXPECT_EQ(Previews().back().templateName, "prv2020.frf");
  EXPECT_EQ(rows, (Table{{"АНДРЕЕВ", "40.00", "40.00", "400.00"}, {"БОРИСОВ", "0.00", "0.00", "0.00"}}));
}

TEST_F(RsvCheck, AThirdQuarterOfAPersonWithFebruaryOnly) {
  Open(2019);
  Table rows = Run(2, {"FAM", "NS1", "NS2", "NS3", "NS4", "PR_PENS", "PR_PENS1"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"БОРИСОВ", "0.00", "0.00", "0.00", "50.00", "1", "0"}));
}

}  // namespace
