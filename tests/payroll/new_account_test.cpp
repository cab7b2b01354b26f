// A new account gets the starting values of a new account whichever command makes it
// (COUNT_STG 0, TYPE_FORM "ИСХД", KAT_PAY "НР", a resident: REZ true, TP_NDFL 1), as the
// card's "Добавить" gives them; what the export brings of the person then replaces them (the
// income-tax export's REZID the status, the pension export's category). A person the
// pension-fund import makes is thus no non-resident, and the 6-НДФЛ appendix states him as
// the resident he is.
#include <gtest/gtest.h>

#include <functional>

#include "app/Spisok_ls.h"
#include "payroll/ExportFields.h"
#include "payroll/Import.h"
#include "payroll/ImportSteps.h"
#include "payroll/payroll_fixture.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"
#include "tax/IncomeTax.h"

namespace payrolltest {
namespace {

class NewAccount;

struct Case {
  const char* name;
  int year;
  const char* tn;  // the person the command makes an account of
  // Writes the export and the year, starts it and runs the command.
  std::function<void(NewAccount&)> run;
  Row expected;  // the new account's fields
};

Row Starting(Row more = {}) {
  Row r{{"REZ", true}, {"TP_NDFL", 1.0}, {"TYPE_FORM", std::string("ИСХД")}, {"KAT_PAY", std::string("НР")}};
  for (auto& [k, v] : more) r[k] = v;
  return r;
}

Row TaxRow(const std::string& tn, Row more) {
  Row r{{"INNO", std::string(kInn)},         {"TN", tn},
        {"PR", 0.0},                          {"FAM", std::string("петров")},
        {"NAME", std::string("петр")},        {"OTCH", std::string("петрович")},
        {"INN", std::string("500100732259")}, {"KOD_DOX1", std::string("2000")},
        {"MES1", 1.0},                        {"SUM_DOX1", 1000.0}};
  for (auto& [k, v] : more) r[k] = v;
  return r;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class NewAccount : public PayrollFixture, public ::testing::WithParamInterface<Case> {
 public:
  // The year with one account known before (ИВАНОВ, TN 1, not a resident in the table).
  void OpenWithOnePerson(int year) {
    Card();
    Accounts(year, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}})});
    StartYear(year);
  }
  void Reply(int answer) { H().QueueReply(answer); }
  // The period window of the older imports: "Заменить" and go.
  void ChooseReplace() {
    H().QueueDialog("PerOtch", vcl::DialogAnswer::Click("Button3", {{"RadioGroup2.ItemIndex", "1"}}));
  }
  // The card's "Добавить" (F7) with the personnel card filled and confirmed.
  void AddInTheCard(const std::string& fam, const std::string& tn) {
    H().QueueDialog("KadrPn", vcl::DialogAnswer::Ok({{"DBEdit1.Text", fam}, {"DBEdit7.Text", tn},
                                                      {"DBEdit15.Text", "123-456-789 64"}}));
    MainWindow->N17Click();
  }
  // The pension-fund acceptance of the banner: OK to the quarter's question and the rebuild.
  void AcceptPension() {
    Reply(vcl::IDOK);
    Reply(vcl::IDOK);
    MainWindow->Button1Click();
  }
};

