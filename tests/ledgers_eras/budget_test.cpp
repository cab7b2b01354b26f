// Budget-sphere pay records: the set-up of sps_bud.dbf (and of its old layout from 2024),
// the record commands of the window, and the record editor.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "ledgers/BudgetRecords.h"
#include "ledgers/FormAddBudg.h"
#include "ledgers/FormSpsBudg.h"
#include "ledgers/FormSumBud.h"
#include "records/FormSprav.h"
#include "platform/dbf/sharing.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::Row;
using vcl::DialogAnswer;

struct Line {
  double ident;
  int month;
  int poz;
  std::string kod;
};

class Budget : public ProgramFixture {
 protected:
  // The old layout: the current one without its last field (27 fields).
  void WriteOldTable(const fs::path& file, std::vector<Row> rows) {
    auto fields = core::LayoutOf("sps_bud.dbf").fields;
    fields.pop_back();
    ASSERT_EQ(fields.size(), 27u);
    fs::create_directories(file.parent_path());
    dbf::Table::CreateFile(file, fields);
    dbf::Table t("old");
    t.SetDatabaseName(file.parent_path());
    t.SetTableName(file.filename().string());
    t.Open();
    AppendRows(t, rows);
    t.Close();
  }
  static int FieldsOf(const fs::path& file) { return static_cast<int>(dbf::Table::ReadFieldDefs(file).size()); }
  static std::vector<Row> Read(const fs::path& file, const std::vector<std::string>& fields) {
    return ReadRows(file.parent_path(), file.filename().string(), fields);
  }
  std::vector<Line> Lines(int year, const std::string& file) {
    std::vector<Line> out;
    for (auto& r : Read(YearFolder(year) / file, {"IDENT", "MONTH", "POZ", "KOD"}))
      out.push_back({std::get<double>(r["IDENT"]), static_cast<int>(std::get<double>(r["MONTH"])),
                     static_cast<int>(std::get<double>(r["POZ"])), std::get<std::string>(r["KOD"])});
    return out;
  }
  std::vector<std::string> Codes(int year, const std::string& file) {
    std::vector<std::string> out;
    for (const Line& l : Lines(year, file)) out.push_back(l.kod);
    return out;
  }

  // Account 0.01 with two March records (positions 1 and 2) and an April record numbered 0
  // beside one numbered 1; each record has one payment and one hours row, and so does
  // account 0.02 in March, position 2.
  void OpenWithRecords(int year) {
    WriteRecords(year);
    StartYear(year);
    ASSERT_TRUE(Spisok_ls->AdsSpsLs->Locate("IDENT", {dbf::Value(0.01)}));
  }
  void WriteRecords(int year) {
    WriteTable(YearFolder(year), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01), Account("ПЕТРОВ", "      2", 0.02)});
    auto record = [year](double ident, int month, int poz, int day, Row more = {}) {
      Row r{{"IDENT", ident}, {"MONTH", double(month)}, {"POZ", double(poz)}, {"YEAR", double(year)},
            {"DATA_N", *tx::Date::FromYmd(year, month, day)}};
      for (auto& [k, v] : more) r[k] = v;
      return r;
    };
    WriteTable(YearFolder(year), "sps_bud.dbf",
               {record(0.01, 3, 1, 1, {{"VRED", 3.1}, {"OTDEL", std::string("Из зарплаты")}, {"PODRAZD", std::string("77")}}),
                record(0.01, 3, 2, 15), record(0.01, 4, 0, 1), record(0.01, 4, 1, 2), record(0.02, 3, 2, 1)});
    std::vector<Row> lines;
    for (auto [ident, month, poz, kod] : std::vector<std::tuple<double, int, int, const char*>>{
             {0.01, 3, 1, "A1"}, {0.01, 3, 2, "A2"}, {0.01, 4, 0, "B0"}, {0.01, 4, 1, "B1"}, {0.02, 3, 2, "C2"}})
      lines.push_back({{"IDENT", ident}, {"MONTH", double(month)}, {"POZ", double(poz)},
                       {"KOD", std::string(kod)}, {"SUMMA", 10.0}});
    WriteTable(YearFolder(year), "sum_bud.dbf", lines);
    WriteTable(YearFolder(year), "chs_bud.dbf", lines);
    WriteTable(Dir() / "spr", "OTDEL.DBF", {{{"NOMER", std::string("5")}, {"NAME", std::string("Бухгалтерия")}}});
    WriteTable(Dir() / "spr", "kod_vpl.dbf",
               {{{"NAME", std::string("Оклад")}, {"TIP", std::string("1")}},
                {{"NAME", std::string("Премия")}, {"TIP", std::string("2")}}});
  }
  void Records() { MainWindow->MainMenu1->FindItem("Лицевой счет/Бюджетные данные ЕФС-1 1.3")->UserClick(); }
  // "ident/month/poz code" of every row of `file`, in file order.
  std::vector<std::string> Keys(int year, const std::string& file) {
    std::vector<std::string> out;
    for (const Line& l : Lines(year, file)) out.push_back(tx::Format("%.2f/%i/%i %s", l.ident, l.month, l.poz, l.kod.c_str()));
    return out;
  }
  std::vector<std::string> RecordKeys(int year) {
    std::vector<std::string> out;
    for (auto& r : Read(YearFolder(year) / "sps_bud.dbf", {"IDENT", "MONTH", "POZ"}))
      out.push_back(tx::Format("%.2f/%i/%i", std::get<double>(r["IDENT"]), static_cast<int>(std::get<double>(r["MONTH"])),
                               static_cast<int>(std::get<double>(r["POZ"]))));
    return out;
  }
  // The tables of OpenWithRecords again, in a fresh program.
  void Reopen(int year) {
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    fs::remove_all(YearFolder(year));
    H().ClearBoxes();
    OpenWithRecords(year);
  }
  const std::vector<std::string> kRecords{"0.01/3/1", "0.01/3/2", "0.01/4/0", "0.01/4/1", "0.02/3/2"};
  const std::vector<std::string> kLines{"0.01/3/1 A1", "0.01/3/2 A2", "0.01/4/0 B0", "0.01/4/1 B1", "0.02/3/2 C2"};
};

