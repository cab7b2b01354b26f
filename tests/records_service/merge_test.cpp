// Merging duplicate accounts: the pension ledgers of a quarter, the income-tax data of
// the year and the budget-sphere records of a month gathered into the chosen account.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <ostream>
#include <set>
#include <tuple>

#include "ledgers/Pens2017.h"
#include "platform/dbf/sharing.h"
#include "platform/os/binary.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "records/FormUnLs.h"
#include "tax/IncomeTax.h"
#include "service_fixture.h"

namespace {

using namespace servicetest;
using vcl::DialogAnswer;

const std::string kSnils = "123-456-789 64";

class Merge : public ServiceFixture {
 protected:
  Row Person(const std::string& fam, const std::string& tn, double ident, Row more = {}) {
    Row r = Account(fam, tn, ident, {{"STR_NOM", kSnils}});
    for (auto& [k, v] : more) r[k] = v;
    return r;
  }
  bool HasAccount(double ident) {
    for (auto& r : ReadRows(2024, "sps_ls.dbf", {"IDENT"}))
      if (Num(r["IDENT"]) == ident) return true;
    return false;
  }
  // Values of the columns of an account's row of a year-folder table; empty when no row.
  std::map<std::string, double> RowOf(const std::string& file, double ident, std::vector<std::string> cols) {
    cols.push_back("IDENT");
    for (auto& r : ReadRows(2024, file, cols))
      if (Num(r["IDENT"]) == ident) {
        std::map<std::string, double> out;
        for (auto& c : cols) out[c] = Num(r[c]);
        out.erase("IDENT");
        return out;
      }
    return {};
  }
  void WriteSide(const std::string& name, std::array<double, 5> v) {
    os::BinaryWriter w;
    for (double d : v) w.Double(d);
    os::WriteFile(YearFolder(2024) / name, w.Data());
  }
  std::array<double, 5> ReadSide(const std::string& name) {
    std::array<double, 5> v{};
    os::BinaryReader r(os::ReadFile(YearFolder(2024) / name));
    for (double& d : v) d = r.Double();
    return v;
  }
};

class PensionMerge : public Merge {
 protected:
  // The duplicates 0.01 and 0.03 hold sums of the second quarter and, in bs2017.dbf, those
  // of `first` and `third`; `more` are further ledger tables.
  void SetUpAccounts(Row first = {{"NS1", 7.0}}, Row third = {{"NS7", 9.0}},
                     const std::map<std::string, std::vector<Row>>& more = {}) {
    WriteTable(YearFolder(2024), "sps_ls.dbf",
               {Person("ПЕРВЫЙ", "      1", 0.01), Person("БАЗОВЫЙ", "      2", 0.02), Person("ТРЕТИЙ", "      3", 0.03),
                Account("ЧУЖОЙ", "      4", 0.04, {{"STR_NOM", std::string("111-222-333 44")}})});
    first.insert({{"IDENT", 0.01}, {"NS4", 100.0}, {"SUM6", 10.5}});
    third.insert({{"IDENT", 0.03}, {"NS4", 0.25}});
    WriteTable(YearFolder(2024), "bs2017.dbf", {first, {{"IDENT", 0.02}, {"NS4", 200.0}, {"NS1", 50.0}, {"NSS5", 3.0}}, third});
    WriteTable(YearFolder(2024), "lg2014.dbf", {{{"IDENT", 0.01}, {"S415", 40.0}}, {{"IDENT", 0.03}, {"S3416", 2.0}}});
    WriteTable(YearFolder(2024), "ml2020.dbf", {{{"IDENT", 0.03}, {"NLS4", 11.0}}});
    for (const auto& [file, rows] : more) WriteTable(YearFolder(2024), file, rows);
    StartYear(2024);
    Select({0.01, 0.03});
  }
  // The sum of a column over the live accounts' rows: the year's total of the column.
  double Total(const std::string& file, const std::string& column) {
    double total = 0;
    for (auto& r : ReadRows(2024, file, {"IDENT", column}))
      if (HasAccount(Num(r["IDENT"]))) total += Num(r[column]);
    return total;
  }
};

TEST_F(PensionMerge, QuarterGoesIntoTheBaseAndTheOthersAreDeleted) {
  SetUpAccounts({}, {});
  H().QueueDialog("FormUnLs", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"}, {"RadioGroup1.ItemIndex", "1"}}));
  MainWindow->N144Click();
  EXPECT_EQ(FormUnLs->UnitTable->RecordCount(), 3);
  EXPECT_EQ(FormUnLs->ComboBox1->Items(), (std::vector<std::string>{"      1", "      2", "      3"}));
  EXPECT_TRUE(FormUnLs->RadioGroup1->Visible());
  EXPECT_FALSE(FormUnLs->ComboBox2->Visible());

  EXPECT_EQ(Accounts().FieldByName("IDENT").AsFloat(), 0.02);
  EXPECT_FALSE(HasAccount(0.01));
  EXPECT_FALSE(HasAccount(0.03));
  EXPECT_TRUE(HasAccount(0.04));
  EXPECT_EQ(Spisok_ls->SelectedCount, 0);
  auto base = RowOf("bs2017.dbf", 0.02, {"NS1", "NS4", "SUM6", "NSS5", "NS7"});
  EXPECT_EQ(base["NS4"], 300.25);
  EXPECT_EQ(base["SUM6"], 10.5);
  EXPECT_EQ(base["NSS5"], 3.0);
  EXPECT_EQ(base["NS1"], 50.0);  // other months stay as they were
  EXPECT_EQ(base["NS7"], 0.0);
  EXPECT_TRUE(H().Boxes().empty());
  // A base account without a row gets one.
  auto tariffs = RowOf("lg2014.dbf", 0.02, {"S415", "S3416"});
  EXPECT_EQ(tariffs["S415"], 40.0);
  EXPECT_EQ(tariffs["S3416"], 2.0);
  EXPECT_EQ(RowOf("ml2020.dbf", 0.02, {"NLS4"})["NLS4"], 11.0);
  EXPECT_TRUE(RowOf("bs2017.dbf", 0.01, {"NS4"}).empty());
  EXPECT_TRUE(RowOf("lg2014.dbf", 0.03, {"S3416"}).empty());
}

// A duplicate to delete that holds sums of months outside the quarter (a person dismissed
// and taken on again under another number) is kept with them, and the user is told: its
// quarter goes into the base and leaves it, so that every month of the year counts once
// and no sum is lost.
struct KeepCase {
  const char* name;
  Row first, third;  // the duplicates' further bs2017.dbf columns
  std::map<std::string, std::vector<Row>> more;
  std::set<double> kept;
  const char* message;  // "": none
};
void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class PensionMergeKeeps : public PensionMerge, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(PensionMergeKeeps, DuplicatesWithOtherMonths) {
  const KeepCase& c = GetParam();
  SetUpAccounts(c.first, c.third, c.more);
  const std::vector<std::pair<std::string, std::string>> columns{
      {"bs2017.dbf", "NS1"},  {"bs2017.dbf", "NS4"},    {"bs2017.dbf", "SUM6"}, {"bs2017.dbf", "NS7"},
      {"bs2017.dbf", "NS12"}, {"bs2017.dbf", "NSS5"},   {"lg2014.dbf", "S415"}, {"lg2014.dbf", "S3416"},
      {"ml2020.dbf", "NLS4"}, {"pn2012.dbf", "NLS12"}, {"lg2017.dbf", "S3111"}};
  std::map<std::pair<std::string, std::string>, double> before;
  for (const auto& col : columns)
    if (fs::exists(YearFolder(2024) / col.first)) before[col] = Total(col.first, col.second);

  H().QueueDialog("FormUnLs", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"}, {"RadioGroup1.ItemIndex", "1"}}));
  EXPECT_EQ(FormUnLs->MergeDuplicateAccounts(0), 1);
  EXPECT_EQ(Accounts().FieldByName("IDENT").AsFloat(), 0.02);
  for (double ident : {0.01, 0.03}) EXPECT_EQ(HasAccount(ident), c.kept.count(ident) == 1) << ident;
  EXPECT_EQ(Spisok_ls->SelectedCount, static_cast<int>(c.kept.size()));
  if (*c.message) {
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes().back().text, c.message);
    EXPECT_EQ(H().Boxes().back().caption, "Предупреждение");
  } else {
    EXPECT_TRUE(H().Boxes().empty());
  }
  // The quarter is in the base alone.
  auto base = RowOf("bs2017.dbf", 0.02, {"NS4", "SUM6", "NS1"});
  EXPECT_EQ(base["NS4"], 300.25);
  EXPECT_EQ(base["SUM6"], 10.5);
  EXPECT_EQ(base["NS1"], 50.0);
  EXPECT_EQ(RowOf("lg2014.dbf", 0.02, {"S415"})["S415"], 40.0);
  for (double ident : c.kept) {
    auto kept = RowOf("bs2017.dbf", ident, {"NS4", "SUM6"});
    EXPECT_EQ(kept["NS4"], 0.0) << ident;
    EXPECT_EQ(kept["SUM6"], 0.0) << ident;
    for (const auto& [col, v] : RowOf("lg2014.dbf", ident, {"S415", "S3416"})) EXPECT_EQ(v, 0.0) << col;
    for (const auto& [col, v] : RowOf("ml2020.dbf", ident, {"NLS4"})) EXPECT_EQ(v, 0.0) << col;
  }
  // Every month of the year counts as often as before: once.
  for (const auto& [col, total] : before) EXPECT_DOUBLE_EQ(Total(col.first, col.second), total) << col.first << " " << col.second;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PensionMergeKeeps,
    ::testing::Values(
        KeepCase{"OnlyTheQuarter", {}, {}, {}, {}, ""},
        KeepCase{"OtherMonthsOfBoth", {{"NS1", 7.0}}, {{"NS7", 9.0}}, {}, {0.01, 0.03},
                 "ЛС ТН: 1, 3 не удалены: у них есть суммы за другие месяцы."},
        KeepCase{"PayOfJanuaryToApril", {{"SUM1", 20000.0}, {"NS1", 20000.0}, {"NS2", 20000.0}, {"NS3", 20000.0}},
                 {}, {}, {0.01}, "ЛС ТН: 1 не удален: у него есть суммы за другие месяцы."},
        KeepCase{"ZerosOutsideTheQuarter", {{"NS1", 0.0}}, {{"NS12", 0.0}}, {}, {}, ""},
        KeepCase{"OtherMonthInTheContributions", {}, {},
                 {{"pn2012.dbf", {{{"IDENT", 0.03}, {"NLS12", 5.0}}}}}, {0.03},
                 "ЛС ТН: 3 не удален: у него есть суммы за другие месяцы."},
        KeepCase{"OtherMonthAtAnAdditionalTariff", {}, {},
                 {{"lg2017.dbf", {{{"IDENT", 0.01}, {"S3111", 1.5}}}}}, {0.01},
                 "ЛС ТН: 1 не удален: у него есть суммы за другие месяцы."}),
    [](const ::testing::TestParamInfo<KeepCase>& i) { return std::string(i.param.name); });

// Accounts the user keeps keep their amounts: the merge writes the base account only, so
// the quarter now counts in the base and in each kept duplicate.
TEST_F(PensionMerge, KeptDuplicatesKeepTheirAmounts) {
  SetUpAccounts();
  H().QueueDialog("FormUnLs", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"},
                                                {"RadioGroup1.ItemIndex", "1"},
                                                {"RadioGroup2.ItemIndex", "1"}}));
  EXPECT_EQ(FormUnLs->MergeDuplicateAccounts(0), 1);
  EXPECT_EQ(Accounts().FieldByName("IDENT").AsFloat(), 0.02);
  EXPECT_TRUE(HasAccount(0.01));
  EXPECT_TRUE(HasAccount(0.03));
  EXPECT_EQ(RowOf("bs2017.dbf", 0.02, {"NS4"})["NS4"], 300.25);
  auto first = RowOf("bs2017.dbf", 0.01, {"NS1", "NS4", "SUM6"});
  EXPECT_EQ(first["NS4"], 100.0);
  EXPECT_EQ(first["SUM6"], 10.5);
  EXPECT_EQ(first["NS1"], 7.0);
  auto third = RowOf("bs2017.dbf", 0.03, {"NS4", "NS7"});
  EXPECT_EQ(third["NS4"], 0.25);
  EXPECT_EQ(third["NS7"], 9.0);
  EXPECT_EQ(RowOf("lg2014.dbf", 0.01, {"S415"})["S415"], 40.0);
  EXPECT_EQ(RowOf("lg2014.dbf", 0.03, {"S3416"})["S3416"], 2.0);
  EXPECT_EQ(RowOf("ml2020.dbf", 0.03, {"NLS4"})["NLS4"], 11.0);
  EXPECT_EQ(Spisok_ls->SelectedCount, 2);
}

