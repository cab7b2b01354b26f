// The income-tax export fr01.dbf: personal and tax fields, income lines and deductions added
// or replaced, notices, subdivisions, the rate side files and the runs of rows.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "app/Spisok_ls.h"
#include "payroll/Import.h"
#include "payroll/payroll_fixture.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"
#include "tax/FormNal.h"

namespace payrolltest {
namespace {

using vcl::DialogAnswer;

Row Tax(const std::string& tn, int group, Row more = {}) {
  Row r{{"INNO", std::string(kInn)},  {"TN", tn},
        {"PR", double(group)},         {"FAM", std::string("иванов")},
        {"NAME", std::string("иван")}, {"OTCH", std::string("иванович")},
        {"INN", std::string("500100732259")}, {"KOD_DOX1", std::string("2000")},
        {"MES1", 1.0},                 {"SUM_DOX1", 1000.0}};
  for (auto& [k, v] : more) r[k] = v;
  return r;
}

Row Named(Row more = {}) {
  Row r{{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}};
  for (auto& [k, v] : more) r[k] = v;
  return r;
}

class IncomeTax : public PayrollFixture {
 public:
  void Open(int year, std::vector<Row> accounts = {Account("ИВАНОВ", "      1", 0.01, Named())}) {
    Card();
    if (!accounts.empty()) Accounts(year, accounts);
    StartYear(year);
  }
  // The import of everyone's data in the sums mode given.
  int Run(bool replace) {
    PerOtch->RadioGroup2->SetItemIndex(replace ? 1 : 0);
    H().QueueReply(vcl::IDOK);
    return payroll::ImportIncomeTaxData(1);
  }
  tax::RateSideValues Side(int year, const std::string& tn, int group) {
    return tax::ReadSideFile(YearFolder(year), tn, group);
  }
  std::vector<Row> Lines(int year, const std::string& file) {
    std::vector<Row> out = Rows(year, file);
    return out;
  }
};

TEST_F(IncomeTax, AddingMergesALineOfTheSameMonthCodeAndRateGroupOnly) {
  Table(2016, "NAL_SUM.DBF",
        {{{"IDENT", 0.01}, {"PRZ", 0.0}, {"MES", 3.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 100.0}, {"SUM_SKD", 1.0}},
         {{"IDENT", 0.01}, {"PRZ", 3.0}, {"MES", 3.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 50.0}},
         {{"IDENT", 0.02}, {"PRZ", 0.0}, {"MES", 3.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 70.0}}});
  Table(2016, "SPS_VCH.DBF", {{{"IDENT", 0.01}, {"KOD_VCH", std::string("126")}, {"SUM_VCH", 1400.0}}});
  Export("fr01.dbf", 2016,
         {Tax("      1", 0,
              {{"MES1", 3.0}, {"SUM_DOX1", 10.0}, {"SUM_SKD1", 2.0}, {"KOD_DOX2", std::string("2000")}, {"MES2", 4.0},
               {"SUM_DOX2", 20.0}, {"S_V1", 1400.0}, {"KOD1", std::string("126")}, {"S_V2", 500.0},
               {"KOD2", std::string("127")}})},
         146);
  Open(2016, {Account("ИВАНОВ", "      1", 0.01, Named()), Account("ПЕТРОВ", "      2", 0.02)});
  EXPECT_EQ(Run(false), 1);
  std::map<std::tuple<double, int, int>, std::pair<double, double>> lines;
  for (const Row& r : Rows(2016, "NAL_SUM.DBF"))
    lines[{Num(r.at("IDENT")), int(Num(r.at("PRZ"))), int(Num(r.at("MES")))}] = {Num(r.at("SUM_DOX")), Num(r.at("SUM_SKD"))};
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[(std::tuple{0.01, 0, 3})], (std::pair{110.0, 3.0}));
  EXPECT_EQ(lines[(std::tuple{0.01, 3, 3})], (std::pair{50.0, 0.0}));
  EXPECT_EQ(lines[(std::tuple{0.01, 0, 4})], (std::pair{20.0, 0.0}));
  EXPECT_EQ(lines[(std::tuple{0.02, 0, 3})], (std::pair{70.0, 0.0}));
  std::map<std::string, double> deductions;
  for (const Row& r : Rows(2016, "SPS_VCH.DBF")) deductions[Text(r.at("KOD_VCH"))] += Num(r.at("SUM_VCH"));
  EXPECT_EQ(deductions, (std::map<std::string, double>{{"126", 2800.0}, {"127", 500.0}}));
  // The tags made for the merge are gone with the run.
  EXPECT_EQ(FormNal->DoxTable->IndexName(), "");
  EXPECT_EQ(FormNal->VchTable->IndexName(), "");
}

TEST_F(IncomeTax, ReplacingDropsThePersonsLinesOfEveryGroup) {
  Table(2016, "NAL_SUM.DBF",
        {{{"IDENT", 0.01}, {"PRZ", 2.0}, {"MES", 1.0}, {"DOXOD", std::string("1010")}, {"SUM_DOX", 100.0}}});
  Table(2016, "SPS_VCH.DBF", {{{"IDENT", 0.01}, {"KOD_VCH", std::string("126")}, {"SUM_VCH", 1400.0}}});
  Export("fr01.dbf", 2016, {Tax("      1", 0)}, 146);
  Open(2016);
  Run(true);
  auto lines = Rows(2016, "NAL_SUM.DBF");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Text(lines[0].at("DOXOD")), "2000");
  EXPECT_TRUE(Rows(2016, "SPS_VCH.DBF").empty());
}

