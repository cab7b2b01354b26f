// The corrections of reported earnings: what each reporting year shows in the two dialogs,
// and the month rows of the current account kept by "Добавить", "Удалить" and "Продолжить".
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "ledgers/FormKorr.h"
#include "ledgers/FormKorrSum.h"
#include "platform/vcl/application.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::Row;
using vcl::DialogAnswer;

// What one reporting year must show. headingEnd is compared just where secondBlock is true, so the
// years without that block leave it empty.
struct KorrCase {
  int year;
  bool secondBlock;
  bool funded;
  const char* headingEnd;
};

// One form goes through the years in turn, so ApplyYear has to undo what the year before it set:
// the second block is off for 2015, on for 2013, 2011 and 2010, and off again for 2009.
TEST(FormKorrYears, BlocksAndHeadingsByYear) {
  TFormKorr f;
  const KorrCase cases[] = {{2015, false, false, ""},
                            {2013, true, true, " для Гражданско-правовой договор (основ)"},
                            {2011, true, true, " в случае смешанного тарифа"},
                            {2010, true, true, " в случае смешанного тарифа"},
                            {2009, false, true, ""}};
  for (const KorrCase& c : cases) {
    f.ApplyYear(c.year);
    EXPECT_EQ(f.Label2->Visible(), c.secondBlock) << c.year;
    EXPECT_EQ(f.EditStrd[3]->Visible(), c.secondBlock) << c.year;
    EXPECT_EQ(f.EditNkpd[0]->Visible(), c.secondBlock) << c.year;
    EXPECT_EQ(f.QuarterLabelsD[1]->Visible(), c.secondBlock) << c.year;
    // The funded part is checked apart from the second block because 2009 shows the one without
    // the other.
    EXPECT_EQ(f.LabelNkp->Visible(), c.funded) << c.year;
    EXPECT_EQ(f.EditNkp[2]->Visible(), c.funded) << c.year;
    EXPECT_TRUE(f.EditStr[0]->Visible());
    if (c.secondBlock) {
      EXPECT_EQ(f.Label2->Caption(),
                std::string("Суммы начисленных страховых взносов указанных в предыдущем отчете в ПФ") +
                    c.headingEnd);
    }
  }
  EXPECT_EQ(f.Caption(), "Корректируемые налоги");
}

TEST(FormKorrSumYears, ColumnsAndLowerGridByYear) {
  TFormKorrSum f;
  // The deduced return type makes this a copy of the column, not a reference, so col has to be
  // called again after ApplyYear to see the new titles and visibility.
  auto col = [&f](const char* field) { return *f.DBGridEh1->ColumnByField(field); };
  // The same two columns change meaning with the year: who pays in 2001, which pension in 2013. In
  // 2016 the second is hidden and the first is titled by tariff.
  f.ApplyYear(2001);
  EXPECT_EQ(col("SUMMA6").title, "Сведения о доначисленных страховых взносах|Уплачиваемые страхователем");
  EXPECT_EQ(col("SUMMA7").title, "Сведения о доначисленных страховых взносах|Уплачиваемые из заработка ЗЛ");
  EXPECT_TRUE(col("SUMMA7").visible);
  EXPECT_FALSE(f.Panel1->Visible());
  f.ApplyYear(2013);
  EXPECT_EQ(col("SUMMA6").title, "Сведения о доначисленных страховых взносах|На страховую пенсию");
  EXPECT_EQ(col("SUMMA7").title, "Сведения о доначисленных страховых взносах|На накопительную пенсию");
  EXPECT_TRUE(f.Panel1->Visible());
  f.ApplyYear(2016);
  EXPECT_FALSE(col("SUMMA7").visible);
  EXPECT_EQ(col("SUMMA6").title,
            "Сведения о доначисленных страховых взносах|По тарифу страховых взносов на сумму выплат и иных "
            "вознаграждений, входящих в базу, не превышающую предельную");
  EXPECT_TRUE(f.Panel1->Visible());
  // 2017 differs from 2016 in the lower panel, which is hidden again as in 2001.
  f.ApplyYear(2017);
  EXPECT_FALSE(f.Panel1->Visible());
  // The paid contributions are kept but not shown.
  EXPECT_FALSE(col("SUMMA8").visible);
  EXPECT_FALSE(col("UPL2").visible);
  EXPECT_EQ(col("SUMMA3").title,
            "Входящая в базу для  начисления страховых взносов|не превышающую предельную|В том числе  по "
            "гражданско-правовым  договорам");
  EXPECT_EQ(f.DBGridEh1->ColumnByField("MONTH")->pickList.size(), 12u);
  // The lower grid's month list starts with an empty entry.
  EXPECT_EQ(f.DBGridEh2->ColumnByField("MONTH")->pickList.front(), "");
  EXPECT_EQ(f.DBGridEh2->ColumnByField("TYP")->pickList,
            (std::vector<std::string>{"В3.1", "В3.2", "В3.3", "В3.4", "О4"}));
}