TEST_F(PensionMerge, RefusalsChangeNothing) {
  SetUpAccounts();
  // Cancel.
  H().QueueDialog("FormUnLs", DialogAnswer::Cancel());
  EXPECT_EQ(FormUnLs->MergeDuplicateAccounts(0), 0);
  EXPECT_TRUE(HasAccount(0.01));
  EXPECT_EQ(RowOf("bs2017.dbf", 0.02, {"NS4"})["NS4"], 200.0);
  // No second account with the number.
  GoToAccount(0.04);
  EXPECT_EQ(FormUnLs->MergeDuplicateAccounts(0), 0);
  EXPECT_EQ(H().Boxes().back().text, "Дублирование ЛС не обнаружено!");
  EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
  // A blank number is refused, whatever other blank accounts there are.
  for (double ident : {0.04, 0.03}) {
    GoToAccount(ident);
    Accounts().Edit();
    Accounts().FieldByName("STR_NOM").SetAsString("  ");
    Accounts().Post();
  }
  EXPECT_EQ(FormUnLs->MergeDuplicateAccounts(1), 0);
  EXPECT_EQ(H().Boxes().back().text, "Не заполнен страховой номер!");
  EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
  EXPECT_TRUE(H().PendingAnswers().empty());
}

TEST_F(Merge, PensionMergeNeedsTheLedgersFrom2017) {
  WriteTable(YearFolder(2009), "sps_ls.dbf", {Person("А", "      1", 0.01), Person("Б", "      2", 0.02)});
  StartYear(2009);
  EXPECT_EQ(FormUnLs->MergeDuplicateAccounts(0), 0);
  EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
  EXPECT_EQ(H().Boxes().back().text, "Слияние сумм ПФ выполняется только в годах с 2017!");
  EXPECT_TRUE(H().ModalForms().empty());
}

