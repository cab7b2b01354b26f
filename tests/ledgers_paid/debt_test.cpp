// The debt carried between reporting years in the program: the export of the old year, the
// import into the next one, the refusals, and the clearing of every account's debt.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "ledgers/CarriedDebt.h"
#include "platform/dbf/sharing.h"
#include "platform/report/preview.h"
#include "platform/text/format.h"
#include "platform/vcl/menus.h"
#include "support/header_faults.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::Row;

class CarriedDebt : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    fs::create_directories(Dir() / "report");
    for (const char* f : {"vpl_dl.frf", "vpl_dl1.frf", "vpl_dl2.frf"})
      fs::copy_file(fs::path(TX_SOURCE_DIR) / "install/report" / f, Dir() / "report" / f,
                    fs::copy_options::overwrite_existing);
  }
  fs::path DebtFile() const { return Dir() / "export" / "vpl_dl.dbf"; }
  void Menu(const char* item) { Spisok_ls->Find<vcl::MenuItem>(item)->UserClick(); }

  static Row Months(int from, int to, Row stems, Row more = {}) {
    Row r = std::move(more);
    for (int m = from; m <= to; ++m)
      for (const auto& [stem, v] : stems) r[stem + std::to_string(m)] = v;
    return r;
  }
  static Row Join(Row a, const Row& b) {
    for (const auto& [k, v] : b) a[k] = v;
    return a;
  }
  void Pay(int year) {
    WriteTable(YearFolder(year), "PAY.dbf",
               {{{"KOD", "ОБЩ"}, {"PR", "2"}, {"PROC1", 20.0}, {"PRC1", 10.0}},
                {{"KOD", "ДРУ"}, {"PR", "2"}, {"PROC1", 20.0}, {"PRC1", 10.0}}});
  }
  std::vector<Row> Rows(const fs::path& path) {
    dbf::Table t("check");
    t.SetDatabaseName(path.parent_path());
    t.SetTableName(path.filename().string());
    t.Open();
    std::vector<Row> rows;
    for (t.First(); !t.Eof(); t.Next()) {
      Row r;
      for (int i = 0; i < t.DataFieldCount(); ++i) r[t.FieldDefAt(i).name] = t.FieldAt(i).AsValue();
      rows.push_back(r);
    }
    return rows;
  }
  static std::string S(const Row& r, const char* f) {
    auto* v = std::get_if<std::string>(&r.at(f));
    return v ? *v : "";
  }
  static double N(const Row& r, const char* f) {
    auto* v = std::get_if<double>(&r.at(f));
    return v ? *v : 0;
  }
  // The row of a personnel number (first one).
  static const Row* ByTn(const std::vector<Row>& rows, const std::string& tn) {
    for (const Row& r : rows)
      if (S(r, "TN") == tn) return &r;
    return nullptr;
  }
  tx::Date born = *tx::Date::FromYmd(1980, 3, 4);
};

