// The preferential service report and the lists of personal data, run from the menu: rows,
// print forms, the file for Верилон and what the user is told.
#include <gtest/gtest.h>

#include <fstream>

#include "lists_fixture.h"
#include "platform/text/codepage.h"
#include "reportout/Lists.h"

namespace {

using namespace lists_test;

// Each test opens a temporary year with its own accounts, clicks a menu item as a user would, and
// compares what the command leaves behind: the print table in the report folder, the prepared
// pages, their PDF text, the message boxes and the export file. A dialog answer has to be queued
// before the click that opens the dialog. The forms, the preview log and the StartRetireeEditor
// hook are shared state, so a test that runs several commands clears or restores them itself.
constexpr const char* kPreferential = "Отчеты/Без сброса в файл/Отчет по льготникам";
constexpr const char* kMissingInfo = "Отчеты/Без сброса в файл/Список лиц на которых не представлены сведения";
constexpr const char* kRetirees = "Отчеты/Сопровождаемые сбросом в файл/Список выходящих на пенсию";

// A service period is tied to its account by IDENT alone, so ident must equal the one given to
// Person. Conditions and longService may both be empty, which makes an ordinary period that the
// preferential report leaves out.
Row Stage(double ident, int poz, tx::Date from, tx::Date to, const char* conditions, const char* longService = "") {
  return {{"IDENT", ident}, {"POZ", static_cast<double>(poz)}, {"DATA_N", from}, {"DATA_E", to},
          {"OS_USL", conditions}, {"OSN_VSL", longService}, {"POZ_SPS", "23200000-1754а"}};
}

// Two selected accounts and one unselected. Their POZ numbers run against the order of the
// accounts, so that table order and print order can be told apart.
class Preferential : public ListsFixture {
 protected:
  void SetUp() override {
    ListsFixture::SetUp();
    // The department number is padded on the left to eight characters, while the account holds a
    // plain "12"; the lookup has to match the two. Department 99 of Петров has no row here, which
    // leads to the organisation's name.
    WriteTable(Dir() / "spr", "OTDEL.DBF", {{{"NOMER", "      12"}, {"NAME", "Литейный цех"}}});
    Open(2024,
         {Person("Иванов", 0.01, true, 0, {{"OTDEL", "12"}, {"DOLG", "литейщик"}, {"POZ", 2.0},
                                            {"STR_NOM", "112-233-445 95"}}),
          Person("Петров", 0.02, true, 0, {{"OTDEL", "99"}, {"POZ", 1.0}}),
          Person("Сидоров", 0.03, false, 0, {{"POZ", 3.0}})},
         {Stage(0.01, 1, D(2024, 2, 1), D(2024, 6, 30), "27-1"),
          Stage(0.01, 2, D(2024, 7, 1), D(2024, 12, 31), ""),
          Stage(0.02, 1, D(2024, 1, 1), D(2024, 12, 31), "", "ГДЛОТ"),
          Stage(0.03, 1, D(2024, 1, 1), D(2024, 12, 31), "27-1")});
  }
  // Only queues the answer, so it must come before Menu. The radio group counts from zero: quarter
  // 2 is sent as index 1.
  void Quarter(int q, int pack = 1) {
    H().QueueDialog("PerOtchPens2014", vcl::DialogAnswer::Ok({{"RadioGroup1.ItemIndex", std::to_string(q - 1)},
                                                              {"CSpinEdit1.Value", std::to_string(pack)}}));
  }
  // Read without an index, so the rows come in the order they were written, not in the POZ order
  // of the printed form.
  std::vector<std::string> Rows() {
    return PrintRows("rep_lg.DBF", {"POZ", "FAM", "DOLG", "WORK", "VSLG", "DATA_N", "OTDEL"});
  }
};

TEST_F(Preferential, QuarterRowsWithDepartmentOrOrganisation) {
  Quarter(1, 6);
  Menu(kPreferential);
  EXPECT_EQ(Previewed(), std::vector<std::string>{"rep_lg.frf"});
  EXPECT_EQ(Spisok_ls->PackNumber, 6);
  // Иванов's second period has neither conditions nor a long-service ground and gives no row, so
  // two accounts with three periods make two rows.
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "POZ=2 FAM=ИВАНОВ DOLG=ЛИТЕЙЩИК WORK=27-1 VSLG= DATA_N=01.02.2024 OTDEL=Литейный цех",
                        "POZ=1 FAM=ПЕТРОВ DOLG= WORK= VSLG=ГДЛОТ DATA_N=01.01.2024 OTDEL=ООО Ромашка"}));
  const std::string printed = PrintedText();
  EXPECT_LT(printed.find("ПЕТРОВ"), printed.find("ИВАНОВ"));  // POZ order
  EXPECT_NE(printed.find("за I квартал 2024 года"), std::string::npos) << printed;
  EXPECT_NE(printed.find("112-233-445 95"), std::string::npos);
  const std::string pdf = PdfText("rep_lg");
  for (const char* shown : {"Сведения о льготном стаже за I квартал 2024 года", "Литейный цех", "ЛИТЕЙЩИК",
                            "01.02.2024", "30.06.2024", "ГДЛОТ", "Периодов льготного стажа: 2"})
    EXPECT_NE(pdf.find(shown), std::string::npos) << shown << "\n" << pdf;
  // Сидоров has a qualifying period for the whole year; only the cleared PRIZ mark keeps him out.
  EXPECT_EQ(printed.find("СИДОРОВ"), std::string::npos);

  // The second quarter holds the end of Иванов's period; Петров's whole year neither starts
  // nor ends in it and is not listed.
  Quarter(2);
  Menu(kPreferential);
  // The table is filled anew on every run: the row of Петров from the first quarter is gone.
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "POZ=2 FAM=ИВАНОВ DOLG=ЛИТЕЙЩИК WORK=27-1 VSLG= DATA_N=01.02.2024 OTDEL=Литейный цех"}));
  EXPECT_NE(PrintedText().find("за II квартал 2024 года"), std::string::npos);
}

