// The pension-fund export of 2013 to 2016: the layouts each year accepts, the quarter of the
// period list, the ledgers bs2013, pn2012 and lg2014 with the above-limit part and the
// quarter's kopeck.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "payroll/ExportFields.h"
#include "payroll/Import.h"
#include "payroll/ImportSteps.h"
#include "payroll/payroll_fixture.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"

namespace payrolltest {
namespace {

// The fields of the 2014-2016 export in its order, the first `count` of them; the export of
// 2013 is such a cut (it holds exactly 75 fields).
std::vector<dbf::FieldDef> FirstFields(int count, const std::vector<std::string>& drop = {}) {
  std::vector<dbf::FieldDef> out;
  for (const auto& f : PayrollFixture::LayoutFields("pf.dbf", 2015)) {
    if (std::find(drop.begin(), drop.end(), f.name) != drop.end()) continue;
    if (static_cast<int>(out.size()) == count) break;
    out.push_back(f);
  }
  return out;
}

class Pf2013 : public PayrollFixture {
 public:
  void Run(int year, int quarter, const std::vector<dbf::FieldDef>& fields, std::vector<Row> rows, bool replace = true,
           std::vector<std::pair<std::string, Row>> stored = {}) {
    Card();
    Accounts(year, {Account("ИВАНОВ", "      1", 0.01,
                            {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}, {"INN", std::string("500100732259")}})});
    for (auto& [file, row] : stored) {
      row["IDENT"] = 0.01;
      Table(year, file, {row});
    }
    ExportWith("pf.dbf", fields, rows);
    StartYear(year);
    PerOtch->ListBox1->SetItemIndex(quarter + 2);
    PerOtch->RadioGroup2->SetItemIndex(replace ? 1 : 0);
    H().QueueReply(vcl::IDOK);
    payroll::PointImport(*Spisok_ls->ImpTable, Import(), "pf.dbf");
    payroll::ImportPensionFundData2013(6);
  }
  Row Person(int year, int quarter, Row more = {}) { return PfRow(year, quarter, "      1", "ИВАНОВ", more); }
  double Value(int year, const std::string& file, const std::string& field) {
    Row r = RowOf(year, file, 0.01);
    return r.empty() ? -1 : Num(r.at(field));
  }
};

// The version of the export by its field count: exactly 75 in 2013, at least 105 from 2014.
// An export of the right count still needs every column the import reads: the first 105
// fields of the 2014 layout pass the count but lack the quarter's sums.
TEST_F(Pf2013, FieldCountsEachYearAccepts) {
  enum Outcome { Taken, OldVersion, Damaged };
  struct Case {
    int year;
    std::vector<dbf::FieldDef> fields;
    Outcome outcome;
  };
  const Case cases[] = {{2013, Export2013(1, 74), OldVersion},
                        {2013, Export2013(1, 75), Taken},
                        {2013, Export2013(1, 76), OldVersion},
                        {2015, Export2013(1, 75), OldVersion},
                        {2015, FirstFields(104), OldVersion},
                        {2015, FirstFields(105), Damaged},
                        {2015, FirstFields(400), Taken}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << " " << c.fields.size());
    Again();
    Run(c.year, 1, c.fields, {Person(c.year, 1, {{"DOLG", std::string("ИНЖЕНЕР")}})});
    EXPECT_EQ(Text(AccountOf(c.year, "      1").at("DOLG")) == "ИНЖЕНЕР", c.outcome == Taken);
    EXPECT_EQ(ExportLeft("pf.dbf"), c.outcome == Damaged);
    if (c.outcome == OldVersion) {
      EXPECT_EQ(Texts().back(), "Обновите версию программы <<Тескарон>>!! ");
    }
    if (c.outcome == Damaged) {
      EXPECT_EQ(Texts().back(), payroll::DamagedExportMessage("pf.dbf", "в нем нет поля NSS1"));
    }
  }
}