TEST_F(Budget, OldLayoutFrom2024IsReplacedAndItsRowsKeptInBak) {
  WriteOldTable(YearFolder(2024) / "sps_bud.dbf", {{{"IDENT", 0.01}, {"MONTH", 3.0}}});
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  StartYear(2024);
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text,
            "Старый формат данных по ЕФС-1 р.1.3 необходимо повторить сброс данных из Тескарон!");
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_EQ(Read(YearFolder(2024) / "BAK" / "sps_bud.dbf", {"IDENT"}).size(), 1u);
  EXPECT_EQ(FieldsOf(YearFolder(2024) / "sps_bud.dbf"), 28);
  EXPECT_TRUE(FormSpsBudg->Budg->Active());
  EXPECT_TRUE(FormSpsBudg->Budg->IsEmpty());
  EXPECT_EQ(FormSpsBudg->Budg->IndexName(), "sps_bd1");
  EXPECT_EQ(FormSpsBudg->SumBud->IndexName(), "sum_bd1");
  EXPECT_EQ(FormSpsBudg->ChsBud->IndexName(), "chs_bd1");
}

TEST_F(Budget, EmptyOldLayoutIsReplacedSilentlyAndBefore2024Kept) {
  WriteOldTable(YearFolder(2024) / "sps_bud.dbf", {});
  WriteOldTable(YearFolder(2023) / "sps_bud.dbf", {{{"IDENT", 0.01}}});
  for (int y : {2023, 2024}) WriteTable(YearFolder(y), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  StartYear(2024);
  EXPECT_TRUE(H().Boxes().empty());
  EXPECT_FALSE(fs::exists(YearFolder(2024) / "BAK"));
  EXPECT_EQ(FieldsOf(YearFolder(2024) / "sps_bud.dbf"), 28);

  vcl::App().DestroyForms();
  fs::current_path(Dir());
  StartYear(2023);
  EXPECT_TRUE(H().Boxes().empty());
  EXPECT_EQ(FieldsOf(YearFolder(2023) / "sps_bud.dbf"), 27);
  EXPECT_EQ(FormSpsBudg->Budg->RecordCount(), 1);
}

TEST_F(Budget, AnOldTemplateDoesNotReplaceTheTable) {
  WriteOldTable(Dir() / "sps_bud.dbf", {});
  WriteOldTable(YearFolder(2024) / "sps_bud.dbf", {{{"IDENT", 0.01}}});
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  StartYear(2024);
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_NE(H().Boxes()[0].text.find("sps_bud.dbf"), std::string::npos);
  EXPECT_EQ(FormSpsBudg->Budg->RecordCount(), 1);
  EXPECT_FALSE(fs::exists(YearFolder(2024) / "BAK"));
}

TEST_F(Budget, EmptyListIsRefused) {
  StartYear(2024);
  Records();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Нет ни одного ЛС!");
  EXPECT_TRUE(H().ModalForms().empty());
}

TEST_F(Budget, FiltersOfOtherSubsystems) {
  OpenWithRecords(2024);
  FormSpsBudg->FilterBudgetRecords();
  dbf::Table& b = *FormSpsBudg->Budg;
  EXPECT_EQ(b.RecordCount(), 4);
  ASSERT_TRUE(b.Locate("MONTH;POZ", {dbf::Value(4.0), dbf::Value(0.0)}));
  FormSpsBudg->FilterBudgetSums(0);
  EXPECT_EQ(FormSpsBudg->SumBud->Filter(), "Ident==           0.01 and month==4");
  EXPECT_EQ(FormSpsBudg->SumBud->RecordCount(), 2);
  FormSpsBudg->FilterBudgetHours(1);
  EXPECT_EQ(FormSpsBudg->ChsBud->Filter(), "Ident==           0.01 and month==4 and poz==1");
  EXPECT_EQ(FormSpsBudg->ChsBud->RecordCount(), 1);
}

TEST_F(Budget, PaymentsOfTheSecondRecordOnly) {
  OpenWithRecords(2024);
  H().QueueDialog("FormSpsBudg", DialogAnswer::Click("N2", {{"DBGridEh1.Row", "1"}}));
  H().QueueDialog("FormSumBud", DialogAnswer::Cancel());
  H().QueueDialog("FormSpsBudg", DialogAnswer::Cancel());
  Records();
  EXPECT_EQ(FormSpsBudg->Caption(),
            "Сведения о заработной плате и условиях осуществления деятельности работников "
            "государственных (муниципальных) учреждений ");
  dbf::Table& sums = *FormSpsBudg->SumBud;
  ASSERT_EQ(sums.RecordCount(), 1);
  EXPECT_EQ(sums.FieldByName("KOD").AsString(), "A2");
}

TEST_F(Budget, AddedPaymentCarriesTheRecordsKeyAndF3PicksItsCode) {
  OpenWithRecords(2024);
  H().QueueDialog("FormSpsBudg", DialogAnswer::Click("N2", {{"DBGridEh1.Row", "1"}}));
  H().QueueDialog("FormSumBud", DialogAnswer::Click("N1"));
  // F3 in the amount column does nothing; in the code column it opens the picker.
  H().QueueDialog("FormSumBud", DialogAnswer::Cancel({{"DBGridEh1.Cell[1,SUMMA]", "55"},
                                                     {"DBGridEh1.Key", "F3"},
                                                     {"DBGridEh1.SelectedIndex", "0"},
                                                     {"DBGridEh1.Key", "F3"}}));
  H().QueueDialog("FormSprav", DialogAnswer::Ok({{"DBGridEh1.Row", "1"}}));
  H().QueueDialog("FormSpsBudg", DialogAnswer::Cancel());
  Records();
  EXPECT_EQ(FormSprav->Caption(), "Виды выплат");
  EXPECT_FALSE(FormSprav->NalSprav->Active());
  auto lines = Lines(2024, "sum_bud.dbf");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5].ident, 0.01);
  EXPECT_EQ(lines[5].month, 3);
  EXPECT_EQ(lines[5].poz, 2);
  EXPECT_EQ(lines[5].kod, "2");
  EXPECT_EQ(std::get<double>(Read(YearFolder(2024) / "sum_bud.dbf", {"SUMMA"})[5]["SUMMA"]), 55);
}