TEST_F(IncomeTax, GroupsZeroAndThreeOfOnePerson) {
  for (bool replace : {true, false}) {
    SCOPED_TRACE(replace);
    Again();
    Export("fr01.dbf", 2016,
           {Tax("      1", 0, {{"NALOG", 130.0}, {"NAL_IN", 5.0}}), Tax("      1", 3, {{"NALOG", 300.0}, {"NAL_IN", 7.0}})},
           146);
    Open(2016, {Account("ИВАНОВ", "      1", 0.01, Named({{"REZ", true}}))});
    Run(replace);
    Row a = AccountOf(2016, "      1");
    EXPECT_DOUBLE_EQ(Num(a.at("PD_NAL1")), 130.0);
    EXPECT_DOUBLE_EQ(Num(a.at("VZ_NAL1")), 130.0);
    EXPECT_DOUBLE_EQ(Num(a.at("AVANS_PL1")), replace ? 7.0 : 12.0);
    EXPECT_DOUBLE_EQ(Num(a.at("AVANS_PL2")), 7.0);
    EXPECT_FALSE(std::get<bool>(a.at("REZ")));
    tax::RateSideValues rez = Side(2016, "1", 3);
    EXPECT_DOUBLE_EQ(rez.Withheld, 300.0);
    EXPECT_DOUBLE_EQ(rez.Transferred, 300.0);
  }
}

// Each rate group's tax goes where the group keeps its figures: groups 0 to 2 into the
// account's fields of their number, 3 to 5 into their side files; the fixed advance
// payments come with groups 0 and 3, the profit tax offset (from 2023) with the dividends of
// groups 2 and 5.
TEST_F(IncomeTax, EachRateGroupKeepsItsTaxWhereItsFiguresLive) {
  for (int year : {2016, 2023}) {
    SCOPED_TRACE(year);
    Again();
    std::vector<Row> rows;
    for (int group = 0; group <= 5; ++group)
      rows.push_back(Tax("      1", group,
                         {{"NALOG", 100.0 + group}, {"NAL_IN", 10.0 + group}, {"PRIB", 20.0 + group}}));
    Export("fr01.dbf", year, rows, 146);
    Open(year, {Account("ИВАНОВ", "      1", 0.01, Named({{"REZ", true}}))});
    Run(true);
    const Row a = AccountOf(year, "      1");
    for (int group = 0; group <= 2; ++group) {
      EXPECT_DOUBLE_EQ(Num(a.at("PD_NAL" + std::to_string(group + 1))), 100.0 + group) << group;
      EXPECT_DOUBLE_EQ(Num(a.at("VZ_NAL" + std::to_string(group + 1))), 100.0 + group) << group;
    }
    EXPECT_DOUBLE_EQ(Num(a.at("AVANS_PL1")), 10.0 + 3);
    EXPECT_DOUBLE_EQ(Num(a.at("AVANS_PL2")), 10.0 + 3);
    EXPECT_DOUBLE_EQ(Num(a.at("ZCH_NAL3")), year >= 2023 ? 22.0 : 0.0);
    EXPECT_DOUBLE_EQ(Num(a.at("ZCH_NAL2")), year >= 2023 ? 25.0 : 0.0);
    EXPECT_FALSE(std::get<bool>(a.at("REZ")));
    for (int group = 3; group <= 5; ++group)
      EXPECT_EQ(tax::EncodeSideValues(Side(year, "1", group)), tax::EncodeSideValues({100.0 + group, 100.0 + group, 0, 0, 0}))
          << group;
  }
}