class IncomeMerge : public Merge {
 protected:
  void SetUpAccounts(const std::string& firstTn = "      1") {
    WriteTable(YearFolder(2024), "sps_ls.dbf",
               {Person("ПЕРВЫЙ", firstTn, 0.01, {{"PD_NAL1", 1300.0}, {"OLDDNAL2", 12.5}}),
                Person("БАЗОВЫЙ", "      2", 0.02, {{"PD_NAL1", 429.0}, {"IZLNAL3", 4.0}})});
    WriteTable(YearFolder(2024), "NAL_SUM.DBF",
               {{{"IDENT", 0.02}, {"MES", 1.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 3000.0}, {"PRZ", 0.0}},
                {{"IDENT", 0.01}, {"MES", 1.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 10000.0},
                 {"SKIDKA", std::string("501")}, {"SUM_SKD", 100.0}, {"PRZ", 0.0}},
                {{"IDENT", 0.02}, {"MES", 1.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 200.0}, {"PRZ", 0.0}},
                {{"IDENT", 0.01}, {"MES", 2.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 5000.0}, {"PRZ", 0.0}},
                {{"IDENT", 0.01}, {"MES", 1.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 70.0}, {"PRZ", 3.0}}});
    fs::create_directories(YearFolder(2024));
    WriteSide("1.rez", {100, 90, 0, 0, 5});
    WriteSide("2.rez", {10, 10, 0, 0, 0});
    WriteSide("1.15", {0, 0, 0, 0, 7});
    StartYear(2024);
  }
  // The base account's income rows: (month, code, rate group) -> (income, deduction).
  std::map<std::tuple<int, std::string, int>, std::pair<double, double>> IncomeOf(double ident) {
    std::map<std::tuple<int, std::string, int>, std::pair<double, double>> out;
    for (auto& r : ReadRows(2024, "NAL_SUM.DBF", {"IDENT", "MES", "DOXOD", "PRZ", "SUM_DOX", "SUM_SKD"}))
      if (Num(r["IDENT"]) == ident)
        out[{int(Num(r["MES"])), Text(r["DOXOD"]), int(Num(r["PRZ"]))}] = {Num(r["SUM_DOX"]), Num(r["SUM_SKD"])};
    return out;
  }
};