TEST_F(CarriedDebt, ExportOf2011WritesWhatIsStillOwed) {
  Pay(2011);
  // А owes 300.00 insurance of the year plus 50.00 carried in; Б overpaid the insurance
  // and owes 120.00 funded; В paid everything; Г is not selected; Д has no ledger row.
  WriteTable(YearFolder(2011), "sps_ls.dbf",
             {Account("Антонов", "      1", 0.01, {{"PRIZ", true}, {"PR_SUM2", 50.0}, {"IMA", "Антон"},
                                                   {"DAT_BORN", born}, {"SEX", true}, {"IND_REG", 123456.0},
                                                   {"ADR_REG", "643,77,,Москва"}, {"STR_NOM", "112-233-445 95"},
                                                   {"DATE_UVOL", *tx::Date::FromYmd(2011, 9, 30)}}),
              Account("Борисов", "      2", 0.02, {{"PRIZ", true}, {"DAT_BORN", born}}),
              Account("Власов", "      3", 0.03, {{"PRIZ", true}, {"DAT_BORN", born}}),
              Account("Гусев", "      4", 0.04, {{"DAT_BORN", born}}),
              Account("Дёмин", "      5", 0.05, {{"PRIZ", true}, {"DAT_BORN", born}})});
  // 1000 a month at 20 % / 10 %: 200 / 100.
  Row base = Months(1, 6, {{"SUM", 1000.0}});
  WriteTable(YearFolder(2011), "pn_sum.dbf",
             {Join(Join(Months(1, 3, {{"TP", "ОБЩ"}}, {{"IDENT", 0.01}}), Months(4, 6, {{"TP", "ДРУ"}})),
                   Join(base, Months(1, 6, {{"NLS", 150.0}, {"NLN", 100.0}}))),
              Join(Months(1, 6, {{"TP", "ОБЩ"}, {"NLS", 250.0}, {"NLN", 80.0}}, {{"IDENT", 0.02}}), base),
              Join(Months(1, 6, {{"TP", "ОБЩ"}, {"NLS", 200.0}, {"NLN", 100.0}}, {{"IDENT", 0.03}}), base),
              Join(Months(1, 6, {{"TP", "ОБЩ"}}, {{"IDENT", 0.04}}), base)});
  // An earlier export left a file: it is replaced, not added to.
  WriteTable(Dir() / "export", "vpl_dl.dbf", {{{"TN", "     99"}, {"YEAR", 2010.0}}});
  StartYear(2011);
  Menu("N89");
  auto rows = Rows(DebtFile());
  ASSERT_EQ(rows.size(), 2u);
  const Row& a = *ByTn(rows, "      1");
  EXPECT_EQ(S(a, "FAM"), "Антонов");
  EXPECT_EQ(S(a, "IMA"), "Антон");
  EXPECT_DOUBLE_EQ(N(a, "STR"), 350);
  EXPECT_DOUBLE_EQ(N(a, "NAK"), 0);
  EXPECT_EQ(S(a, "TYPE_PAY"), "ДРУ");  // the last month's category
  EXPECT_DOUBLE_EQ(N(a, "YEAR"), 2011);
  EXPECT_DOUBLE_EQ(N(a, "IND_REG"), 123456);
  EXPECT_EQ(S(a, "ADR_REG"), "643,77,,Москва");
  EXPECT_EQ(S(a, "STR_NOM"), "112-233-445 95");
  EXPECT_EQ(std::get<tx::Date>(a.at("DAT_BORN")), born);
  EXPECT_EQ(std::get<tx::Date>(a.at("DATE_UVOL")), *tx::Date::FromYmd(2011, 9, 30));
  EXPECT_TRUE(std::get<bool>(a.at("SEX")));
  const Row& b = *ByTn(rows, "      2");
  EXPECT_DOUBLE_EQ(N(b, "STR"), 0);  // overpaid: 0, not negative
  EXPECT_DOUBLE_EQ(N(b, "NAK"), 120);
  ASSERT_EQ(report::PreviewLog().size(), 1u);
  EXPECT_EQ(report::PreviewLog()[0].templateName, "vpl_dl.frf");
  EXPECT_TRUE(Spisok_ls->frReport1.Warnings().empty()) << Spisok_ls->frReport1.Warnings()[0];
  EXPECT_FALSE(Spisok_ls->ImpTable->Active());
}

TEST_F(CarriedDebt, ExportOf2013KeepsTheContractsApart) {
  Pay(2013);
  WriteTable(YearFolder(2013), "sps_ls.dbf", {Account("Антонов", "      1", 0.01, {{"PRIZ", true}, {"DAT_BORN", born}})});
  // Employment 1000 and civil-law 500 a month at ОБЩ; employment fully paid, civil-law
  // paid 50.00 of 100.00 insurance a month; 10.00 of civil-law funded debt carried in.
  WriteTable(YearFolder(2013), "bs2013.dbf",
             {Months(1, 3, {{"TP", "ОБЩ"}, {"SUM", 1000.0}, {"SUMP", 500.0}, {"NLS", 200.0}, {"NLN", 100.0},
                            {"NLSP", 50.0}, {"NLNP", 50.0}},
                     {{"IDENT", 0.01}, {"DOLG_ND", 10.0}})});
  StartYear(2013);
  Menu("N89");
  auto rows = Rows(DebtFile());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_DOUBLE_EQ(N(rows[0], "STR"), 0);
  EXPECT_DOUBLE_EQ(N(rows[0], "NAK"), 0);
  EXPECT_DOUBLE_EQ(N(rows[0], "STRD"), 150);
  EXPECT_DOUBLE_EQ(N(rows[0], "NAKD"), 10);
  EXPECT_EQ(report::PreviewLog().back().templateName, "vpl_dl2.frf");
}