TEST_F(IncomeTax, ReplacingStartsTheSideFilesAnew) {
  tax::RateSideValues old{1, 2, 3, 4, 5};
  Card();
  Accounts(2016, {Account("ИВАНОВ", "      1", 0.01, Named())});
  std::filesystem::create_directories(YearFolder(2016));
  for (int group : {3, 4, 5}) tax::WriteSideFile(YearFolder(2016), "1", group, old);
  Export("fr01.dbf", 2016, {Tax("      1", 3, {{"NALOG", 30.0}}), Tax("      1", 4, {{"NALOG", 15.0}})}, 146);
  StartYear(2016);
  Run(true);
  EXPECT_EQ(tax::EncodeSideValues(Side(2016, "1", 3)), tax::EncodeSideValues({30, 30, 0, 0, 0}));
  EXPECT_EQ(tax::EncodeSideValues(Side(2016, "1", 4)), tax::EncodeSideValues({15, 15, 0, 0, 0}));
  // The dividends at 15 % are replaced as well: what the export does not bring is gone.
  EXPECT_FALSE(os::FileExists(YearFolder(2016) / "1.15d"));
}

TEST_F(IncomeTax, RunsOfRows) {
  struct Case {
    const char* name;
    bool replace;
    double secondOfFirstRow;  // SUM_DOX2 of the first row
    double pdNal1;
  };
  for (const Case& c : {Case{"repeat run adds nothing", false, 0, 13}, Case{"repeat run replaces", true, 0, 26},
                        Case{"continued run takes its last row", false, 5, 26}}) {
    SCOPED_TRACE(c.name);
    Again();
    Export("fr01.dbf", 2016,
           {Tax("      1", 0, {{"NALOG", 13.0}, {"SUM_DOX2", c.secondOfFirstRow}, {"KOD_DOX2", std::string("2010")}, {"MES2", 2.0}}),
            Tax("      1", 0, {{"NALOG", 26.0}, {"MES1", 5.0}})},
           146);
    Open(2016);
    Run(c.replace);
    EXPECT_DOUBLE_EQ(Num(AccountOf(2016, "      1").at("PD_NAL1")), c.pdNal1);
    // The second row's income is taken in every case.
    std::set<int> months;
    for (const Row& r : Rows(2016, "NAL_SUM.DBF")) months.insert(int(Num(r.at("MES"))));
    EXPECT_TRUE(months.count(5));
  }
}

TEST_F(IncomeTax, ZeroFirstEntryIsWrittenAndDeductionsEndAtTheFirstEmptySlot) {
  Export("fr01.dbf", 2016,
         {Tax("      1", 0, {{"SUM_DOX1", 0.0}, {"S_V1", 1400.0}, {"KOD1", std::string("126")}, {"S_V3", 3000.0},
                             {"KOD3", std::string("128")}})},
         146);
  Open(2016);
  Run(true);
  ASSERT_EQ(Rows(2016, "NAL_SUM.DBF").size(), 1u);
  auto deductions = Rows(2016, "SPS_VCH.DBF");
  ASSERT_EQ(deductions.size(), 1u);
  EXPECT_EQ(Text(deductions[0].at("KOD_VCH")), "126");
}