TEST_F(Preferential, EmptyQuarterPrintsNothingAndCancelKeepsTheTable) {
  Quarter(1);
  Menu(kPreferential);
  const auto first = Rows();
  ASSERT_EQ(first.size(), 2u);

  H().QueueDialog("PerOtchPens2014", vcl::DialogAnswer::Cancel());
  Menu(kPreferential);
  // A cancelled dialog must leave the rows of the previous run untouched, since the table is
  // emptied only after the answer.
  EXPECT_EQ(Rows(), first);

  // Nobody selected: the table is emptied and nothing is printed.
  UnselectAll();
  Quarter(3);
  Menu(kPreferential);
  EXPECT_TRUE(Rows().empty());
  // The preview log is cleared by Open and not between the runs, so its single entry is that of
  // the first quarter.
  EXPECT_EQ(Previewed().size(), 1u);
}

class PersonalLists : public ListsFixture {
 protected:
  // Called by the tests and not from SetUp, because some of them first change the card or the str
  // folder. Иванов has only ADR_REG and Петрова only ADR_PRG, which shows which address each list
  // takes.
  void OpenAccounts() {
    Open(2003,
         {Person("Иванов", 0.01, true, 0, {{"IMA", "Иван"}, {"OTCH", "Иванович"}, {"STR_NOM", "123-456-789 64"},
                                           {"DAT_BORN", D(1944, 3, 5)}, {"IND_REG", 142700.0},
                                           {"ADR_REG", "643,Московская обл,Ленинский р-н,Видное г,,Школьная ул,7,,15"}}),
          Person("Петрова", 0.02, true, 0, {{"IMA", "Анна"}, {"SEX", false}, {"DAT_BORN", D(1949, 12, 31)},
                                            {"ADR_PRG", "643,Москва г,,,,Тверская ул,1,,5"}, {"IND_PRG", 125009.0}}),
          Person("Сидоров", 0.03, false, 0)},
         {Stage(0.02, 1, D(2003, 2, 1), D(2003, 6, 30), ""), Stage(0.02, 2, D(2003, 8, 1), D(2003, 9, 30), "")});
    // The short name goes to NM_RBD of the missing information list; the file for Верилон carries
    // the full name from the card instead.
    Spisok_ls->ShortName = "Ромашка";
  }
  fs::path Str() { return Dir() / "str"; }
};