TEST_F(CarriedDebt, WithoutTheTemplateTheExportStillStartsAFreshFile) {
  Pay(2012);
  WriteTable(YearFolder(2012), "sps_ls.dbf", {Account("Антонов", "      1", 0.01, {{"PRIZ", true}, {"PR_SUM3", 8.0}})});
  WriteTable(YearFolder(2012), "pn_sum.dbf", {{{"IDENT", 0.01}}});
  WriteTable(Dir() / "export", "vpl_dl.dbf", {{{"TN", "     99"}, {"YEAR", 2011.0}}});
  fs::remove(Dir() / "vpl_dl.dbf");
  StartYear(2012);
  Menu("N89");
  auto rows = Rows(DebtFile());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(S(rows[0], "TN"), "      1");
  EXPECT_DOUBLE_EQ(N(rows[0], "NAK"), 8);
  EXPECT_EQ(S(rows[0], "TYPE_PAY"), "");  // no month with a category
}

// The first export of a year that fails on the way (a full disk) leaves no file: an empty or
// half-filled one would be taken by the next year's import as the debts there are. Once the
// disk takes the writes, the file is whole.
TEST_F(CarriedDebt, AFirstExportThatFailsLeavesNoFile) {
  Pay(2011);
  WriteTable(YearFolder(2011), "sps_ls.dbf",
             {Account("Антонов", "      1", 0.01, {{"PRIZ", true}, {"PR_SUM2", 50.0}, {"DAT_BORN", born}}),
              Account("Лёвина-О'Нил", "      2", 0.02, {{"PRIZ", true}, {"PR_SUM2", 70.0}, {"DAT_BORN", born}})});
  WriteTable(YearFolder(2011), "pn_sum.dbf", {{{"IDENT", 0.01}}, {{"IDENT", 0.02}}});
  StartYear(2011);
  int failed = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    ASSERT_LT(n, 100);
    H().ClearBoxes();
    dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + n);
    Menu("N89");
    dbf::testing::FailAtWrite(0);
    int errors = 0;
    for (const auto& b : H().Boxes()) errors += b.IsError();
    if (errors == 0) {
      EXPECT_EQ(Rows(DebtFile()).size(), 2u);
      break;
    }
    ++failed;
    EXPECT_FALSE(fs::exists(DebtFile())) << "an export that failed left its file";
  }
  EXPECT_GT(failed, 2);
}

// An export killed at any write leaves the debts whole or no file: a part of them under the
// file's name was taken by the next year's import as all of them.
TEST_F(CarriedDebt, AnExportKilledAtAnyWriteLeavesAWholeFileOrNone) {
  Pay(2011);
  std::vector<Row> accounts;
  std::vector<Row> sums;
  for (int i = 1; i <= 12; ++i) {
    const double ident = i / 100.0;
    accounts.push_back(Account("Лёвина-" + std::to_string(i), tx::Format("%7i", i), ident,
                               {{"PRIZ", true}, {"PR_SUM2", 10.0 * i}, {"DAT_BORN", born}}));
    sums.push_back({{"IDENT", ident}});
  }
  WriteTable(YearFolder(2011), "sps_ls.dbf", accounts);
  WriteTable(YearFolder(2011), "pn_sum.dbf", sums);
  int kills = 0;
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 200);
    fs::remove_all(Dir() / "export");
    const pid_t pid = fork();
    if (pid == 0) {
      dbf::testing::AfterFork();
      StartYear(2011);
      dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + n);
      Menu("N89");
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (fs::exists(DebtFile())) {
      EXPECT_EQ(Rows(DebtFile()).size(), 12u) << "killed at write " << n;
    } else {
      EXPECT_FALSE(finished) << "a finished export left no file";
    }
    if (finished) break;
    ++kills;
  }
  EXPECT_GT(kills, 10);
}