TEST_F(Budget, DeletingARecordTakesItsOwnRowsOnly) {
  OpenWithRecords(2024);
  H().QueueReply(vcl::IDCANCEL);
  H().QueueDialog("FormSpsBudg", DialogAnswer::Click("N4", {{"DBGridEh1.Row", "1"}}));
  H().QueueReply(vcl::IDOK);
  H().QueueDialog("FormSpsBudg", DialogAnswer::Click("N4", {{"DBGridEh1.Row", "1"}}));
  H().QueueDialog("FormSpsBudg", DialogAnswer::Cancel());
  Records();
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_EQ(H().Boxes()[0].text, "Вы действительно хотите удалить запись?");
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_EQ(Codes(2024, "sum_bud.dbf"), (std::vector<std::string>{"A1", "B0", "B1", "C2"}));
  EXPECT_EQ(Codes(2024, "chs_bud.dbf"), (std::vector<std::string>{"A1", "B0", "B1", "C2"}));
  EXPECT_EQ(Read(YearFolder(2024) / "sps_bud.dbf", {"IDENT"}).size(), 4u);
}

TEST_F(Budget, ARecordNumberedZeroTakesOnlyItsOwnRows) {
  OpenWithRecords(2024);
  // Grid order is by start date: March 1, March 15, April 1 (number 0), April 2.
  H().QueueDialog("FormSpsBudg", DialogAnswer::Click("N3", {{"DBGridEh1.Row", "2"}}));
  H().QueueDialog("FormBudgDay", DialogAnswer::Cancel());
  H().QueueReply(vcl::IDOK);
  H().QueueDialog("FormSpsBudg", DialogAnswer::Click("N4", {{"DBGridEh1.Row", "2"}}));
  H().QueueDialog("FormSpsBudg", DialogAnswer::Cancel());
  Records();
  EXPECT_EQ(FormSpsBudg->ChsBud->Filter(), "Ident==           0.01 and month==4 and poz==0");
  EXPECT_EQ(Codes(2024, "sum_bud.dbf"), (std::vector<std::string>{"A1", "A2", "B1", "C2"}));
  EXPECT_EQ(Codes(2024, "chs_bud.dbf"), (std::vector<std::string>{"A1", "A2", "B1", "C2"}));
}