TEST_F(PersonalLists, RetireesListFileAndVerilon) {
  fs::create_directories(Str());
  // The program only has to exist, as its start is replaced below; the contents do not matter.
  std::ofstream(Str() / "Верилон.exe") << "MZ";
  std::vector<fs::path> started;
  auto saved = reportout::StartRetireeEditor;
  reportout::StartRetireeEditor = [&](const fs::path& p) { started.push_back(p); };
  OpenAccounts();
  Menu(kRetirees);
  // Put back before the checks: an ASSERT leaves the test at once, and the hook would then keep a
  // reference to the dead local vector.
  reportout::StartRetireeEditor = saved;

  EXPECT_EQ(Previewed(), std::vector<std::string>{"sps_pns.frf"});
  // The district in H is the third part of ADR_REG. Петрова has no such address, and her ADR_PRG
  // is not used in its place.
  EXPECT_EQ(PrintRows("sps_pns.DBF", {"A", "B", "E", "I", "F", "H"}),
            (std::vector<std::string>{"A=123-456-789 64 B=ИВАНОВ E=05/03/1944 I=М F=По старости H=Ленинский р-н",
                                      "A= B=ПЕТРОВА E=31/12/1949 I=Ж F=По старости H="}));
  // Windows Cyrillic, one line per person ending in CR LF.
  const fs::path file = Str() / "001012345";
  // Names keep their case here, unlike in the print table, and dates take dots instead of slashes.
  // An empty address still writes its commas, with 0 as the postal code.
  EXPECT_EQ(tx::FromCp1251(testsupport::ReadFileBytes(file)),
            "123-456-789 64;Иванов;Иван;Иванович;05.03.1944;М;142700,Московская обл,Видное г,Школьная ул,7,,15;;"
            "Ленинский р-н;087-001-012345;ООО Ромашка;0\r\n"
            ";Петрова;Анна;;31.12.1949;Ж;0,,,,,,;;;087-001-012345;ООО Ромашка;0\r\n");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Подтверждение: Используйте Верилон для дополнительной "
                                                 "редакции файла " + file.string() + "!"});
  const std::string pdf = PdfText("sps_pns");
  for (const char* shown : {"Список лиц, выходящих на пенсию", "123-456-789 64", "ПЕТРОВА", "05/03/1944",
                            "По старости", "Ленинский р-н", "Всего: 2"})
    EXPECT_NE(pdf.find(shown), std::string::npos) << shown << "\n" << pdf;
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], Str() / "Верилон.exe");
  // After the command the path names the program and no longer the export file, which is already
  // closed.
  EXPECT_EQ(Spisok_ls->OutputFilePath, (Str() / "Верилон.exe").string());
  EXPECT_FALSE(Spisok_ls->OutputFile.is_open());
}

TEST_F(PersonalLists, RetireesWithoutVerilon) {
  fs::create_directories(Str());
  OpenAccounts();
  Menu(kRetirees);
  // The order matters: the file is made and announced first, and only then is the program looked
  // for.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "Подтверждение: Используйте Верилон для дополнительной редакции файла " +
                                (Str() / "001012345").string() + "!",
                            "Предупреждение: Неверный путь к Верилон!!"}));
}