// Two accounts with three correction rows, one of them the other account's, so a filter that fails
// shows up as a wrong count.
class Corrections : public ProgramFixture {
 protected:
  // The tables must be written before StartYear, which opens them. Account 0.01 is left current. A
  // failing ASSERT here returns from Open alone; the calling test would run on.
  void Open(int year) {
    WriteTable(YearFolder(year), "sps_ls.dbf",
               {Account("ИВАНОВ", "      1", 0.01), Account("ПЕТРОВ", "      2", 0.02)});
    // The file order is not the month order: account 0.01 has month 9 before month 2. The tests
    // index KorRows by file order: 0 is account 0.02, 1 is month 9, 2 is month 2.
    WriteTable(YearFolder(year), "SPS_kor.DBF",
               {{{"IDENT", 0.02}, {"MONTH", 5.0}, {"SUMMA1", 1.0}},
                {{"IDENT", 0.01}, {"MONTH", 9.0}, {"SUMMA1", 900.0}},
                {{"IDENT", 0.01}, {"MONTH", 2.0}, {"SUMMA1", 200.0}}});
    StartYear(year);
    ASSERT_TRUE(Spisok_ls->AdsSpsLs->Locate("IDENT", {dbf::Value(0.01)}));
  }
  // Reads through a table object of its own with no filter or order set, so the rows of both
  // accounts come back in file order, whatever the program's own table is filtered to.
  std::vector<Row> KorRows(int year) {
    dbf::Table t("check");
    t.SetDatabaseName(YearFolder(year));
    t.SetTableName("SPS_kor.DBF");
    t.Open();
    std::vector<Row> rows;
    for (t.First(); !t.Eof(); t.Next())
      rows.push_back({{"IDENT", t.FieldByName("IDENT").AsFloat()}, {"MONTH", t.FieldByName("MONTH").AsFloat()},
                      {"SUMMA1", t.FieldByName("SUMMA1").AsFloat()}});
    return rows;
  }
};

TEST_F(Corrections, TheAccountsRowsInMonthOrderCountedAlone) {
  Open(2016);
  EXPECT_TRUE(ledgers::FilterEarningsCorrections());
  dbf::Table& kor = *Spisok_ls->KorrTable2017;
  // Account 0.02's row is not counted, and month 2 comes before month 9 although it was written
  // after it.
  EXPECT_EQ(kor.RecordCount(), 2);
  kor.First();
  EXPECT_EQ(kor.FieldByName("MONTH").AsInteger(), 2);
  kor.Next();
  EXPECT_EQ(kor.FieldByName("MONTH").AsInteger(), 9);
  EXPECT_EQ(Spisok_ls->KorrDopTable->RecordCount(), 0);
  // An empty table counts 0 with or without a filter, so the filter itself is checked too.
  EXPECT_TRUE(Spisok_ls->KorrDopTable->Filtered());
}