class DebtImport : public CarriedDebt {
 protected:
  // The file of 2011: Антонов (known), a new person, and a third person twice.
  void WriteFile(int year = 2011) {
    WriteTable(Dir() / "export", "vpl_dl.dbf",
               {{{"TN", "      1"}, {"FAM", "Антонов"}, {"STR", 350.0}, {"NAK", 5.0}, {"YEAR", year + 0.0}},
                {{"TN", "     77"}, {"FAM", "Новиков"}, {"IMA", "Ной"}, {"TYPE_PAY", "ДРУ"}, {"SEX", true},
                 {"DAT_BORN", born}, {"IND_PRG", 654321.0}, {"STR", 10.0}, {"YEAR", year + 0.0}},
                {{"TN", "     88"}, {"FAM", "Дважды"}, {"STR", 1.0}, {"NAK", 2.0}, {"YEAR", year + 0.0}},
                {{"TN", "     88"}, {"FAM", "Дважды"}, {"STR", 10.0}, {"NAK", 20.0}, {"YEAR", year + 0.0}}});
  }
  void OpenYear2012() {
    WriteTable(YearFolder(2012), "sps_ls.dbf",
               {Account("Антонов", "      1", 0.01, {{"PR_SUM2", 7.0}, {"PR_SUM3", 7.0}, {"KAT_PAY", "ОБЩ"}}),
                Account("Петров", "      2", 0.02, {{"PR_SUM2", 40.0}}),
                Account("Сидоров", "      3", 0.07, {{"PRIZ", true}})});
    StartYear(2012);
  }
};

TEST_F(DebtImport, DebtsBecomeTheCarriedDebtOfTheAccounts) {
  WriteFile();
  OpenYear2012();
  const std::size_t before = H().Progress().size();
  Menu("N90");
  // The walk counts the rows of the file against all of them.
  std::vector<std::string> counts;
  for (std::size_t i = before; i < H().Progress().size(); ++i) {
    const auto& p = H().Progress()[i];
    EXPECT_GT(p.total, 0) << p.splash << " counts " << p.done << " without a total";
    if (p.total == 4) counts.push_back(std::to_string(p.done) + "/4");
  }
  ASSERT_FALSE(counts.empty()) << "the import showed no count";
  EXPECT_EQ(counts.front(), "1/4");
  EXPECT_EQ(counts.back(), "4/4");
  auto accounts = Rows(YearFolder(2012) / "sps_ls.dbf");
  ASSERT_EQ(accounts.size(), 5u);
  const Row& a = *ByTn(accounts, "      1");
  EXPECT_DOUBLE_EQ(N(a, "PR_SUM2"), 350);  // replaced, not added
  EXPECT_DOUBLE_EQ(N(a, "PR_SUM3"), 5);
  EXPECT_DOUBLE_EQ(N(*ByTn(accounts, "      2"), "PR_SUM2"), 40);  // not in the file: kept
  const Row& n = *ByTn(accounts, "     77");
  EXPECT_DOUBLE_EQ(N(n, "IDENT"), 0.08);  // after the largest Ident of the year
  EXPECT_EQ(S(n, "IMA"), "Ной");
  EXPECT_EQ(S(n, "KAT_PAY"), "ДРУ");
  EXPECT_DOUBLE_EQ(N(n, "IND_PRG"), 654321);
  EXPECT_EQ(std::get<tx::Date>(n.at("DAT_BORN")), born);
  EXPECT_DOUBLE_EQ(N(n, "PR_SUM2"), 10);
  // Two rows of one personnel number: one account; the second row's debts replace the
  // first's, as they replace what any account carried, and the user is told.
  const Row& d = *ByTn(accounts, "     88");
  EXPECT_DOUBLE_EQ(N(d, "IDENT"), 0.09);
  EXPECT_DOUBLE_EQ(N(d, "PR_SUM2"), 10);
  EXPECT_DOUBLE_EQ(N(d, "PR_SUM3"), 20);
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
  EXPECT_EQ(H().Boxes()[0].text, "В файле задолженности несколько строк с одним ТН, принята последняя: 88");

  // Ledger rows for the accounts that had none, with the account's category every month.
  auto ledger = Rows(YearFolder(2012) / "pn_sum.dbf");
  ASSERT_EQ(ledger.size(), 3u);
  for (const Row& r : ledger) {
    if (N(r, "IDENT") == 0.08) {
      EXPECT_EQ(S(r, "TP12"), "ДРУ");
    }
    if (N(r, "IDENT") == 0.01) {
      EXPECT_EQ(S(r, "TP1"), "ОБЩ");
    }
  }
  EXPECT_EQ(report::PreviewLog().back().templateName, "vpl_dl1.frf");
  EXPECT_TRUE(Spisok_ls->frReport1.Warnings().empty()) << Spisok_ls->frReport1.Warnings()[0];
  EXPECT_FALSE(fs::exists(DebtFile()));
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), tx::Format("%   i / %i", 5, Spisok_ls->SelectedCount));

  // The file is gone: a second import has nothing to read.
  H().ClearBoxes();
  Menu("N90");
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
  EXPECT_EQ(H().Boxes()[0].text,
            "Отсутствует файл импорта!Для его создания зайдите в предыдущий период,сброьсте информацию о "
            "задолженности Массовая работа->Экспорт задолженности !");
}