TEST_F(Pf2013, QuarterOfThePeriodList) {
  struct Case {
    int year, quarter, kvrt;
    bool taken;
  };
  for (const Case& c : {Case{2013, 3, 3, true}, Case{2014, 4, 4, true}, Case{2014, 3, 4, false}, Case{2016, 2, 2, true}}) {
    SCOPED_TRACE(testing::Message() << c.year << " " << c.quarter);
    Again();
    Run(c.year, c.quarter, c.year == 2013 ? Export2013(c.quarter) : FirstFields(300),
        {Person(c.year, c.kvrt, {{"DOLG", std::string("ИНЖЕНЕР")}})});
    EXPECT_EQ(Text(AccountOf(c.year, "      1").at("DOLG")) == "ИНЖЕНЕР", c.taken);
  }
}

TEST_F(Pf2013, ExportOfTheNextYearIsRefused) {
  Run(2015, 1, FirstFields(300), {Person(2016, 1)});
  EXPECT_EQ(Texts().back(), "Период пенсионного фонда не соответствует периоду <<Тескарон>>!! ");
  EXPECT_FALSE(ExportLeft("pf.dbf"));
}

TEST_F(Pf2013, In2013EveryColumnIsTakenAsExported) {
  Run(2013, 1, Export2013(1),
      {Person(2013, 1, {{"SUM3", 100.0}, {"SUMP3", 10.0}, {"NN3", 10000.0}, {"TP3", std::string("НР")}, {"NLS3", 5000.0}})});
  EXPECT_DOUBLE_EQ(Value(2013, "bs2013.dbf", "SUM3"), 100.0);
  EXPECT_DOUBLE_EQ(Value(2013, "bs2013.dbf", "SUMP3"), 10.0);
  EXPECT_DOUBLE_EQ(Value(2013, "bs2013.dbf", "NN3"), 10000.0);
  EXPECT_EQ(Text(RowOf(2013, "bs2013.dbf", 0.01).at("TP3")), "НР");
  EXPECT_DOUBLE_EQ(Value(2013, "pn2012.dbf", "NLS3"), 5000.0);
}

TEST_F(Pf2013, From2014ContractPaymentsCountIntoTheTotalAndThePartLeavesTheContribution) {
  Run(2015, 1, FirstFields(400),
      {Person(2015, 1, {{"SUM3", 100.0}, {"SUMP3", 10.0}, {"NS3", 50.0}, {"NSD3", 5.0}, {"NN3", 10000.0},
                        {"TP3", std::string("ВЖНР")}, {"NLS3", 5000.0}, {"NLN3", 7.0}, {"NSS3", 3.0}})});
  EXPECT_DOUBLE_EQ(Value(2015, "bs2013.dbf", "SUM3"), 110.0);
  EXPECT_DOUBLE_EQ(Value(2015, "bs2013.dbf", "SUMP3"), 10.0);
  EXPECT_DOUBLE_EQ(Value(2015, "bs2013.dbf", "NS3"), 55.0);
  EXPECT_DOUBLE_EQ(Value(2015, "bs2013.dbf", "NSD3"), 5.0);
  EXPECT_DOUBLE_EQ(Value(2015, "bs2013.dbf", "NSS3"), 3.0);
  EXPECT_DOUBLE_EQ(Value(2015, "pn2012.dbf", "NLS3"), 4000.0);
  EXPECT_DOUBLE_EQ(Value(2015, "pn2012.dbf", "NLN3"), 7.0);
}