TEST_F(IncomeTax, SubdivisionOfThePerson) {
  Export("fr01.dbf", 2016,
         {Tax("      1", 0, {{"OKATO", std::string("45286555000")}, {"KPPO", std::string("770101001")}, {"N_NALO", std::string("7701")}}),
          Tax("      2", 0, {{"OKATO", std::string("46000000000")}, {"KPPO", std::string("503001001")}, {"N_NALO", std::string("5030")},
                               {"FIO", std::string("ПЕТРОВ П.П.")}, {"PR_FIO", 1.0}}),
          Tax("      3", 0, {{"OKATO", std::string("46000000000")}, {"KPPO", std::string("503001001")}, {"N_NALO", std::string("5030")}})},
         146);
  Open(2016, {Account("ИВАНОВ", "      1", 0.01, Named({{"OKATO", std::string("1")}}))});
  Run(true);
  EXPECT_EQ(Text(AccountOf(2016, "      1").at("OKATO")), "");
  EXPECT_EQ(Text(AccountOf(2016, "      2").at("OKATO")), "1");
  EXPECT_EQ(Text(AccountOf(2016, "      3").at("OKATO")), "1");
  auto subdivisions = Rows(2016, "pdr2015.dbf");
  ASSERT_EQ(subdivisions.size(), 1u);
  EXPECT_EQ(Text(subdivisions[0].at("FIO")), "ПЕТРОВ П.П.");
  // New accounts one after another in an empty list take 0.02, 0.03.
  EXPECT_DOUBLE_EQ(Num(AccountOf(2016, "      3").at("IDENT")), 0.03);
}

TEST_F(IncomeTax, EmptyAccountListGetsAccountsFrom001) {
  Export("fr01.dbf", 2016, {Tax("      2", 0), Tax("      1", 0), Tax("      2", 3)}, 146);
  Open(2016, {});
  Run(true);
  ASSERT_EQ(Rows(2016, "sps_ls.dbf").size(), 2u);
  EXPECT_DOUBLE_EQ(Num(AccountOf(2016, "      1").at("IDENT")), 0.01);
  EXPECT_DOUBLE_EQ(Num(AccountOf(2016, "      2").at("IDENT")), 0.02);
  EXPECT_EQ(Text(AccountOf(2016, "      2").at("FAM")), "ИВАНОВ");
}

TEST_F(IncomeTax, LayoutsTheImportAccepts) {
  for (int count : {146, 107, 88, 87}) {
    SCOPED_TRACE(count);
    Again();
    std::vector<dbf::FieldDef> fields = LayoutFields("fr01.dbf", 2016);
    if (count < static_cast<int>(fields.size())) fields.resize(count);
    while (static_cast<int>(fields.size()) < count)
      fields.push_back({"RES" + std::to_string(fields.size()), dbf::FieldType::Character, 1, 0});
    ExportWith("fr01.dbf", fields, {Tax("      1", 0, {{"NALOG", 9.0}})});
    Open(2016);
    EXPECT_EQ(Run(true), 1);
    const bool taken = count == 146 || count == 88;
    EXPECT_DOUBLE_EQ(Num(AccountOf(2016, "      1").at("PD_NAL1")), taken ? 9.0 : 0.0);
    if (!taken) {
      EXPECT_EQ(Texts().back(),
                "Вы пытаетесь принять файл сброшенный из устаревшей версии программы Тескарон!Пожайлуста "
                "обновите программу и попробуйте еще раз!");
    }
    EXPECT_FALSE(ExportLeft("fr01.dbf"));
  }
}

TEST_F(IncomeTax, NoticesFrom2015) {
  Table(2016, "doc_vch.DBF", {{{"IDENT", 0.01}, {"N_UV", std::string("СТАРОЕ")}, {"PRZ", 0.0}}});
  Export("fr01.dbf", 2016,
         {Tax("      1", 0,
              {{"NM_UV", std::string("15")}, {"DT_UV", D(2016, 2, 1)}, {"KD_UV", std::string("7701")},
               {"NM_UV1", std::string("21")}, {"NM_UV3", std::string("23")}, {"NM_IN", std::string("31")},
               {"SUM_DOX2", 0.0}}),
          Tax("      1", 0, {{"NM_IN", std::string("32")}}), Tax("      1", 3, {{"NM_IN", std::string("3")}})},
         146);
  Open(2016);
  Run(true);
  std::multiset<std::pair<std::string, int>> notices;
  for (const Row& r : Rows(2016, "doc_vch.DBF")) notices.insert({Text(r.at("N_UV")), int(Num(r.at("PRZ")))});
  EXPECT_EQ(notices, (std::multiset<std::pair<std::string, int>>{{"15", 0}, {"21", 1}, {"23", 1}, {"31", 2}, {"32", 2}}));
}