TEST_F(IncomeMerge, IncomeTaxAndSideFilesGoIntoTheBase) {
  SetUpAccounts();
  H().QueueDialog("FormUnLs", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"}}));
  MainWindow->N148Click();
  EXPECT_FALSE(FormUnLs->RadioGroup1->Visible());
  EXPECT_FALSE(HasAccount(0.01));
  using K = std::tuple<int, std::string, int>;
  // One January row for code 2000 in the main group: the surplus row of the base is gone.
  EXPECT_EQ(IncomeOf(0.02), (std::map<K, std::pair<double, double>>{{K{1, "2000", 0}, {13200.0, 100.0}},
                                                                    {K{2, "2000", 0}, {5000.0, 0.0}},
                                                                    {K{1, "2000", 3}, {70.0, 0.0}}}));
  EXPECT_TRUE(IncomeOf(0.01).empty());
  GoToAccount(0.02);
  EXPECT_EQ(Accounts().FieldByName("PD_NAL1").AsFloat(), 1729.0);
  EXPECT_EQ(Accounts().FieldByName("OLDDNAL2").AsFloat(), 12.5);
  EXPECT_EQ(Accounts().FieldByName("IZLNAL3").AsFloat(), 4.0);
  EXPECT_EQ(ReadSide("2.rez"), (std::array<double, 5>{110, 100, 0, 0, 5}));
  EXPECT_EQ(ReadSide("2.15"), (std::array<double, 5>{0, 0, 0, 0, 7}));
  EXPECT_FALSE(fs::exists(YearFolder(2024) / "1.rez"));
  EXPECT_FALSE(fs::exists(YearFolder(2024) / "1.15"));
}

// A full disk at any table write of the merge: the command is put back, its rate side files
// with its tables, so that the merge repeated adds the duplicate's tax once, not twice.
TEST_F(IncomeMerge, AMergeThatFailsPutsItsSideFilesBackWithItsTables) {
  const std::array<double, 5> first{100, 90, 0, 0, 5}, base{10, 10, 0, 0, 0};
  int failed = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    fs::remove_all(YearFolder(2024));
    SetUpAccounts();
    H().ClearBoxes();
    H().QueueDialog("FormUnLs", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"}}));
    dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + n);
    ASSERT_TRUE(MainWindow->Find<vcl::MenuItem>("N148")->UserClick());
    dbf::testing::FailAtWrite(0);
    const bool error = !H().Boxes().empty() && H().Boxes().back().caption == "Ошибка";
    if (!error) {
      EXPECT_EQ(ReadSide("2.rez"), (std::array<double, 5>{110, 100, 0, 0, 5}));
      EXPECT_FALSE(fs::exists(YearFolder(2024) / "1.rez"));
      break;
    }
    ++failed;
    EXPECT_TRUE(HasAccount(0.01));
    EXPECT_EQ(ReadSide("1.rez"), first);
    EXPECT_EQ(ReadSide("2.rez"), base);
    EXPECT_EQ(ReadSide("1.15"), (std::array<double, 5>{0, 0, 0, 0, 7}));
    EXPECT_FALSE(fs::exists(YearFolder(2024) / "2.15"));
    ASSERT_LT(n, 200);
  }
  EXPECT_GE(failed, 3);
}