TEST_F(Budget, ACopyGetsTheNextFreePosition) {
  OpenWithRecords(2024);
  // Copying position 1 of March, where 2 is taken, gives 3; copying it into May gives 2.
  H().QueueDialog("FormAddBudg", DialogAnswer::Ok());
  H().QueueDialog("FormSpsBudg", DialogAnswer::Click("N5", {{"DBGridEh1.Row", "0"}}));
  H().QueueDialog("FormAddBudg", DialogAnswer::Ok({{"SpinMonth.Value", "5"}}));
  H().QueueDialog("FormSpsBudg", DialogAnswer::Click("N5", {{"DBGridEh1.Row", "0"}}));
  H().QueueDialog("FormSpsBudg", DialogAnswer::Cancel());
  Records();
  auto rows = Read(YearFolder(2024) / "sps_bud.dbf", {"IDENT", "MONTH", "POZ", "VRED", "OTDEL"});
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(std::get<double>(rows[5]["MONTH"]), 3);
  EXPECT_EQ(std::get<double>(rows[5]["POZ"]), 3);
  EXPECT_EQ(std::get<double>(rows[5]["VRED"]), 3.1);
  EXPECT_EQ(std::get<std::string>(rows[5]["OTDEL"]), "Из зарплаты");
  EXPECT_EQ(std::get<double>(rows[6]["MONTH"]), 5);
  EXPECT_EQ(std::get<double>(rows[6]["POZ"]), 2);
  EXPECT_EQ(std::get<double>(rows[6]["IDENT"]), 0.01);
  // The payments are not copied.
  EXPECT_EQ(Lines(2024, "sum_bud.dbf").size(), 5u);
}

TEST_F(Budget, ChangingARecord) {
  OpenWithRecords(2024);
  H().QueueDialog("FormAddBudg", DialogAnswer::Ok({{"EditPodrazd.Text", "5"},
                                                  {"ComboVred.Text", "3.2"},
                                                  {"RadioTrud.ItemIndex", "2"},
                                                  {"CalcStvk.Value", "0.5"},
                                                  {"CheckNStg.Checked", "True"}}));
  H().QueueDialog("FormSpsBudg", DialogAnswer::Click("N1", {{"DBGridEh1.Row", "0"}}));
  H().QueueDialog("FormSpsBudg", DialogAnswer::Cancel());
  Records();
  EXPECT_TRUE(FormAddBudg->CheckNStg->Visible());
  auto rows = Read(YearFolder(2024) / "sps_bud.dbf", {"PODRAZD", "OTDEL", "VRED", "TRUD", "STVK", "N_STG"});
  EXPECT_EQ(std::get<std::string>(rows[0]["PODRAZD"]), "5");
  EXPECT_EQ(std::get<std::string>(rows[0]["OTDEL"]), "Бухгалтерия");
  EXPECT_EQ(std::get<double>(rows[0]["VRED"]), 3.2);
  EXPECT_EQ(std::get<double>(rows[0]["TRUD"]), 2);
  EXPECT_EQ(std::get<double>(rows[0]["STVK"]), 0.5);
  EXPECT_EQ(std::get<double>(rows[0]["N_STG"]), 1);
}