TEST_F(IncomeTax, NoticeBefore2015LivesInTheAccountAndIsNeverReplaced) {
  Export("fr01.dbf", 2013,
         {Tax("      1", 0, {{"NM_UV", std::string("15")}, {"DT_UV", D(2013, 2, 1)}}),
          Tax("      2", 0, {{"NM_UV", std::string("16")}})},
         146);
  Open(2013, {Account("ИВАНОВ", "      1", 0.01, Named({{"N_UV", std::string("1")}})),
              Account("ИВАНОВ", "      2", 0.02, Named())});
  H().QueueReply(vcl::IDOK);
  H().QueueDialog("PerOtch", DialogAnswer::Click("Button3"));
  MainWindow->N70Click();
  EXPECT_EQ(Text(AccountOf(2013, "      1").at("N_UV")), "1");
  EXPECT_EQ(Text(AccountOf(2013, "      2").at("N_UV")), "16");
}

TEST_F(IncomeTax, PersonalData) {
  Export("fr01.dbf", 2016,
         {Tax("      1", 0,
              {{"DATE_V", std::string("15.03.2010")}, {"PSP_SER", std::string("iv")}, {"KOD_STATE", 0.0},
               {"DISTRICT", std::string("район")}, {"TOWN", std::string("город")}, {"STREET", std::string("улица")},
               {"HOUSE", std::string("1")}, {"FLAT", std::string("2")}, {"KOD_REG", std::string("77")},
               {"REZID", 1.0}}),
          Tax("      2", 0,
              {{"DATE_V", std::string("00.00.0000")}, {"KDSTR", std::string("112")},
               {"INOADR1", std::string(" МИНСК ")}, {"INOADR2", std::string("ЛЕНИНА 1")}, {"REGION", std::string("обл")},
               {"INN", std::string("5001")}})},
         146);
  Open(2016, {Account("ИВАНОВ", "      1", 0.01, Named({{"ADR_REG", std::string("643,СТАРАЯ,,,,,,,")}})),
              Account("ИВАНОВ", "      2", 0.02, Named({{"DATA_PASP", D(2001, 1, 1)}}))});
  Run(true);
  Row a = AccountOf(2016, "      1");
  EXPECT_EQ(DateOf(a.at("DATA_PASP")), D(2010, 3, 15));
  EXPECT_EQ(Text(a.at("SERIA")), "IV");
  EXPECT_EQ(Num(a.at("GRAGD")), 643);
  // The country code stays the stored one; the file's REGION (empty here) replaces the region.
  EXPECT_EQ(Text(a.at("ADR_REG")), "643,,РАЙОН,ГОРОД,,УЛИЦА,1,,2");
  EXPECT_EQ(Text(a.at("KD_REG")), "77");
  EXPECT_TRUE(std::get<bool>(a.at("REZ")));
  EXPECT_EQ(Num(a.at("TP_NDFL")), 1);
  Row b = AccountOf(2016, "      2");
  EXPECT_EQ(DateOf(b.at("DATA_PASP")), D(2001, 1, 1));
  EXPECT_EQ(Num(b.at("GRAGD")), 112);
  EXPECT_EQ(Text(b.at("ADR_IN")), "МИНСК ЛЕНИНА 1");
  EXPECT_EQ(Text(b.at("ADR_REG")), ",ОБЛ,,,,,,,");
  EXPECT_EQ(Texts().back(), "У ТН: 2 Фамилия ЛС иванов Отсутствует ИНН!");
}

TEST_F(IncomeTax, APersonnelNumberThatCannotNameAFileKeepsItsTaxOutOfTheFolder) {
  Export("fr01.dbf", 2016, {Tax("../x", 3, {{"NALOG", 30.0}})}, 146);
  Open(2016);
  Run(true);
  EXPECT_EQ(Texts().back(),
            "Табельный номер \"../x\" не годится для имени файла: суммы налога по ставкам 30% и 15% не сохранены!");
  EXPECT_FALSE(os::FileExists(Dir() / "x.rez"));
  EXPECT_FALSE(AccountOf(2016, "../x").empty());
}