TEST_F(Corrections, AddedRowIsKeptOnceTypedIntoAndFilledInTheGrid) {
  Open(2016);
  ledgers::FilterEarningsCorrections();
  // The new row is the grid's last until it is posted, then it takes its place in month order.
  H().QueueDialog("FormKorrSum", DialogAnswer::Click("Button1"));
  // Cell rows count from 0: the account's two rows are 0 and 1, the new one is 2. The click before
  // left the dialog open, so this answer goes to the same showing.
  H().QueueDialog("FormKorrSum", DialogAnswer::Cancel({{"DBGridEh1.Cell[2,MONTH]", "4"},
                                                      {"DBGridEh1.Cell[2,SUMMA1]", "400"}}));
  FormKorrSum->ShowModal();
  auto rows = KorRows(2016);
  // Three rows from Open and the new one, which is appended and so stands last in the file, though
  // month order puts it between 2 and 9.
  ASSERT_EQ(rows.size(), 4u);
  // The account was never typed; the new row gets it from the current account.
  EXPECT_EQ(std::get<double>(rows[3]["IDENT"]), 0.01);
  EXPECT_EQ(std::get<double>(rows[3]["MONTH"]), 4);
  EXPECT_EQ(std::get<double>(rows[3]["SUMMA1"]), 400);
  EXPECT_EQ(Spisok_ls->KorrTable2017->State(), dbf::TableState::Browse);
  EXPECT_TRUE(FormKorrSum->Panel1->Visible());
  Spisok_ls->KorrTable2017->First();
  EXPECT_EQ(Spisok_ls->KorrTable2017->FieldByName("MONTH").AsInteger(), 2);

  // A row added and left empty never reaches the tables (it was kept with only the account,
  // month 0, and shown as an empty row); however it is left, and however often "Добавить" is
  // pressed on it, there is one new row at most.
  using Answers = std::vector<DialogAnswer>;
  // The lists end in Cancel because the button clicks leave the dialog open.
  const std::pair<const char*, Answers> untouched[] = {
      {"Добавить, Продолжить", {DialogAnswer::Click("Button1"), DialogAnswer::Cancel()}},
      {"lower Добавить, Продолжить", {DialogAnswer::Click("Button3"), DialogAnswer::Cancel()}},
      {"Добавить twice", {DialogAnswer::Click("Button1"), DialogAnswer::Click("Button1"), DialogAnswer::Cancel()}},
      {"Down on the new row", {DialogAnswer::Click("Button1"), DialogAnswer::Cancel({{"DBGridEh1.Key", "Down"}})}},
      {"Добавить, Удалить", {DialogAnswer::Click("Button1"), DialogAnswer::Click("Button2"), DialogAnswer::Cancel()}},
  };
  // The cases share the tables, so a row leaked by one also breaks the counts of those after it.
  for (const auto& [name, answers] : untouched) {
    SCOPED_TRACE(name);
    for (const DialogAnswer& a : answers) H().QueueDialog("FormKorrSum", a);
    FormKorrSum->ShowModal();
    EXPECT_EQ(KorRows(2016).size(), 4u);
    EXPECT_EQ(ReadRows(YearFolder(2016), "SPS_ko_dp.DBF", {"IDENT"}).size(), 0u);
    EXPECT_EQ(Spisok_ls->KorrTable2017->State(), dbf::TableState::Browse);
    EXPECT_EQ(Spisok_ls->KorrDopTable->State(), dbf::TableState::Browse);
    // Months 2, 4 and 9; the fourth row of the file is the other account's.
    EXPECT_EQ(Spisok_ls->KorrTable2017->RecordCount(), 3);
  }

  // "Добавить" twice and a value typed: one new row of the account, with what was typed; so
  // in the lower grid.
  H().QueueDialog("FormKorrSum", DialogAnswer::Click("Button1"));
  // The second click finds the new row untouched and adds no other, so the typed cell is row 3,
  // right after the account's rows 0 to 2.
  H().QueueDialog("FormKorrSum", DialogAnswer::Click("Button1"));
  // Adding below must leave the upper grid's empty new row standing, since a value is typed into
  // it afterwards.
  H().QueueDialog("FormKorrSum", DialogAnswer::Click("Button3"));
  H().QueueDialog("FormKorrSum", DialogAnswer::Cancel({{"DBGridEh1.Cell[3,SUMMA1]", "7"},
                                                      {"DBGridEh2.Cell[0,TYP]", "В3.1"}}));
  FormKorrSum->ShowModal();
  rows = KorRows(2016);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(std::get<double>(rows[4]["IDENT"]), 0.01);
  EXPECT_EQ(std::get<double>(rows[4]["SUMMA1"]), 7);
  auto dop = ReadRows(YearFolder(2016), "SPS_ko_dp.DBF", {"IDENT", "TYP"});
  ASSERT_EQ(dop.size(), 1u);
  EXPECT_EQ(std::get<double>(dop[0]["IDENT"]), 0.01);
  EXPECT_EQ(std::get<std::string>(dop[0]["TYP"]), "В3.1");
}

TEST_F(Corrections, DeleteTakesTheGridsRowOnly) {
  Open(2018);
  ledgers::FilterEarningsCorrections();
  // Row 1 of the grid is month 9, as the grid is in month order. The other account's row and month
  // 2 have to survive.
  H().QueueDialog("FormKorrSum", DialogAnswer::Click("Button2", {{"DBGridEh1.Row", "1"}}));
  H().QueueDialog("FormKorrSum", DialogAnswer::Cancel());
  FormKorrSum->ShowModal();
  // The deletion asks no question.
  EXPECT_TRUE(H().Boxes().empty());
  auto rows = KorRows(2018);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::get<double>(rows[0]["IDENT"]), 0.02);
  EXPECT_EQ(std::get<double>(rows[1]["MONTH"]), 2);
  EXPECT_FALSE(FormKorrSum->Panel1->Visible());
  EXPECT_FALSE(FormKorrSum->DBGridEh1->ColumnByField("SUMMA7")->visible);
}

TEST_F(Corrections, ContinueKeepsAnEditOfAnExistingRow) {
  Open(2016);
  ledgers::FilterEarningsCorrections();
  // Grid row 0 is month 2, the third record of the file, hence index 2 below. Closing the dialog
  // alone must write 250 over 200.
  H().QueueDialog("FormKorrSum", DialogAnswer::Cancel({{"DBGridEh1.Cell[0,SUMMA1]", "250"}}));
  FormKorrSum->ShowModal();
  EXPECT_EQ(std::get<double>(KorRows(2016)[2]["SUMMA1"]), 250);
}

}  // namespace