TEST_F(IncomeMerge, KeptDuplicateKeepsItsIncomeTaxAndSideFiles) {
  SetUpAccounts();
  H().QueueDialog("FormUnLs", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"}, {"RadioGroup2.ItemIndex", "1"}}));
  EXPECT_EQ(FormUnLs->MergeDuplicateAccounts(1), 1);
  EXPECT_EQ(Accounts().FieldByName("IDENT").AsFloat(), 0.02);
  ASSERT_TRUE(HasAccount(0.01));
  using K = std::tuple<int, std::string, int>;
  EXPECT_EQ(IncomeOf(0.01), (std::map<K, std::pair<double, double>>{{K{1, "2000", 0}, {10000.0, 100.0}},
                                                                    {K{2, "2000", 0}, {5000.0, 0.0}},
                                                                    {K{1, "2000", 3}, {70.0, 0.0}}}));
  EXPECT_EQ(IncomeOf(0.02).size(), 3u);
  GoToAccount(0.01);
  EXPECT_EQ(Accounts().FieldByName("PD_NAL1").AsFloat(), 1300.0);
  EXPECT_EQ(Accounts().FieldByName("OLDDNAL2").AsFloat(), 12.5);
  EXPECT_EQ(ReadSide("1.rez"), (std::array<double, 5>{100, 90, 0, 0, 5}));
  EXPECT_EQ(ReadSide("1.15"), (std::array<double, 5>{0, 0, 0, 0, 7}));
  GoToAccount(0.02);
  EXPECT_EQ(Accounts().FieldByName("PD_NAL1").AsFloat(), 1729.0);
  EXPECT_EQ(ReadSide("2.rez"), (std::array<double, 5>{110, 100, 0, 0, 5}));
}

// The merge and the income-tax data name the side files by one rule: what the merge wrote
// for the base is what the person's tax data reads for the groups 3 and 4. The dividends'
// file (group 5) is not merged; it goes with the deleted duplicate, as all its data does,
// and waits for no later account of its number.
TEST_F(IncomeMerge, TheMergedSideFilesAreWhatTheIncomeTaxDataReads) {
  SetUpAccounts();
  WriteSide("1.15d", {3, 3, 0, 0, 0});
  H().QueueDialog("FormUnLs", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"}}));
  MainWindow->N148Click();
  const tax::RateSideValues rate30 = tax::ReadSideFile(YearFolder(2024), "      2", 3);
  EXPECT_EQ(std::make_tuple(rate30.Withheld, rate30.Transferred, rate30.Debt), std::make_tuple(110.0, 100.0, 5.0));
  EXPECT_EQ(tax::ReadSideFile(YearFolder(2024), "      2", 4).Debt, 7.0);
  EXPECT_TRUE(tax::ReadSideFile(YearFolder(2024), "      2", 5).AllZero());
  EXPECT_FALSE(fs::exists(YearFolder(2024) / "1.15d"));
}

// A personnel number that could lead a side file out of the year folder stops the merge
// before anything is written.
TEST_F(IncomeMerge, PersonnelNumberThatIsNoFileNameIsRefused) {
  SetUpAccounts("../x");
  H().QueueDialog("FormUnLs", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"}}));
  EXPECT_EQ(FormUnLs->MergeDuplicateAccounts(1), 0);
  EXPECT_EQ(H().Boxes().back().text, "Недопустимый табельный номер: ../x");
  EXPECT_TRUE(HasAccount(0.01));
  EXPECT_EQ(IncomeOf(0.02).size(), 1u);
  EXPECT_EQ(ReadSide("2.rez"), (std::array<double, 5>{10, 10, 0, 0, 0}));
}

TEST_F(Merge, BudgetRecordsOfTheMonthMoveWithTheirSumsAndHours) {
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Person("ДУБЛЬ", "      1", 0.01), Person("БАЗА", "      2", 0.02)});
  auto rec = [](double ident, int month, int poz) {
    return Row{{"IDENT", ident}, {"MONTH", double(month)}, {"POZ", double(poz)}};
  };
  auto line = [](double ident, int month, int poz, const std::string& kod) {
    return Row{{"IDENT", ident}, {"MONTH", double(month)}, {"POZ", double(poz)}, {"KOD", kod}};
  };
  WriteTable(YearFolder(2024), "sps_bud.dbf",
             {rec(0.02, 3, 1), rec(0.02, 3, 2), rec(0.01, 3, 1), rec(0.01, 3, 2), rec(0.01, 3, 3), rec(0.01, 4, 1)});
  WriteTable(YearFolder(2024), "sum_bud.dbf",
             {line(0.01, 3, 1, "С1"), line(0.01, 3, 3, "С3"), line(0.01, 4, 1, "С4"), line(0.02, 3, 1, "Б1")});
  WriteTable(YearFolder(2024), "chs_bud.dbf", {line(0.01, 3, 2, "Ч2")});
  StartYear(2024);
  H().QueueDialog("FormUnLs", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"},
                                                {"ComboBox2.ItemIndex", "2"},
                                                {"RadioGroup2.ItemIndex", "1"}}));
  MainWindow->N1312Click();
  EXPECT_TRUE(FormUnLs->ComboBox2->Visible());

  auto where = [&](const std::string& file) {
    std::map<std::string, std::tuple<double, int, int>> out;
    for (auto& r : ReadRows(2024, file, {"IDENT", "MONTH", "POZ", "KOD"}))
      out[Text(r["KOD"])] = {Num(r["IDENT"]), int(Num(r["MONTH"])), int(Num(r["POZ"]))};
    return out;
  };
  using T = std::tuple<double, int, int>;
  EXPECT_EQ(where("sum_bud.dbf"), (std::map<std::string, T>{{"С1", T{0.02, 3, 3}}, {"С3", T{0.02, 3, 5}},
                                                            {"С4", T{0.01, 4, 1}}, {"Б1", T{0.02, 3, 1}}}));
  EXPECT_EQ(where("chs_bud.dbf"), (std::map<std::string, T>{{"Ч2", T{0.02, 3, 4}}}));
  std::vector<T> records;
  for (auto& r : ReadRows(2024, "sps_bud.dbf", {"IDENT", "MONTH", "POZ"}))
    records.emplace_back(Num(r["IDENT"]), int(Num(r["MONTH"])), int(Num(r["POZ"])));
  std::sort(records.begin(), records.end());
  EXPECT_EQ(records, (std::vector<T>{{0.01, 4, 1}, {0.02, 3, 1}, {0.02, 3, 2}, {0.02, 3, 3}, {0.02, 3, 4},
                                     {0.02, 3, 5}}));
  EXPECT_TRUE(HasAccount(0.01));
}