// A file that cannot be made is said as such: the list is printed, but nobody is sent to
// edit a file that is not there.
TEST_F(PersonalLists, RetireesFileThatCannotBeMade) {
  bool started = false;
  auto saved = reportout::StartRetireeEditor;
  reportout::StartRetireeEditor = [&](const fs::path&) { started = true; };
  struct Case {
    const char* raion;
    // The first case has no str folder, the second a card whose file name would be "..". The
    // folder made for the second stays, so the cases cannot be swapped.
    bool makeStr;
  } cases[] = {{"001", false}, {"..", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raion);
    WriteCard(c.raion, c.raion[0] == '.' ? "" : "012345");
    if (c.makeStr) {
      fs::create_directories(Str());
      std::ofstream(Str() / "Верилон.exe") << "MZ";
    }
    OpenAccounts();
    H().ClearBoxes();
    Menu(kRetirees);
    EXPECT_EQ(Previewed(), std::vector<std::string>{"sps_pns.frf"});
    // Exactly one box: the failure replaces the advice to use Верилон and does not come on top of
    // it.
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
    EXPECT_TRUE(tx::StartsWith(H().Boxes()[0].text, "Не удалось создать файл ")) << H().Boxes()[0].text;
    vcl::App().DestroyForms();
    fs::current_path(Dir());
  }
  reportout::StartRetireeEditor = saved;
  EXPECT_FALSE(started);
  // The only entry in str is the Верилон.exe written above, so neither case left a file there.
  EXPECT_EQ(std::distance(fs::directory_iterator(Str()), fs::directory_iterator()), 1);
}

// With no account selected both lists are still printed, as an empty table, and the file
// for Верилон is made empty.
TEST_F(PersonalLists, NoSelectedAccountPrintsEmptyTables) {
  fs::create_directories(Str());
  OpenAccounts();
  UnselectAll();
  struct Case {
    const char* menu;
    const char* form;
    const char* heading;
  };
  // The year has to stand in the heading even though the table has no row with a YEAR to take it
  // from.
  for (const Case& c : {Case{kMissingInfo, "sps_ots.frf", "за 2003 год"},
                        Case{kRetirees, "sps_pns.frf", "Список лиц, выходящих на пенсию"}}) {
    SCOPED_TRACE(c.form);
    report::ClearPreviewLog();
    Menu(c.menu);
    EXPECT_EQ(Previewed(), std::vector<std::string>{c.form});
    const std::string printed = PrintedText();
    for (const char* shown : {c.heading, "Фамилия", "Всего: 0"})
      EXPECT_NE(printed.find(shown), std::string::npos) << shown << "\n" << printed;
  }
  EXPECT_EQ(testsupport::ReadFileBytes(Str() / "001012345"), "");
}

TEST_F(PersonalLists, PersonsWithoutSubmittedInformation) {
  OpenAccounts();
  Menu(kMissingInfo);
  EXPECT_EQ(Previewed(), std::vector<std::string>{"sps_ots.frf"});
  // The postal code is put in after the country code 643. Петрова has two service periods, and
  // only the dates of the first are shown.
  EXPECT_EQ(PrintRows("sps_ots.DBF", {"B", "E", "G", "H", "I", "NM_RBD", "KOD_RBD", "YEAR"}),
            (std::vector<std::string>{
                "B=ИВАНОВ E=05/03/1944 G=643,142700,Московская обл,Ленинский р-н,Видное г,,Школьная ул,7,,15 H= I= "
                "NM_RBD=Ромашка KOD_RBD=087-001-012345 YEAR=2003",
                "B=ПЕТРОВА E=31/12/1949 G=643,125009,Москва г,,,,Тверская ул,1,,5 H=01.02.2003 I=30.06.2003 "
                "NM_RBD=Ромашка KOD_RBD=087-001-012345 YEAR=2003"}));
  const std::string printed = PrintedText();
  for (const char* shown : {"за 2003 год", "087-001-012345", "ПЕТРОВА АННА", "01.02.2003", "Всего: 2"})
    EXPECT_NE(printed.find(shown), std::string::npos) << shown << "\n" << printed;
  EXPECT_FALSE(Spisok_ls->IndsTable->Active());
  const std::string pdf = PdfText("sps_ots");
  for (const char* shown : {"не представлены сведения за 2003 год", "643,125009,Москва г", "30.06.2003"})
    EXPECT_NE(pdf.find(shown), std::string::npos) << shown << "\n" << pdf;
}

}  // namespace
