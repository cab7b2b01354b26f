// The service periods of a person rebuilt inside the reporting quarter (third quarter of
// 2022): the stored periods are cut out of the window, each export row adds its plain gap
// and its own period, the closing fills the window after the last one.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "payroll/Import.h"
#include "payroll/ImportSteps.h"
#include "payroll/payroll_fixture.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"

namespace payrolltest {
namespace {

struct Stored {
  int poz;
  tx::Date start, end;
  std::string terr;
};

struct Case {
  const char* name;
  std::vector<Stored> stored;
  std::vector<Row> rows;  // the person's export rows (fields beyond the common ones)
  std::vector<Period> expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Rebuild : public PayrollFixture {
 public:
  void Run(const std::vector<Stored>& stored, std::vector<Row> rows, std::vector<Row> more = {}) {
    Card();
    std::vector<Row> periods;
    for (const Stored& s : stored)
      periods.push_back({{"IDENT", 0.01}, {"POZ", double(s.poz)}, {"DATA_N", s.start}, {"DATA_E", s.end},
                         {"TERR_USL", s.terr}});
    for (Row& r : more) periods.push_back(r);
    if (!periods.empty()) Table(2022, "SPS_STG.DBF", periods);
    Accounts(2022, {Account("ИВАНОВ", "      1", 0.01,
                            {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")},
                             {"COUNT_STG", double(stored.size())}}),
                    Account("ПЕТРОВ", "      2", 0.02, {{"COUNT_STG", 2.0}})});
    std::vector<Row> exportRows;
    for (Row& r : rows) exportRows.push_back(PfRow(2022, 3, "      1", "ИВАНОВ", r));
    Export("pf.dbf", 2022, exportRows);
    StartYear(2022);
    PerOtch->ListBox1->SetItemIndex(5);
    PerOtch->RadioGroup2->SetItemIndex(1);
    H().QueueReply(vcl::IDOK);
    payroll::PointImport(*Spisok_ls->ImpTable, Import(), "pf.dbf");
    payroll::ImportPensionFundData2017(6);
  }
};

class RebuildCases : public Rebuild, public ::testing::WithParamInterface<Case> {};

TEST_P(RebuildCases, Periods) {
  const Case& c = GetParam();
  Run(c.stored, c.rows);
  EXPECT_EQ(Periods(2022, 0.01), c.expected);
  EXPECT_EQ(Num(AccountOf(2022, "      1").at("COUNT_STG")), c.expected.size());
}

const tx::Date Jul1 = D(2022, 7, 1), Sep30 = D(2022, 9, 30);
Row Special(tx::Date n, tx::Date f, const std::string& code, Row more = {}) {
  Row r{{"DATA_N", n}, {"DATA_F", f}, {"TP_BL", code}};
  for (auto& [k, v] : more) r[k] = v;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    ThirdQuarter, RebuildCases,
    ::testing::Values(
        Case{"PlainQuarter", {}, {{}}, {{1, Jul1, Sep30, "", ""}}},
        Case{"SpanningPeriodKeepsBothEnds",
             {{1, D(2022, 1, 1), D(2022, 12, 31), "РКС"}},
             {{}},
             {{1, D(2022, 1, 1), D(2022, 6, 30), "", "РКС"}, {2, Jul1, Sep30, "", ""},
              {3, D(2022, 10, 1), D(2022, 12, 31), "", "РКС"}}},
        Case{"PeriodInsideIsDeleted",
             {{1, D(2022, 2, 1), D(2022, 2, 28), ""}, {2, D(2022, 8, 1), D(2022, 8, 31), "МКС"}},
             {{}},
             {{1, D(2022, 2, 1), D(2022, 2, 28), "", ""}, {2, Jul1, Sep30, "", ""}}},
        Case{"PeriodReachingTheFirstDay",
             {{1, D(2022, 1, 1), Jul1, ""}},
             {{}},
             {{1, D(2022, 1, 1), D(2022, 6, 30), "", ""}, {2, Jul1, Sep30, "", ""}}},
        Case{"PeriodFromTheLastDay",
             {{1, Sep30, D(2022, 12, 31), ""}},
             {{}},
             {{1, Jul1, Sep30, "", ""}, {2, D(2022, 10, 1), D(2022, 12, 31), "", ""}}},
        Case{"HiredInTheQuarter", {}, {{{"DATA_POST", D(2022, 8, 15)}}}, {{1, D(2022, 8, 15), Sep30, "", ""}}},
        Case{"DismissedInTheQuarter",
             {},
             {{{"DATA_UVOL", D(2022, 8, 15)}}},
             {{1, Jul1, D(2022, 8, 15), "", ""}}},
        Case{"DismissedBeforeTheQuarter",
             {{1, D(2022, 7, 1), D(2022, 7, 31), ""}},
             {{{"DATA_UVOL", D(2022, 6, 10)}}},
             {}},
        Case{"SpecialRow",
             {},
             {Special(D(2022, 8, 10), D(2022, 8, 20), "ДЕТИ", {{"TER_COD", std::string("РКС")}})},
             {{1, Jul1, D(2022, 8, 9), "", ""}, {2, D(2022, 8, 10), D(2022, 8, 20), "ДЕТИ", "РКС"},
              {3, D(2022, 8, 21), Sep30, "", ""}}},
        Case{"DismissalRow",
             {},
             {Special(D(2022, 9, 1), Sep30, "УВОЛЕН")},
             {{1, Jul1, D(2022, 8, 31), "", ""}}},
        Case{"ContractOnly",
             {},
             {Special(D(2022, 8, 10), D(2022, 8, 20), "ДОГОВОР", {{"PR_DOG", true}})},
             {{1, D(2022, 8, 10), D(2022, 8, 20), "ДОГОВОР", ""}}},
        Case{"ContractFromBeforeTheQuarter",
             {{1, D(2022, 6, 1), D(2022, 6, 30), ""}},
             {Special(D(2022, 6, 1), D(2022, 8, 20), "ДОГОВОР", {{"PR_DOG", true}})},
             {{1, D(2022, 6, 1), D(2022, 6, 30), "", ""}, {2, Jul1, D(2022, 8, 20), "ДОГОВОР", ""}}},
        Case{"RowWithoutEnd",
             {},
             {Special(D(2022, 8, 10), tx::Date(), "ДЕТИ")},
             {{1, Jul1, D(2022, 8, 9), "", ""}, {2, D(2022, 8, 10), Sep30, "ДЕТИ", ""}}},
        Case{"RowsBeforeTheQuarter",
             {},
             {Special(D(2022, 3, 1), D(2022, 3, 31), "ДЕТИ")},
             {{1, Jul1, Sep30, "", ""}}},
        // The quarter's stored period is cut away first: a rebuild that gave a person whose
        // rows all end before the quarter nothing would leave a worker without service in it.
        Case{"RowsBeforeTheQuarterReplaceTheStoredQuarter",
             {{1, Jul1, Sep30, "МКС"}},
             {Special(D(2022, 3, 1), D(2022, 3, 31), "ДЕТИ")},
             {{1, Jul1, Sep30, "", ""}}},
        Case{"CivilServant",
             {},
             {Special(D(2022, 8, 10), D(2022, 8, 20), "ДЕТИ", {{"GOS_SL", 3.0}})},
             {{1, Jul1, D(2022, 8, 9), "ЗГГС", ""}, {2, D(2022, 8, 10), D(2022, 8, 20), "ДЕТИ", ""},
              {3, D(2022, 8, 21), Sep30, "ЗГГС", ""}}},
        Case{"TwoSpecialRows",
             {},
             {Special(D(2022, 9, 1), D(2022, 9, 15), "Б"), Special(Jul1, D(2022, 7, 10), "А")},
             {{1, Jul1, D(2022, 7, 10), "А", ""}, {2, D(2022, 7, 11), D(2022, 8, 31), "", ""},
              {3, D(2022, 9, 1), D(2022, 9, 15), "Б", ""}, {4, D(2022, 9, 16), Sep30, "", ""}}},
        // A row whose days an earlier row gave adds no period (none ending before it starts),
        // and the rows after it go on from the earlier row's end.
        Case{"SameSpecialRowTwice",
             {},
             {Special(D(2022, 8, 10), D(2022, 8, 20), "ВРНЕТРУД"), Special(D(2022, 8, 10), D(2022, 8, 20), "ВРНЕТРУД")},
             {{1, Jul1, D(2022, 8, 9), "", ""}, {2, D(2022, 8, 10), D(2022, 8, 20), "ВРНЕТРУД", ""},
              {3, D(2022, 8, 21), Sep30, "", ""}}},
        Case{"RowInsideAnother",
             {},
             {Special(D(2022, 8, 10), D(2022, 8, 20), "ВРНЕТРУД"), Special(D(2022, 8, 12), D(2022, 8, 15), "ВРНЕТРУД"),
              Special(D(2022, 9, 1), D(2022, 9, 5), "ДЕТИ")},
             {{1, Jul1, D(2022, 8, 9), "", ""}, {2, D(2022, 8, 10), D(2022, 8, 20), "ВРНЕТРУД", ""},
              {3, D(2022, 8, 21), D(2022, 8, 31), "", ""}, {4, D(2022, 9, 1), D(2022, 9, 5), "ДЕТИ", ""},
              {5, D(2022, 9, 6), Sep30, "", ""}}},
        Case{"RowInsideOneWithoutEnd",
             {},
             {Special(D(2022, 8, 10), tx::Date(), "ДЕТИ"), Special(D(2022, 9, 1), D(2022, 9, 5), "ДЕТИ")},
             {{1, Jul1, D(2022, 8, 9), "", ""}, {2, D(2022, 8, 10), Sep30, "ДЕТИ", ""}}},
        Case{"ContractRowInsideAnother",
             {},
             {Special(D(2022, 8, 10), D(2022, 8, 20), "ДОГОВОР", {{"PR_DOG", true}}),
              Special(D(2022, 8, 12), D(2022, 8, 15), "ДОГОВОР", {{"PR_DOG", true}})},
             {{1, D(2022, 8, 10), D(2022, 8, 20), "ДОГОВОР", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rebuild, TheKeptEndOfAPeriodKeepsItsPreferentialItems) {
  Table(2022, "SPS_LGOT.DBF",
        {{{"IDENT", 0.01}, {"IDENT_STG", 1.0}, {"POZ", 1.0}, {"USL_WORK", std::string("27-1")}}});
  Run({{1, D(2022, 1, 1), D(2022, 12, 31), ""}}, {{}});
  std::vector<int> owners;
  for (const Row& r : Rows(2022, "SPS_LGOT.DBF")) {
    EXPECT_EQ(Text(r.at("USL_WORK")), "27-1");
    owners.push_back(static_cast<int>(Num(r.at("IDENT_STG"))));
  }
  std::sort(owners.begin(), owners.end());
  // The first and the last period of the year (numbered by date at the end) own an item each.
  EXPECT_EQ(owners, (std::vector<int>{1, 3}));
}

TEST_F(Rebuild, PositionPast99IsToldAndEveryAccountIsRenumberedAtTheEnd) {
  Run({{99, D(2022, 1, 1), D(2022, 1, 31), ""}}, {{}},
      {{{"IDENT", 0.02}, {"POZ", 5.0}, {"DATA_N", D(2022, 1, 1)}, {"DATA_E", D(2022, 1, 31)}},
       {{"IDENT", 0.02}, {"POZ", 3.0}, {"DATA_N", D(2022, 2, 1)}, {"DATA_E", D(2022, 2, 28)}}});
  EXPECT_EQ(Texts().back(), "1        1");
  EXPECT_EQ(Periods(2022, 0.01),
            (std::vector<Period>{{1, D(2022, 1, 1), D(2022, 1, 31), "", ""}, {2, Jul1, Sep30, "", ""}}));
  EXPECT_EQ(Periods(2022, 0.02), (std::vector<Period>{{1, D(2022, 1, 1), D(2022, 1, 31), "", ""},
                                                      {2, D(2022, 2, 1), D(2022, 2, 28), "", ""}}));
}

}  // namespace
}  // namespace payrolltest