// An account the import makes starts as every new account does (a resident, "ИСХД", no
// service periods); the file's category replaces "НР".
TEST_F(DebtImport, ANewAccountGetsTheStartingValues) {
  WriteFile();
  OpenYear2012();
  Menu("N90");
  const auto accounts = Rows(YearFolder(2012) / "sps_ls.dbf");
  const Row& n = *ByTn(accounts, "     77");
  EXPECT_TRUE(std::get<bool>(n.at("REZ")));
  EXPECT_DOUBLE_EQ(N(n, "TP_NDFL"), 1);
  EXPECT_DOUBLE_EQ(N(n, "COUNT_STG"), 0);
  EXPECT_EQ(S(n, "TYPE_FORM"), "ИСХД");
  EXPECT_EQ(S(n, "KAT_PAY"), "ДРУ");
  // The accounts known before keep what they held.
  EXPECT_FALSE(std::get<bool>(ByTn(accounts, "      2")->at("REZ")));
}

TEST_F(DebtImport, TheFileMarksTheAccountsItCreated) {
  WriteFile();
  OpenYear2012();
  // The print shows the file as taken; the marks are read while it is still there.
  std::vector<double> marks;
  report::SetPreviewHandler([&marks](const report::PreparedReport&) {
    dbf::Table& f = *Spisok_ls->ImpTable;
    for (f.First(); !f.Eof(); f.Next()) marks.push_back(f.FieldByName("PR").AsFloat());
  });
  Menu("N90");
  report::SetPreviewHandler(nullptr);
  EXPECT_EQ(marks, (std::vector<double>{0, 1, 1, 0}));
}

TEST_F(DebtImport, AFileOfAnotherYearIsRefusedAndKept) {
  for (int fileYear : {2010, 2012}) {
    WriteFile(fileYear);
    if (fileYear == 2010) OpenYear2012();
    H().ClearBoxes();
    Menu("N90");
    ASSERT_EQ(H().Boxes().size(), 1u) << fileYear;
    EXPECT_EQ(H().Boxes()[0].text, "Файл импорта не соответствет отчетному периоду!");
    EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
    EXPECT_TRUE(fs::exists(DebtFile()));
  }
  EXPECT_EQ(Rows(YearFolder(2012) / "sps_ls.dbf").size(), 3u);
  EXPECT_FALSE(ledgers::DebtFileFitsYear(2009, 2010));  // nothing before 2010 is taken
  EXPECT_FALSE(ledgers::DebtFileFitsYear(0, 2012));     // an empty file
}

