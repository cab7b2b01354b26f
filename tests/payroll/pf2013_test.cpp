// The pension-fund export of 2013 to 2016: the layouts each year accepts, the quarter of the
// period list, the ledgers bs2013, pn2012 and lg2014 with the above-limit part and the
// quarter's kopeck.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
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

TEST_F(Pf2013, FieldCountsEachYearAccepts) {
  struct Case {
    int year;
    int fields;
    bool taken;
  };
  for (const Case& c : {Case{2013, 74, false}, Case{2013, 75, true}, Case{2013, 76, false}, Case{2015, 75, false},
                        Case{2015, 104, false}, Case{2015, 105, true}}) {
    SCOPED_TRACE(testing::Message() << c.year << " " << c.fields);
    Again();
    Run(c.year, 1, FirstFields(c.fields), {Person(c.year, 1, {{"DOLG", std::string("ИНЖЕНЕР")}})});
    EXPECT_EQ(Text(AccountOf(c.year, "      1").at("DOLG")) == "ИНЖЕНЕР", c.taken);
    EXPECT_FALSE(ExportLeft("pf.dbf"));
    if (!c.taken) {
      EXPECT_EQ(Texts().back(), "Обновите версию программы <<Тескарон>>!! ");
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
    Run(c.year, c.quarter, FirstFields(c.year == 2013 ? 75 : 300),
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
  std::vector<dbf::FieldDef> fields = FirstFields(40);
  for (const char* stem : {"SUM", "SUMP", "NN"}) fields.push_back({std::string(stem) + "3", dbf::FieldType::Numeric, 15, 2});
  fields.push_back({"TP3", dbf::FieldType::Character, 4, 0});
  fields.push_back({"NLS3", dbf::FieldType::Numeric, 15, 2});
  while (fields.size() < 75) fields.push_back({"RES" + std::to_string(fields.size()), dbf::FieldType::Character, 1, 0});
  Run(2013, 1, fields,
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

TEST_F(Pf2013, AMonthWithoutCategoryKeepsThePartAndAnEmptyOneDropsIt) {
  Run(2015, 1, FirstFields(400, {"TP3"}),
      {Person(2015, 1, {{"NN3", 10000.0}, {"NLS3", 5000.0}, {"NN2", 10000.0}, {"NLS2", 5000.0}})});
  EXPECT_DOUBLE_EQ(Value(2015, "pn2012.dbf", "NLS3"), 4000.0);
  EXPECT_DOUBLE_EQ(Value(2015, "pn2012.dbf", "NLS2"), 5000.0);
}

TEST_F(Pf2013, AdditionalTariffsAreSetAlsoWhenAdding) {
  Run(2015, 4, FirstFields(400), {Person(2015, 4, {{"DP1510", 5.5}, {"DP2410", 7.0}, {"DP1112", 2.0}})}, false,
      {{"lg2014.dbf", {{"S4110", 100.0}, {"S34210", 1.0}}}});
  EXPECT_DOUBLE_EQ(Value(2015, "lg2014.dbf", "S4110"), 5.5);
  EXPECT_DOUBLE_EQ(Value(2015, "lg2014.dbf", "S34210"), 7.0);
  EXPECT_DOUBLE_EQ(Value(2015, "lg2014.dbf", "S31112"), 2.0);
}

TEST_F(Pf2013, PersonalDataRulesOfTheEra) {
  Run(2015, 1, FirstFields(400, {"INN"}),
      {Person(2015, 1, {{"MON", std::string("RU")}, {"KAT_PAY", std::string("Х")}, {"DOLG", std::string("ИНЖЕНЕР")}})});
  Row a = AccountOf(2015, "      1");
  EXPECT_EQ(Text(a.at("MONEY")), "РУБ");
  EXPECT_EQ(Text(a.at("KAT_PAY")), "НР");
  EXPECT_EQ(Text(a.at("INN")), "500100732259");
  for (const char* file : {"bs2013.dbf", "pn2012.dbf", "lg2014.dbf"}) EXPECT_EQ(CountOf(2015, file, 0.01), 1) << file;
}

}  // namespace
}  // namespace payrolltest