// A record changed into another month keeps its position there when it is free and takes
// the next free one otherwise; its payments and hours go with it. Left under the old key they
// belonged to no record, and a key another record of the month holds made the two share
// their payments ("Удалить" of one took both).
TEST_F(Budget, ARecordMovedToAnotherMonthTakesAFreePositionAndItsRows) {
  struct Case {
    int row;  // grid order by start date: 3/1, 3/2, 4/0, 4/1
    int month;
    const char* record;  // its key afterwards
    size_t index;        // its place in the files
  };
  const Case cases[] = {
      {3, 3, "0.01/3/3", 3},  // positions 1 and 2 of March are taken
      {0, 4, "0.01/4/2", 0},  // position 1 of April is taken
      {1, 5, "0.01/5/2", 1},  // May is free; the other account's 3/2 is no clash
      {2, 3, "0.01/3/0", 2},  // a record numbered 0 keeps its number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    Reopen(2024);
    const std::string row = std::to_string(c.row);
    H().QueueDialog("FormAddBudg", DialogAnswer::Ok({{"SpinMonth.Value", std::to_string(c.month)}}));
    H().QueueDialog("FormSpsBudg", DialogAnswer::Click("N1", {{"DBGridEh1.Row", row}}));
    H().QueueDialog("FormSumBud", DialogAnswer::Cancel());
    H().QueueDialog("FormSpsBudg", DialogAnswer::Click("N2", {{"DBGridEh1.Row", row}}));
    H().QueueDialog("FormSpsBudg", DialogAnswer::Cancel());
    Records();
    EXPECT_TRUE(H().Boxes().empty());
    std::vector<std::string> records = kRecords, lines = kLines;
    records[c.index] = c.record;
    lines[c.index] = c.record + kLines[c.index].substr(kLines[c.index].find(' '));
    EXPECT_EQ(RecordKeys(2024), records);
    EXPECT_EQ(Keys(2024, "sum_bud.dbf"), lines);
    EXPECT_EQ(Keys(2024, "chs_bud.dbf"), lines);
    // "Суммы" of the moved record shows its own payment only.
    dbf::Table& sums = *FormSpsBudg->SumBud;
    ASSERT_EQ(sums.RecordCount(), 1);
    EXPECT_EQ(sums.FieldByName("KOD").AsString(), kLines[c.index].substr(kLines[c.index].find(' ') + 1));
  }
}

// A move killed at any write leaves the record, its payments and its hours all as they were
// or all moved (once the folder is recovered, as the next start does): never a record whose
// rows stayed under the old key, or rows under a key whose record has not moved yet.
TEST_F(Budget, AMoveKilledAtAnyWriteLeavesAllOldOrAllMoved) {
  const std::vector<std::string> moved{"0.01/3/1 A1", "0.01/3/2 A2", "0.01/4/0 B0", "0.01/3/3 B1", "0.02/3/2 C2"};
  std::vector<std::string> movedRecords = kRecords;
  movedRecords[3] = "0.01/3/3";
  int kills = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE("killed at write " + std::to_string(n));
    ASSERT_LT(n, 100);
    fs::remove_all(YearFolder(2024));
    WriteRecords(2024);
    const pid_t pid = fork();
    if (pid == 0) {
      dbf::testing::AfterFork();
      StartYear(2024);
      Spisok_ls->AdsSpsLs->Locate("IDENT", {dbf::Value(0.01)});
      H().QueueDialog("FormAddBudg", DialogAnswer::Ok({{"SpinMonth.Value", "3"}}));
      H().QueueDialog("FormSpsBudg", DialogAnswer::Click("N1", {{"DBGridEh1.Row", "3"}}));
      H().QueueDialog("FormSpsBudg", DialogAnswer::Cancel());
      dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + n);
      Records();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    dbf::RecoverFolder(YearFolder(2024));
    const bool isMoved = RecordKeys(2024) == movedRecords;
    if (!isMoved) {
      EXPECT_EQ(RecordKeys(2024), kRecords);
    }
    EXPECT_EQ(Keys(2024, "sum_bud.dbf"), isMoved ? moved : kLines);
    EXPECT_EQ(Keys(2024, "chs_bud.dbf"), isMoved ? moved : kLines);
    if (finished) {
      EXPECT_TRUE(isMoved);
      break;
    }
    ++kills;
  }
  EXPECT_GE(kills, 3);
}