// The file is taken whole or not at all: a damaged header, or a person past its count (a
// file another tool stopped writing), is refused before anything is written, and the file
// is kept as it was.
TEST_F(DebtImport, AFileThatIsNoWholeTableIsRefusedAndKept) {
  WriteFile();
  const std::string good = testsupport::ReadFileBytes(DebtFile());
  OpenYear2012();
  auto faults = testsupport::FaultsOfAFileTakenWhole("person");
  for (const auto& fault : faults) {
    if (!fault.applies(good)) continue;
    SCOPED_TRACE(fault.what);
    std::string bytes = good;
    fault.make(bytes);
    testsupport::WriteFileBytes(DebtFile(), bytes);
    H().ClearBoxes();
    Menu("N90");
    ASSERT_EQ(H().Boxes().size(), 1u) << H().Boxes().back().text;
    const std::string text = H().Boxes()[0].text;
    EXPECT_EQ(text.rfind("Файл импорта " + DebtFile().string() + " поврежден: ", 0), 0u) << text;
    EXPECT_NE(text.find("Экспорт задолженности"), std::string::npos) << text;
    EXPECT_EQ(text.find("Восстановите"), std::string::npos) << text;
    EXPECT_TRUE(testsupport::ReadFileBytes(DebtFile()) == bytes);
    EXPECT_EQ(Rows(YearFolder(2012) / "sps_ls.dbf").size(), 3u);
  }
}

TEST_F(DebtImport, AccountsHiddenByTheGridsFilterAreFoundNotMadeAgain) {
  WriteFile();
  OpenYear2012();
  // The grid shows only the selected account (Сидоров, Ident 0.07).
  Spisok_ls->AdsSpsLs->SetFilter("Priz==true");
  Spisok_ls->AdsSpsLs->SetFiltered(true);
  Menu("N90");
  EXPECT_TRUE(Spisok_ls->AdsSpsLs->Filtered());
  auto accounts = Rows(YearFolder(2012) / "sps_ls.dbf");
  EXPECT_EQ(accounts.size(), 5u);
  EXPECT_DOUBLE_EQ(N(*ByTn(accounts, "      1"), "PR_SUM2"), 350);
  EXPECT_DOUBLE_EQ(N(*ByTn(accounts, "     77"), "IDENT"), 0.08);
}

// A year that python3-dbf re-saved holds its personnel numbers left-justified ("1"); the
// file's "      1" is the same person, whose account takes the debts.
TEST_F(DebtImport, AYearAnotherDbfToolSavedFindsItsAccounts) {
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null").exitCode != 0)
    GTEST_SKIP() << "python3-dbf is not installed";
  WriteFile();
  WriteTable(YearFolder(2012), "sps_ls.dbf",
             {Account("Антонов", "      1", 0.01, {{"PR_SUM2", 7.0}}), Account("Петров", "      2", 0.02)});
  const auto r = testsupport::RunCommand("/usr/bin/python3 " + std::string(TX_SOURCE_DIR) +
                                         "/tests/scenarios/dbase3_year.py " + YearFolder(2012).string() +
                                         " --texts-as-written 2>&1");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_NE(ByTn(Rows(YearFolder(2012) / "sps_ls.dbf"), "1"), nullptr);
  StartYear(2012);
  Menu("N90");
  auto accounts = Rows(YearFolder(2012) / "sps_ls.dbf");
  ASSERT_EQ(accounts.size(), 4u);  // Антонов, Петров and the two new persons
  EXPECT_DOUBLE_EQ(N(*ByTn(accounts, "1"), "PR_SUM2"), 350);
  EXPECT_EQ(ByTn(accounts, "      1"), nullptr);
}

TEST_F(DebtImport, In2013TheLedgerRowTakesTheDebts) {
  // A file written without the civil-law fields leaves those debts as they were.
  std::vector<dbf::FieldDef> fields;
  for (const auto& f : core::LayoutOf("vpl_dl.dbf").fields)
    if (f.name != "STRD" && f.name != "NAKD") fields.push_back(f);
  fs::create_directories(Dir() / "export");
  dbf::Table::CreateFile(DebtFile(), fields);
  {
    dbf::Table t("file");
    t.SetDatabaseName(Dir() / "export");
    t.SetTableName("vpl_dl.dbf");
    t.Open();
    AppendRows(t, {{{"TN", "      1"}, {"STR", 30.0}, {"NAK", 3.0}, {"YEAR", 2012.0}}});
  }
  WriteTable(YearFolder(2013), "sps_ls.dbf", {Account("Антонов", "      1", 0.01, {{"PR_SUM2", 9.0}})});
  WriteTable(YearFolder(2013), "bs2013.dbf", {{{"IDENT", 0.01}, {"DOLG_S", 1.0}, {"DOLG_SD", 2.0}}});
  StartYear(2013);
  Menu("N90");
  auto ledger = Rows(YearFolder(2013) / "bs2013.dbf");
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_DOUBLE_EQ(N(ledger[0], "DOLG_S"), 30);
  EXPECT_DOUBLE_EQ(N(ledger[0], "DOLG_N"), 3);
  EXPECT_DOUBLE_EQ(N(ledger[0], "DOLG_SD"), 2);
  EXPECT_DOUBLE_EQ(N(Rows(YearFolder(2013) / "sps_ls.dbf")[0], "PR_SUM2"), 9);
}