// "Да": a duplicate that has pay records of other months is kept with them (the month's
// move to the base all the same); one with the month's records only is deleted.
TEST_F(Merge, BudgetDuplicateWithOtherMonthsIsKept) {
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Person("ДУБЛЬ", "      1", 0.01), Person("БАЗА", "      2", 0.02), Person("ИМПОРТ", "      3", 0.03)});
  auto rec = [](double ident, int month, int poz) {
    return Row{{"IDENT", ident}, {"MONTH", double(month)}, {"POZ", double(poz)}};
  };
  auto line = [](double ident, int month, int poz, const std::string& kod, double sum) {
    return Row{{"IDENT", ident}, {"MONTH", double(month)}, {"POZ", double(poz)}, {"KOD", kod}, {"SUMMA", sum}};
  };
  WriteTable(YearFolder(2024), "sps_bud.dbf",
             {rec(0.02, 3, 1), rec(0.01, 1, 1), rec(0.01, 3, 1), rec(0.01, 4, 1), rec(0.03, 3, 1)});
  WriteTable(YearFolder(2024), "sum_bud.dbf",
             {line(0.01, 1, 1, "Я1", 81924.52), line(0.01, 3, 1, "М1", 100.0), line(0.01, 4, 1, "А1", 200.0),
              line(0.03, 3, 1, "И1", 300.0), line(0.02, 3, 1, "Б1", 400.0)});
  StartYear(2024);
  H().QueueDialog("FormUnLs", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"}, {"ComboBox2.ItemIndex", "2"}}));
  EXPECT_EQ(FormUnLs->MergeDuplicateAccounts(2), 1);
  EXPECT_EQ(Accounts().FieldByName("IDENT").AsFloat(), 0.02);
  EXPECT_TRUE(HasAccount(0.01));
  EXPECT_FALSE(HasAccount(0.03));
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes().back().text, "ЛС ТН: 1 не удален: у него есть суммы за другие месяцы.");
  using T = std::tuple<double, int, int>;
  std::map<std::string, T> sums;
  for (auto& r : ReadRows(2024, "sum_bud.dbf", {"IDENT", "MONTH", "POZ", "KOD"}))
    sums[Text(r["KOD"])] = {Num(r["IDENT"]), int(Num(r["MONTH"])), int(Num(r["POZ"]))};
  EXPECT_EQ(sums, (std::map<std::string, T>{{"Б1", T{0.02, 3, 1}}, {"М1", T{0.02, 3, 2}}, {"И1", T{0.02, 3, 3}},
                                            {"Я1", T{0.01, 1, 1}}, {"А1", T{0.01, 4, 1}}}));
  std::vector<T> records;
  for (auto& r : ReadRows(2024, "sps_bud.dbf", {"IDENT", "MONTH", "POZ"}))
    records.emplace_back(Num(r["IDENT"]), int(Num(r["MONTH"])), int(Num(r["POZ"])));
  std::sort(records.begin(), records.end());
  EXPECT_EQ(records, (std::vector<T>{{0.01, 1, 1}, {0.01, 4, 1}, {0.02, 3, 1}, {0.02, 3, 2}, {0.02, 3, 3}}));
}

}  // namespace