const Case kCases[] = {
    {"Card2024", 2024, "      9",
     [](NewAccount& f) {
       f.OpenWithOnePerson(2024);
       f.AddInTheCard("петров", "9");
     },
     Starting({{"COUNT_STG", 0.0}})},
    {"PensionFund2022", 2022, "      7",
     [](NewAccount& f) {
       f.Export("pf.dbf", 2022, {PayrollFixture::PfRow(2022, 2, "      7", "петров")});
       f.OpenWithOnePerson(2022);
       f.AcceptPension();
     },
     Starting()},
    // The export's category replaces the starting one.
    {"PensionFund2024Category", 2024, "      7",
     [](NewAccount& f) {
       f.Export("pf.dbf", 2024, {PayrollFixture::PfRow(2024, 1, "      7", "петров", {{"KAT_PAY", std::string("ВЖНР")}})});
       f.OpenWithOnePerson(2024);
       f.AcceptPension();
     },
     Starting({{"KAT_PAY", std::string("ВЖНР")}})},
    {"PensionFund2011", 2011, "      7",
     [](NewAccount& f) {
       f.Export("pf.dbf", 2011, {PayrollFixture::PfRow(2011, 2, "      7", "петров")});
       f.OpenWithOnePerson(2011);
       PerOtch->ListBox1->SetItemIndex(4);
       PerOtch->RadioGroup2->SetItemIndex(1);
       PerOtch->PrchSumCheck->SetChecked(false);
       f.Reply(vcl::IDOK);
       payroll::PointImport(*Spisok_ls->ImpTable, f.Import(), "pf.dbf");
       payroll::ImportPensionFundData2010(6);
     },
     Starting()},
    {"PensionFund2013", 2013, "      7",
     [](NewAccount& f) {
       f.ExportWith("pf.dbf", PayrollFixture::Export2013(2), {PayrollFixture::PfRow(2013, 2, "      7", "петров")});
       f.OpenWithOnePerson(2013);
       PerOtch->ListBox1->SetItemIndex(4);
       PerOtch->RadioGroup2->SetItemIndex(1);
       f.Reply(vcl::IDOK);
       payroll::PointImport(*Spisok_ls->ImpTable, f.Import(), "pf.dbf");
       payroll::ImportPensionFundData2013(6);
     },
     Starting()},
    {"PensionFund2008", 2008, "      7",
     [](NewAccount& f) {
       f.Export("pf.dbf", 2008, {PayrollFixture::PfRow(2008, 0, "      7", "петров")});
       f.OpenWithOnePerson(2008);
       f.ChooseReplace();
       MainWindow->N19Click();
     },
     Starting()},
    {"Szv63In2011", 2011, "      7",
     [](NewAccount& f) {
       f.Export("pf63.dbf", 2011, {PayrollFixture::PfRow(2011, 0, "      7", "петров")});
       f.OpenWithOnePerson(2011);
       f.ChooseReplace();
       payroll::ImportSzv63Data();
     },
     Starting()},
    {"LabourBook2024", 2024, "      7",
     [](NewAccount& f) {
       f.Export("trd.dbf", 2024,
                {{{"INNO", std::string(kInn)}, {"TN", std::string("      7")}, {"FAM", std::string("петров")},
                  {"IMA", std::string("петр")}, {"STR_NOM", std::string("123-456-789 64")},
                  {"DATA", D(2024, 3, 1)}, {"VID", 1.0}, {"DATE_PRIC", D(2024, 3, 1)},
                  {"NOM_PRIC", std::string("15-к")}, {"DOKUM", std::string("ПРИКАЗ")}}});
       f.OpenWithOnePerson(2024);
       MainWindow->N143Click();
     },
     Starting()},
    {"Service2024", 2024, "      9",
     [](NewAccount& f) {
       Row r = PayrollFixture::PfRow(2024, 0, "      9", "петров");
       r.erase("KVRT");
       f.Export("pf_stg.dbf", 2024, {r});
       f.OpenWithOnePerson(2024);
       Spisok_ls->Panel5->SetVisible(true);
       f.Reply(vcl::IDOK);
       f.Reply(vcl::IDOK);
       MainWindow->Button5Click();
     },
     Starting()},
    {"Budget2024", 2024, "      5",
     [](NewAccount& f) {
       f.Export("budg.dbf", 2024,
                {{{"YEAR", 2024.0}, {"MONTH", 3.0}, {"TN", std::string("      5")}, {"DATA_N", D(2024, 3, 1)},
                  {"DATA_F", D(2024, 3, 31)}, {"DOG", 0.0}, {"KOD_PENS", std::string("123-456-789 64")},
                  {"FAM", std::string("петров")}, {"IMA", std::string("петр")}, {"PODRAZD", std::string("     12")},
                  {"STVK", 1.0}, {"N_STG", 1.0}, {"KOD", std::string("1")}, {"SUMMA", 1000.0}}});
       f.OpenWithOnePerson(2024);
       f.Reply(vcl::IDOK);
       payroll::AcceptBudgetExport();
     },
     Starting()},
    // The income-tax export states the status: a resident, and a person it says is none.
    {"IncomeTaxResident", 2021, "      9",
     [](NewAccount& f) {
       f.Export("fr01.dbf", 2021, {TaxRow("      9", {{"REZID", 1.0}})}, 146);  // no periods: COUNT_STG 0
       f.OpenWithOnePerson(2021);
       PerOtch->RadioGroup2->SetItemIndex(1);
       f.Reply(vcl::IDOK);
       payroll::ImportIncomeTaxData(1);
     },
     Starting({{"COUNT_STG", 0.0}})},
    {"IncomeTaxNonResident", 2021, "      9",
     [](NewAccount& f) {
       f.Export("fr01.dbf", 2021, {TaxRow("      9", {{"REZID", 0.0}})}, 146);
       f.OpenWithOnePerson(2021);
       PerOtch->RadioGroup2->SetItemIndex(1);
       f.Reply(vcl::IDOK);
       payroll::ImportIncomeTaxData(1);
     },
     Starting({{"REZ", false}, {"TP_NDFL", 0.0}})},
};

TEST_P(NewAccount, GetsTheStartingValuesThenWhatTheExportBrings) {
  const Case& c = GetParam();
  c.run(*this);
  const Row a = AccountOf(c.year, c.tn);
  ASSERT_FALSE(a.empty()) << ::testing::PrintToString(Texts());
  for (const auto& [field, value] : c.expected) {
    SCOPED_TRACE(field);
    if (const bool* b = std::get_if<bool>(&value))
      EXPECT_EQ(std::get<bool>(a.at(field)), *b);
    else if (const double* d = std::get_if<double>(&value))
      EXPECT_EQ(Num(a.at(field)), *d);
    else
      EXPECT_EQ(Text(a.at(field)), std::get<std::string>(value));
  }
  // The status the tax-office files state: 1, a resident, unless the export says otherwise.
  EXPECT_EQ(tax::TaxpayerStatus(static_cast<int>(Num(a.at("TP_NDFL")))), Num(c.expected.at("TP_NDFL")) == 1 ? 1 : 2);
  // The person known before keeps what the table held.
  EXPECT_FALSE(std::get<bool>(AccountOf(c.year, "      1").at("REZ")));
}

INSTANTIATE_TEST_SUITE_P(Commands, NewAccount, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace payrolltest