// In 2013 too a later row of the same personnel number replaces the debts of the earlier
// one on the account's ledger row, all four of them, and the number is named once.
TEST_F(DebtImport, In2013ARepeatedPersonnelNumberTakesTheLastRow) {
  WriteTable(Dir() / "export", "vpl_dl.dbf",
             {{{"TN", "      1"}, {"STR", 30.0}, {"NAK", 3.0}, {"STRD", 7.0}, {"NAKD", 1.5}, {"YEAR", 2012.0}},
              {{"TN", "      1"}, {"STR", 5.0}, {"NAK", 0.0}, {"STRD", 0.0}, {"NAKD", 2.0}, {"YEAR", 2012.0}},
              {{"TN", "      1"}, {"STR", 6.0}, {"NAK", 0.0}, {"STRD", 0.0}, {"NAKD", 2.5}, {"YEAR", 2012.0}}});
  WriteTable(YearFolder(2013), "sps_ls.dbf", {Account("Ёжиков", "      1", 0.01)});
  WriteTable(YearFolder(2013), "bs2013.dbf", {{{"IDENT", 0.01}, {"DOLG_S", 1.0}, {"DOLG_ND", 9.0}}});
  StartYear(2013);
  Menu("N90");
  auto ledger = Rows(YearFolder(2013) / "bs2013.dbf");
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_DOUBLE_EQ(N(ledger[0], "DOLG_S"), 6);
  EXPECT_DOUBLE_EQ(N(ledger[0], "DOLG_N"), 0);
  EXPECT_DOUBLE_EQ(N(ledger[0], "DOLG_SD"), 0);
  EXPECT_DOUBLE_EQ(N(ledger[0], "DOLG_ND"), 2.5);
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "В файле задолженности несколько строк с одним ТН, принята последняя: 1");
  EXPECT_EQ(Rows(YearFolder(2013) / "sps_ls.dbf").size(), 1u);
}

TEST_F(CarriedDebt, ClearingReachesEveryAccountOfTheYear) {
  WriteTable(YearFolder(2013), "sps_ls.dbf",
             {Account("А", "      1", 0.01, {{"PRIZ", true}, {"PR_SUM2", 5.0}, {"PR_SUM3", 6.0}}),
              Account("Б", "      2", 0.02, {{"PR_SUM2", 7.0}})});
  WriteTable(YearFolder(2013), "bs2013.dbf",
             {{{"IDENT", 0.02}, {"DOLG_S", 1.0}, {"DOLG_N", 2.0}, {"DOLG_SD", 3.0}, {"DOLG_ND", 4.0}, {"SUM1", 9.0}}});
  StartYear(2013);
  Menu("N91");
  EXPECT_TRUE(H().Boxes().empty());
  for (const Row& r : Rows(YearFolder(2013) / "sps_ls.dbf")) {
    EXPECT_DOUBLE_EQ(N(r, "PR_SUM2"), 0);
    EXPECT_DOUBLE_EQ(N(r, "PR_SUM3"), 0);
  }
  auto ledger = Rows(YearFolder(2013) / "bs2013.dbf");
  ASSERT_EQ(ledger.size(), 1u);  // no row is made for А
  for (const char* f : {"DOLG_S", "DOLG_N", "DOLG_SD", "DOLG_ND"}) EXPECT_DOUBLE_EQ(N(ledger[0], f), 0) << f;
  EXPECT_DOUBLE_EQ(N(ledger[0], "SUM1"), 9);
}

}  // namespace
