// Every import of the payroll program's exports, of each era, counts the rows of the export it
// walks against all of them on the wait panel ("Обработано 1 из 4" … "Обработано 4 из 4"),
// and no count of the command goes without its total.
#include <gtest/gtest.h>

#include <functional>

#include "app/Spisok_ls.h"
#include "payroll/Import.h"
#include "payroll/ImportSteps.h"
#include "payroll/payroll_fixture.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "platform/vcl/menus.h"
#include "reportout/PerOtch.h"

namespace payrolltest {
namespace {

using vcl::DialogAnswer;

// Four rows of three persons (the first has two): the walk over the export counts to four,
// a walk over the accounts made to three.
const char* const kTns[] = {"      1", "      1", "      2", "      3"};
const char* const kNames[] = {"Ёлкина", "Ёлкина", "О'Нил", "Ли"};

struct Case {
  const char* name;
  int year;
  const char* file;
  int fieldCount;                                // 0: the layout of the era as it is
  std::function<Row(int i)> row;                 // the i-th row of the export
  std::function<void(PayrollFixture&, vcl::HeadlessBackend&)> run;  // the year is open
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const Case kCases[] = {
    {"pf2017", 2024, "pf.dbf", 0,
     [](int i) { return PayrollFixture::PfRow(2024, 2, kTns[i], kNames[i]); },
     [](PayrollFixture& f, vcl::HeadlessBackend& h) {
       h.QueueReply(vcl::IDOK);
       h.QueueReply(vcl::IDOK);
       MainWindow->Button1Click();
     }},
    {"pf2013", 2014, "pf.dbf", 0,
     [](int i) { return PayrollFixture::PfRow(2014, 2, kTns[i], kNames[i]); },
     [](PayrollFixture& f, vcl::HeadlessBackend& h) {
       PerOtch->ListBox1->SetItemIndex(4);
       PerOtch->RadioGroup2->SetItemIndex(1);
       h.QueueReply(vcl::IDOK);
       payroll::PointImport(*Spisok_ls->ImpTable, f.Import(), "pf.dbf");
       payroll::ImportPensionFundData2013(6);
     }},
    {"pf2010", 2011, "pf.dbf", 0,
     [](int i) { return PayrollFixture::PfRow(2011, 2, kTns[i], kNames[i]); },
     [](PayrollFixture& f, vcl::HeadlessBackend& h) {
       PerOtch->ListBox1->SetItemIndex(4);
       PerOtch->RadioGroup2->SetItemIndex(1);
       h.QueueReply(vcl::IDOK);
       payroll::PointImport(*Spisok_ls->ImpTable, f.Import(), "pf.dbf");
       payroll::ImportPensionFundData2010(6);
     }},
    {"pfBefore2010", 2005, "pf.dbf", 0,
     [](int i) {
       return Row{{"INNO", std::string(kInn)}, {"TN", std::string(kTns[i])}, {"FAM", std::string(kNames[i])},
                  {"IMA", std::string("иван")}, {"STR_NOM", std::string("123-456-789 64")}};
     },
     [](PayrollFixture& f, vcl::HeadlessBackend& h) {
       h.QueueDialog("PerOtch", DialogAnswer::Click("Button3", {{"RadioGroup2.ItemIndex", "1"}}));
       MainWindow->N19Click();
     }},
    {"service", 2024, "pf_stg.dbf", 0,
     [](int i) {
       Row r = PayrollFixture::PfRow(2024, 0, kTns[i], kNames[i]);
       r.erase("KVRT");
       return r;
     },
     [](PayrollFixture& f, vcl::HeadlessBackend& h) {
       h.QueueReply(vcl::IDOK);
       h.QueueReply(vcl::IDOK);
       MainWindow->Button5Click();
     }},
    {"labourBook", 2024, "trd.dbf", 0,
     [](int i) {
       return Row{{"INNO", std::string(kInn)}, {"TN", std::string(kTns[i])}, {"FAM", std::string(kNames[i])},
                  {"IMA", std::string("иван")},   {"STR_NOM", std::string("123-456-789 64")},
                  {"DATA", D(2024, 4, 1 + i)},    {"VID", 1.0}};
     },
     [](PayrollFixture&, vcl::HeadlessBackend&) { MainWindow->N143Click(); }},
    {"szv63", 2011, "pf63.dbf", 0,
     [](int i) {
       return Row{{"INNO", std::string(kInn)}, {"TN", std::string(kTns[i])}, {"FAM", std::string(kNames[i])},
                  {"IMA", std::string("иван")}, {"STR_NOM", std::string("123-456-789 64")}, {"SUM1", 10.0}};
     },
     [](PayrollFixture& f, vcl::HeadlessBackend& h) {
       h.QueueDialog("PerOtch", DialogAnswer::Click("Button3", {{"RadioGroup2.ItemIndex", "1"}}));
       vcl::MenuItem* item = MainWindow->MainMenu1->FindItem(
           "Массовая работа/Прием данных из программы \"Тескарон\"/Прием данных из программы \"Тескарон\" СЗВ-6-3");
       ASSERT_NE(item, nullptr);
       item->UserClick();
     }},
    {"budget", 2024, "budg.dbf", 0,
     [](int i) {
       return Row{{"YEAR", 2024.0},        {"MONTH", 4.0}, {"TN", std::string(kTns[i])}, {"KOD_PENS", std::string("123-456-789 64")},
                  {"FAM", std::string(kNames[i])}, {"IMA", std::string("иван")}, {"DATA_N", D(2024, 4, 1)},
                  {"DATA_F", D(2024, 4, 30)}, {"KOD", std::string("1")}, {"SUMMA", 100.0}};
     },
     [](PayrollFixture& f, vcl::HeadlessBackend& h) {
       h.QueueReply(vcl::IDOK);
       EXPECT_EQ(payroll::AcceptBudgetExport(), 1);
     }},
    {"incomeTax", 2024, "fr01.dbf", 146,
     [](int i) {
       return Row{{"INNO", std::string(kInn)}, {"TN", std::string(kTns[i])}, {"FAM", std::string(kNames[i])},
                  {"NAME", std::string("иван")}, {"INN", std::string("500100732259")},
                  {"KOD_DOX1", std::string("2000")}, {"MES1", 4.0}, {"SUM_DOX1", 10.0}};
     },
     [](PayrollFixture& f, vcl::HeadlessBackend& h) {
       PerOtch->RadioGroup2->SetItemIndex(1);
       h.QueueReply(vcl::IDOK);
       EXPECT_EQ(payroll::ImportIncomeTaxData(1), 1);
     }},
};

class ImportCounts : public PayrollFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(ImportCounts, TheWalkCountsTheRowsOfTheExportAgainstAllOfThem) {
  const Case& c = GetParam();
  Card();
  std::vector<Row> rows;
  for (int i = 0; i < 4; ++i) rows.push_back(c.row(i));
  Export(c.file, c.year, rows, c.fieldCount);
  StartYear(c.year);
  const std::size_t before = H().Progress().size();
  c.run(*this, H());
  EXPECT_FALSE(ExportLeft(c.file)) << "the export was not taken";
  for (const auto& box : H().Boxes()) EXPECT_NE(box.caption, "Ошибка") << box.text;
  std::vector<std::int64_t> counted;
  for (std::size_t i = before; i < H().Progress().size(); ++i) {
    const auto& p = H().Progress()[i];
    EXPECT_GT(p.total, 0) << "\"" << p.splash << "\" counts " << p.done << " without a total";
    if (p.total == 4) counted.push_back(p.done);
  }
  ASSERT_FALSE(counted.empty()) << "the walk over the export showed no count of its rows";
  EXPECT_EQ(counted.front(), 1);
  EXPECT_EQ(counted.back(), 4);
  EXPECT_TRUE(std::is_sorted(counted.begin(), counted.end()));
}

INSTANTIATE_TEST_SUITE_P(Eras, ImportCounts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace payrolltest
