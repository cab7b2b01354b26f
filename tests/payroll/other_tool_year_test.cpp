// A year whose tables another DBF tool saved: Debian's python3-dbf rewrites them in dBase III
// layout and writes every text left-justified (the personnel number "     11" becomes
// "11"). The imports that come after find the persons by their personnel numbers all the
// same: no account is made twice, no insurance number ends up on two accounts; the search,
// the saved selections and the merge of duplicates find them too.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "app/Spisok_ls.h"
#include "payroll/Import.h"
#include "payroll/payroll_fixture.h"
#include "platform/os/files.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormUnLs.h"
#include "reportout/FormIns.h"
#include "reportout/PerOtch.h"
#include "support/tempdir.h"

namespace payrolltest {
namespace {

const std::string kNoSnils =
    "Страховой номер ЛС ТН: 123 в зарплате отсутствует.Необходимо уточнить кадровые данные еще раз и повторить "
    "сброс для этого ЛС или ввести страховой номер вручную!";

bool HavePythonDbf() {
  return testsupport::RunCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null").exitCode == 0;
}

// The program fixture's insurance numbers.
struct Numbers : testsupport::ProgramFixture {
  using ProgramFixture::Snils;
};

// The people of the year: personnel numbers of one to seven characters, a foreigner without
// an insurance number, an account with nothing but zeros.
struct Person {
  const char* tn;
  const char* fam;
  const char* ima;
  std::string snils;
};
const std::vector<Person>& People() {
  static const std::vector<Person> people = {
      {"      1", "ЁЛКИНА-ИВАНОВА", "АННА", Numbers::Snils(1)},
      {"     11", "О'НИЛ", "ПЁТР", Numbers::Snils(11)},
      {"    123", "SMITH", "JOHN", ""},
      {"   1234", "ГУСЕВ", "ОЛЕГ", Numbers::Snils(34)},
      {"1234567", "НУЛЕВОЙ", "ИВАН", Numbers::Snils(67)},
  };
  return people;
}

class OtherToolYear : public PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
  }
  // The year of the people, with a ledger row and a period each, saved by python3-dbf.
  void SavedByPython() {
    Card();
    std::vector<Row> accounts, ledger, periods;
    double ident = 0.01;
    for (const Person& p : People()) {
      accounts.push_back(Account(p.fam, p.tn, ident,
                                 {{"IMA", std::string(p.ima)}, {"STR_NOM", p.snils}, {"KAT_PAY", std::string("НР")}}));
      ledger.push_back({{"IDENT", ident}, {"TP1", std::string("НР")}, {"SUM1", 1000.0}});
      periods.push_back({{"IDENT", ident}, {"POZ", 1.0}, {"DATA_N", D(2024, 1, 1)}, {"DATA_E", D(2024, 3, 31)}});
      ident += 0.01;
    }
    Accounts(2024, accounts);
    Table(2024, "bs2017.dbf", ledger);
    Table(2024, "SPS_STG.DBF", periods);
    const auto r = testsupport::RunCommand("/usr/bin/python3 " + std::string(TX_SOURCE_DIR) +
                                           "/tests/scenarios/dbase3_year.py " + YearFolder(2024).string() +
                                           " --texts-as-written 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // As the tool left it: the numbers left-justified, the header of dBase III.
    dbf::Table t("check");
    t.SetDatabaseName(YearFolder(2024));
    t.SetTableName("sps_ls.dbf");
    t.Open();
    t.First();
    t.Next();
    ASSERT_EQ(t.FieldByName("TN").AsRawString(), "11      ");
    ASSERT_EQ(static_cast<unsigned char>(testsupport::ReadFileBytes(YearFolder(2024) / "sps_ls.dbf")[0]), 0x03u);
  }
  // Every account's personnel number and insurance number, and how many accounts carry each
  // insurance number.
  void ExpectNoDuplicates(std::size_t accounts) {
    const std::vector<Row> rows = Rows(2024, "sps_ls.dbf");
    EXPECT_EQ(rows.size(), accounts);
    std::map<std::string, int> tns, snilses;
    for (const Row& r : rows) {
      ++tns[tx::Trim(Text(r.at("TN")))];
      if (!tx::Trim(Text(r.at("STR_NOM"))).empty()) ++snilses[tx::Trim(Text(r.at("STR_NOM")))];
    }
    for (const auto& [tn, n] : tns) EXPECT_EQ(n, 1) << "ТН " << tn;
    for (const auto& [s, n] : snilses) EXPECT_EQ(n, 1) << s;
  }
};

// The payroll program's exports write the numbers right-aligned, as it always did: the
// quarter's pension export, the labour-book events, the income tax and the budget-sphere pay
// find every person of the re-saved year; only the one new person gets an account.
TEST_F(OtherToolYear, TheImportsFindEveryPersonOfTheYear) {
  SavedByPython();
  std::vector<Row> pf;
  for (const Person& p : People())
    pf.push_back(PfRow(2024, 2, p.tn, p.fam,
                       {{"IMA", std::string(p.ima)}, {"OTCH", std::string()}, {"STR_NOM", p.snils},
                        {"TP5", std::string("НР")}, {"SUM5", 40000.0}, {"NS5", 40000.0}, {"DATA_POST", D(2020, 1, 1)}}));
  pf.push_back(PfRow(2024, 2, "     99", "НОВИКОВА", {{"IMA", std::string("ЕВА")}, {"STR_NOM", Snils(99)}}));
  Export("pf.dbf", 2024, pf);
  StartYear(2024);
  H().QueueReply(vcl::IDOK);  // "Принять данные ..."
  H().QueueReply(vcl::IDOK);  // the periods rebuilt
  ASSERT_TRUE(payroll::AcceptPensionFundExport());
  // The questions of the command, and the notice that the foreigner has no insurance number.
  for (const std::string& t : Texts())
    EXPECT_TRUE(t.find("Принять данные") == 0 || t.find("Все записи стажа") == 0 || t == kNoSnils) << t;
  ExpectNoDuplicates(People().size() + 1);
  // The quarter's sums went to the persons' own ledger rows, one row each.
  double ident = 0.01;
  for (std::size_t i = 0; i < People().size(); ++i, ident += 0.01) {
    EXPECT_EQ(CountOf(2024, "bs2017.dbf", ident), 1) << People()[i].tn;
    EXPECT_DOUBLE_EQ(Num(RowOf(2024, "bs2017.dbf", ident).at("NS5")), 40000.0) << People()[i].tn;
  }

  // The labour-book events, the budget-sphere pay and the income tax of the same people.
  H().ClearBoxes();
  std::vector<Row> events, pay, tax;
  for (const Person& p : People()) {
    events.push_back({{"INNO", std::string(kInn)}, {"TN", std::string(p.tn)}, {"FAM", std::string(p.fam)},
                      {"IMA", std::string(p.ima)}, {"STR_NOM", p.snils}, {"DATA", D(2024, 4, 1)}, {"VID", 1.0}});
    pay.push_back({{"YEAR", 2024.0}, {"MONTH", 4.0}, {"TN", std::string(p.tn)}, {"KOD_PENS", p.snils},
                   {"FAM", std::string(p.fam)}, {"IMA", std::string(p.ima)}, {"DATA_N", D(2024, 4, 1)},
                   {"DATA_F", D(2024, 4, 30)}, {"KOD", std::string("1")}, {"SUMMA", 100.0}});
    tax.push_back({{"INNO", std::string(kInn)}, {"TN", std::string(p.tn)}, {"FAM", std::string(p.fam)},
                   {"NAME", std::string(p.ima)}, {"INN", std::string("500100732259")}, {"KOD_DOX1", std::string("2000")},
                   {"MES1", 4.0}, {"SUM_DOX1", 10.0}});
  }
  Export("trd.dbf", 2024, events);
  MainWindow->N143Click();
  Export("budg.dbf", 2024, pay);
  H().QueueReply(vcl::IDOK);
  ASSERT_EQ(payroll::AcceptBudgetExport(), 1);
  Export("fr01.dbf", 2024, tax, 146);
  H().QueueReply(vcl::IDOK);
  ASSERT_EQ(payroll::ImportIncomeTaxData(1), 1);
  for (const std::string& t : Texts())
    EXPECT_TRUE(t.find("Принять данные") == 0 || t.find("Вы хотите принять") == 0 || t == kNoSnils) << t;
  EXPECT_FALSE(ExportLeft("trd.dbf") || ExportLeft("budg.dbf") || ExportLeft("fr01.dbf"));
  ExpectNoDuplicates(People().size() + 1);
}

// Finding an account by its number, a selection saved before the tool re-saved the year,
// and the duplicates of an insurance number written in another notation.
TEST_F(OtherToolYear, SearchSelectionsAndMergesFindThePersons) {
  SavedByPython();
  StartYear(2024);
  // "Найти по ТН" 11: the number is stored "11".
  ASSERT_TRUE(MainWindow->LocateAccount(4, "     11"));
  EXPECT_EQ(tx::Trim(Spisok_ls->AdsSpsLs->FieldByName("FAM").AsString()), "О'НИЛ");

  // A list saved as the program writes the numbers.
  const fs::path list = Dir() / "list.amb";
  os::WriteFile(list, "      1\r\n   1234\r\n");
  ASSERT_EQ(LoadSelection(FormIns, list), 1);
  std::set<std::string> selected;
  for (const Row& r : Rows(2024, "sps_ls.dbf"))
    if (const bool* on = std::get_if<bool>(&r.at("PRIZ")); on && *on) selected.insert(tx::Trim(Text(r.at("TN"))));
  EXPECT_EQ(selected, (std::set<std::string>{"1", "1234"}));

  // A second account of О'НИЛ with the number typed as eleven digits is listed as his
  // duplicate.
  dbf::Table& acc = *Spisok_ls->AdsSpsLs;
  std::string digits;
  for (char c : Snils(11))
    if (c >= '0' && c <= '9') digits += c;
  acc.Append();
  acc.FieldByName("IDENT").SetAsFloat(0.09);
  acc.FieldByName("TN").SetAsString("     12");
  acc.FieldByName("FAM").SetAsString("О'НИЛ");
  acc.FieldByName("STR_NOM").SetAsString(digits);
  acc.Post();
  ASSERT_TRUE(MainWindow->LocateAccount(4, "     11"));
  H().QueueDialog("FormUnLs", vcl::DialogAnswer::Cancel());
  FormUnLs->MergeDuplicateAccounts(0);
  std::set<long> listed;
  for (double i : FormUnLs->ListedIdents) listed.insert(std::lround(i * 100));
  EXPECT_EQ(listed, (std::set<long>{2, 9}));
}

}  // namespace
}  // namespace payrolltest