// A program stopped at any write of the import leaves the year as before or as after it:
// before 2014 the import adds to the stored sums, so a file half taken and taken again counted
// the first persons twice.
TEST_F(IncomeTax, AnImportKilledAtAnyWriteTakesAllOrNothing) {
  std::vector<Row> rows{Tax("      1", 0, {{"SUM_DOX1", 5.0}, {"PD_NAL", 1.0}})};
  for (int i = 1; i <= 8; ++i)
    rows.push_back(Tax(std::to_string(7000 + i), 0, {{"FAM", std::string("Ёлкин-") + std::to_string(i)}, {"SUM_DOX1", 100.0 * i}}));
  Export("fr01.dbf", 2012, rows, 146);
  Table(2012, "NAL_SUM.DBF", {{{"IDENT", 0.01}, {"PRZ", 0.0}, {"MES", 1.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 20042.01}}});
  Card();
  Accounts(2012, {Account("ИВАНОВ", "      1", 0.01, Named())});
  const fs::path pristine = Dir().parent_path() / (Dir().filename().string() + "-pristine");
  fs::remove_all(pristine);
  fs::create_directories(pristine);
  fs::copy(YearFolder(2012), pristine / "year", fs::copy_options::recursive);
  fs::copy(Import(), pristine / "import", fs::copy_options::recursive);
  auto restore = [&] {
    fs::remove_all(YearFolder(2012));
    fs::remove_all(Import());
    fs::copy(pristine / "year", YearFolder(2012), fs::copy_options::recursive);
    fs::copy(pristine / "import", Import(), fs::copy_options::recursive);
  };
  // The accounts and the income of the year as the files hold them.
  auto state = [&] {
    std::string out = std::to_string(Rows(2012, "sps_ls.dbf").size()) + " accounts;";
    double income = 0;
    for (const Row& r : Rows(2012, "NAL_SUM.DBF")) income += Num(r.at("SUM_DOX"));
    return out + tx::Format(" income %.2f", income);
  };
  auto run = [&](long dieAt) {
    const pid_t pid = fork();
    if (pid == 0) {
      dbf::testing::AfterFork();
      StartYear(2012);
      PerOtch->RadioGroup2->SetItemIndex(0);
      H().QueueReply(vcl::IDOK);
      if (dieAt > 0) dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + dieAt);
      payroll::ImportIncomeTaxData(1);
      dbf::EndCommand();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  };
  const std::string before = state();
  ASSERT_EQ(run(0), 0);
  const std::string after = state();
  ASSERT_EQ(after, "9 accounts; income 23647.01");
  int kills = 0;
  for (long n = 1;; ++n) {
    restore();
    const int rc = run(n);
    if (rc == 0) break;
    ASSERT_EQ(rc, 86) << "write " << n;
    ++kills;
    dbf::RecoverFolder(YearFolder(2012));
    const std::string now = state();
    EXPECT_TRUE(now == before || now == after) << "killed at write " << n << ": " << now;
    // The user takes the file again when it is still offered.
    if (os::FileExists(Import() / "fr01.dbf")) {
      ASSERT_EQ(run(0), 0);
      EXPECT_EQ(state(), after) << "taken again after the kill at write " << n;
    }
    ASSERT_LT(n, 400);
  }
  EXPECT_GT(kills, 3);
  fs::remove_all(pristine);
}

TEST_F(IncomeTax, RefusedDialogOrMissingFileChangesNothing) {
  Export("fr01.dbf", 2013, {Tax("      1", 0)}, 146);
  Open(2013);
  H().QueueReply(vcl::IDOK);
  H().QueueDialog("PerOtch", DialogAnswer::Cancel());
  MainWindow->N70Click();
  EXPECT_TRUE(ExportLeft("fr01.dbf"));
  H().QueueReply(vcl::IDCANCEL);
  EXPECT_EQ(payroll::ImportIncomeTaxData(1), 0);
  std::filesystem::remove(Import() / "fr01.dbf");
  H().QueueReply(vcl::IDOK);
  EXPECT_EQ(payroll::ImportIncomeTaxData(1), 0);
  EXPECT_EQ(Texts().back(), "Файл приема отсутствует!!Повторите экспорт из программы Тескарон!");
  std::filesystem::remove_all(Import());
  H().QueueReply(vcl::IDOK);
  EXPECT_EQ(payroll::ImportIncomeTaxData(1), 0);
  EXPECT_EQ(Texts().back(), "Неверный путь к файлу приема!!");
}

}  // namespace
}  // namespace payrolltest