TEST_F(Pf2013, TheKopeckOfTheRounding) {
  struct Case {
    const char* name;
    double nls;
    bool replace;
    double stored;  // NLS3 afterwards
  };
  for (const Case& c : {Case{"above, replaced: quarter spread again", 1234.58, true, 0.0},
                        Case{"below, replaced: dropped", 1234.56, true, 0.0},
                        Case{"above, added", 1234.58, false, 1.01},
                        Case{"below, added", 1234.56, false, 0.99}}) {
    SCOPED_TRACE(c.name);
    Again();
    Run(2015, 1, FirstFields(400), {Person(2015, 1, {{"NN3", 12345.67}, {"TP3", std::string("НР")}, {"NLS3", c.nls}})},
        c.replace, {{"pn2012.dbf", {{"NLS3", 1.0}}}});
    EXPECT_NEAR(Value(2015, "pn2012.dbf", "NLS3"), c.stored, 1e-9);
  }
}

// A month whose category is none of the split ones keeps its whole contribution, an empty
// category too; an export without the category column of a month it carries is refused.
TEST_F(Pf2013, AnEmptyCategoryKeepsTheContributionAndAMissingOneRefusesTheExport) {
  Run(2015, 1, FirstFields(400),
      {Person(2015, 1, {{"NN3", 10000.0}, {"NLS3", 5000.0}, {"TP3", std::string("НР")}, {"NN2", 10000.0},
                        {"NLS2", 5000.0}})});
  EXPECT_DOUBLE_EQ(Value(2015, "pn2012.dbf", "NLS3"), 4000.0);
  EXPECT_DOUBLE_EQ(Value(2015, "pn2012.dbf", "NLS2"), 5000.0);

  Again();
  Run(2015, 1, FirstFields(400, {"TP3"}), {Person(2015, 1, {{"NN3", 10000.0}, {"NLS3", 5000.0}})});
  EXPECT_EQ(Texts().back(), payroll::DamagedExportMessage("pf.dbf", "в нем нет поля TP3"));
  EXPECT_TRUE(ExportLeft("pf.dbf"));
  EXPECT_EQ(CountOf(2015, "pn2012.dbf", 0.01), 0);
}

TEST_F(Pf2013, AdditionalTariffsAreSetAlsoWhenAdding) {
  Run(2015, 4, FirstFields(400), {Person(2015, 4, {{"DP1510", 5.5}, {"DP2410", 7.0}, {"DP1112", 2.0}})}, false,
      {{"lg2014.dbf", {{"S4110", 100.0}, {"S34210", 1.0}}}});
  EXPECT_DOUBLE_EQ(Value(2015, "lg2014.dbf", "S4110"), 5.5);
  EXPECT_DOUBLE_EQ(Value(2015, "lg2014.dbf", "S34210"), 7.0);
  EXPECT_DOUBLE_EQ(Value(2015, "lg2014.dbf", "S31112"), 2.0);
}

// The export of 2013 may lack the person's INN (the stored one stays); MON and KAT_PAY too
// short take "РУБ" and "НР". From 2014 the INN is read from every export.
TEST_F(Pf2013, PersonalDataRulesOfTheEra) {
  Run(2013, 1, Export2013(1, 75, {"INN"}),
      {Person(2013, 1, {{"MON", std::string("RU")}, {"KAT_PAY", std::string("Х")}, {"DOLG", std::string("ИНЖЕНЕР")}})});
  Row a = AccountOf(2013, "      1");
  EXPECT_EQ(Text(a.at("MONEY")), "РУБ");
  EXPECT_EQ(Text(a.at("KAT_PAY")), "НР");
  EXPECT_EQ(Text(a.at("DOLG")), "ИНЖЕНЕР");
  EXPECT_EQ(Text(a.at("INN")), "500100732259");

  Again();
  Run(2015, 1, FirstFields(400), {Person(2015, 1, {{"INN", std::string("500100732260")}})});
  EXPECT_EQ(Text(AccountOf(2015, "      1").at("INN")), "500100732260");
  for (const char* file : {"bs2013.dbf", "pn2012.dbf", "lg2014.dbf"}) EXPECT_EQ(CountOf(2015, file, 0.01), 1) << file;
}

}  // namespace
}  // namespace payrolltest