TEST_F(Budget, EditorShowsTheRecordAndCancelLeavesIt) {
  OpenWithRecords(2023);
  H().QueueDialog("FormAddBudg", DialogAnswer::Cancel({{"ComboVred.Text", "4"}, {"SpinMonth.Value", "7"}}));
  H().QueueDialog("FormSpsBudg", DialogAnswer::Click("N1", {{"DBGridEh1.Row", "0"}}));
  H().QueueDialog("FormSpsBudg", DialogAnswer::Cancel());
  Records();
  EXPECT_FALSE(FormAddBudg->CheckNStg->Visible());
  EXPECT_EQ(FormAddBudg->LabelOtdel->Caption(), "Из зарплаты");
  auto rows = Read(YearFolder(2023) / "sps_bud.dbf", {"VRED", "MONTH"});
  EXPECT_EQ(std::get<double>(rows[0]["VRED"]), 3.1);
  EXPECT_EQ(std::get<double>(rows[0]["MONTH"]), 3);
}

// A harm class that is not a number is refused on "Продолжить" with the editor still open,
// the focus on it and the rest of the typing kept: mended, the record is written with all of
// it; given up ("Отказаться"), nothing is. Before, the box came after the editor had closed,
// and everything typed into it was lost.
TEST_F(Budget, HarmClassThatIsNoNumberIsRefusedWithTheEditorOpen) {
  OpenWithRecords(2024);
  struct Case {
    const char* what;
    const char* item;  // N1 changes the record, N5 copies it
    bool mended;
    std::size_t records;
    const char* dolg;  // of the first record, or of the copy
    double vred;
  };
  const Case cases[] = {{"changed, mended", "N1", true, 5, "444", 3.3},
                        {"copied, given up", "N5", false, 5, "444", 3.3},
                        {"copied, mended", "N5", true, 6, "555", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H().ClearBoxes();
    H().QueueDialog("FormAddBudg", DialogAnswer::Ok({{"EditDolg.Text", c.dolg}, {"ComboVred.Text", "3,1а"}}));
    if (c.mended) {
      H().QueueDialog("FormAddBudg", DialogAnswer::Ok({{"ComboVred.Text", tx::Format("%g", c.vred)}}));
    } else {
      H().QueueDialog("FormAddBudg", DialogAnswer::Cancel());
    }
    H().QueueDialog("FormSpsBudg", DialogAnswer::Click(c.item, {{"DBGridEh1.Row", "0"}}));
    H().QueueDialog("FormSpsBudg", DialogAnswer::Cancel());
    Records();
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
    EXPECT_EQ(H().Boxes()[0].text, "\"3,1а\" не является числом!");
    EXPECT_EQ(FormSpsBudg->Budg->State(), dbf::TableState::Browse);
    auto rows = Read(YearFolder(2024) / "sps_bud.dbf", {"DOLG", "VRED"});
    ASSERT_EQ(rows.size(), c.records);
    const Row& r = c.records == 6 ? rows[5] : rows[0];
    EXPECT_EQ(tx::Trim(std::get<std::string>(r.at("DOLG"))), c.dolg);
    EXPECT_EQ(std::get<double>(r.at("VRED")), c.vred);
  }
}

TEST(BudgetText, HarmClassText) {
  EXPECT_EQ(ledgers::HarmClassText(3.1), "3.1");
  EXPECT_EQ(ledgers::HarmClassText(2), "2");
  EXPECT_EQ(ledgers::HarmClassText(0), "0");
  EXPECT_EQ(ledgers::ParseHarmClass("3,4"), 3.4);
  EXPECT_FALSE(ledgers::ParseHarmClass("abc"));
  EXPECT_FALSE(ledgers::ParseHarmClass(""));
}

}  // namespace
