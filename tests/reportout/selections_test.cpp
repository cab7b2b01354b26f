// Saved selections: list files, the catalogue of named lists and the window over it.
#include <gtest/gtest.h>

#include <fstream>

#include "app/Spisok_ls.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "reportout/FormIns.h"
#include "reportout_fixture.h"

namespace {

using reportout_test::ReportoutFixture;
namespace fs = std::filesystem;

TEST(SelectionFiles, ListLinesAndCatalogueEntries) {
  using reportout::ParseSelectionList;
  EXPECT_EQ(ParseSelectionList("     17\r\n   4711\r\n"), (std::vector<std::string>{"     17", "   4711"}));
  EXPECT_EQ(ParseSelectionList("     17\n   4711"), (std::vector<std::string>{"     17", "   4711"}));
  EXPECT_EQ(ParseSelectionList("12345678\n\r\n"), (std::vector<std::string>{"12345678", ""}));
  EXPECT_TRUE(ParseSelectionList("").empty());

  auto entries = reportout::ParseCatalogue("3;Отдел кадров;44000\r\n4;Без даты;0\n5;Склад; цех 2;44001");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].poz, 3);
  EXPECT_EQ(entries[0].name, "Отдел кадров");
  EXPECT_EQ(entries[0].date.ToDmy(), "18.06.2020");
  EXPECT_TRUE(entries[1].date.IsEmpty());
  // A name holding ";" reads back whole.
  EXPECT_EQ(entries[2].name, "Склад; цех 2");
  EXPECT_EQ(reportout::FormatCatalogue(entries),
            "3;Отдел кадров;44000\r\n4;Без даты;0\r\n5;Склад; цех 2;44001\r\n");
}

class Selections : public ReportoutFixture {
 protected:
  void SetUp() override {
    ReportoutFixture::SetUp();
    OpenWithAccounts(2025, true);
  }
  fs::path Insert() { return Dir() / "insert"; }
};

TEST_F(Selections, SavedListSelectsExactlyItsAccountsAgain) {
  fs::path list = Dir() / "list.amb";
  ASSERT_EQ(SaveSelection(FormIns, list, 0), 1);
  EXPECT_EQ(os::ReadFile(list), "     17\r\n   4711\r\n");

  // Another selection, then the list back: exactly the two again.
  MainWindow->DBGridEh1->UserKey(vcl::VK_ADD, vcl::ssNone);
  EXPECT_EQ(Selected().size(), 5u);
  ASSERT_EQ(LoadSelection(FormIns, list), 1);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"17", "4711"}));
  EXPECT_EQ(Spisok_ls->SelectedCount, 2);
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 5 / 2");

  // The last line without a line break counts; a number is the same person whatever blanks
  // pad it, so "7" (as a list another tool wrote, or one saved after python3-dbf re-saved
  // the year, holds it) selects the account "      7"; "47" is not "4711".
  struct Case {
    const char* file;
    std::vector<std::string> selected;
  };
  for (const Case& c : {Case{"      5\r\n      7", {"5", "7"}}, Case{"      5\r\n7", {"5", "7"}},
                        Case{"     17   \n4711", {"17", "4711"}}, Case{"47\r\n  17", {"17"}}}) {
    std::ofstream(list, std::ios::binary) << c.file;
    ASSERT_EQ(LoadSelection(FormIns, list), 1) << c.file;
    EXPECT_EQ(Selected(), c.selected) << c.file;
  }
  EXPECT_TRUE(H().Boxes().empty());
}

// The payroll import leaves every number right-aligned in all eight characters of TN, other
// tools left-aligned: the list keeps the whole number, in the seven-character form earlier
// lists have, and gives back that account alone (never 120-129 for 123, nobody for 1).
TEST_F(Selections, EveryNumberOfTheFieldGoesIntoTheListWhole) {
  Restart();
  WriteTable(YearFolder(2025), "sps_ls.dbf",
             {Account("А", "     123", 1), Account("Б", "     120", 2), Account("В", "     129", 3),
              Account("Г", "45", 4), Account("Д", "     450", 5), Account("Е", "       1", 6),
              Account("Ж", "      10", 7), Account("З", "12345678", 8), Account("И", "12345670", 9),
              Account("К", "", 10), Account("Л", "    1234", 11)});
  StartYear(2025);
  dbf::Table& accounts = *Spisok_ls->AdsSpsLs;
  struct Case {
    double ident;
    const char* line;  // as the list file holds it
    const char* tn;    // the one account selected again (trimmed)
  };
  for (const Case& c : {Case{1, "    123", "123"}, Case{4, "     45", "45"}, Case{6, "      1", "1"},
                        Case{8, "12345678", "12345678"}, Case{10, "", ""}, Case{11, "   1234", "1234"}}) {
    for (accounts.First(); !accounts.Eof(); accounts.Next()) {
      accounts.Edit();
      accounts.FieldByName("PRIZ").SetAsBoolean(accounts.FieldByName("IDENT").AsFloat() == c.ident);
      accounts.Post();
    }
    fs::path list = Dir() / "tn.amb";
    ASSERT_EQ(SaveSelection(FormIns, list, 0), 1) << c.tn;
    EXPECT_EQ(os::ReadFile(list), std::string(c.line) + "\r\n") << c.tn;
    MainWindow->DBGridEh1->UserKey(vcl::VK_ADD, vcl::ssNone);
    ASSERT_EQ(LoadSelection(FormIns, list), 1) << c.tn;
    EXPECT_EQ(Selected(), (std::vector<std::string>{c.tn})) << c.tn;
    EXPECT_EQ(Spisok_ls->SelectedCount, 1) << c.tn;
  }
  // A list of an earlier version (seven characters) selects the same accounts; a blank line
  // the accounts without a number.
  std::ofstream(Dir() / "old.amb", std::ios::binary) << "    123\r\n     45\r\n       \r\n";
  ASSERT_EQ(LoadSelection(FormIns, Dir() / "old.amb"), 1);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"123", "45", ""}));
  EXPECT_TRUE(H().Boxes().empty());
}

TEST_F(Selections, EmptyOrMissingListsChangeNothing) {
  fs::path list = Dir() / "empty.amb";
  std::ofstream(list).close();
  EXPECT_EQ(LoadSelection(FormIns, list), 0);
  EXPECT_EQ(LoadSelection(FormIns, Dir() / "none.amb"), 0);
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_EQ(H().Boxes()[0].text, "Не выделено ни одного ЛС!");
  EXPECT_EQ(H().Boxes()[1].text, "Нет сохраненного списка!");
  EXPECT_EQ(H().Boxes()[1].caption, "Подтверждение");
  EXPECT_EQ(Selected(), (std::vector<std::string>{"17", "4711"}));

  // Nothing selected: nothing written.
  MainWindow->DBGridEh1->UserKey(vcl::VK_SUBTRACT, vcl::ssNone);
  EXPECT_EQ(SaveSelection(FormIns, Dir() / "out.amb", 0), 0);
  EXPECT_FALSE(fs::exists(Dir() / "out.amb"));
  EXPECT_EQ(H().Boxes().back().text, "Не выделено ни одного ЛС!");

  // A list the caller filled itself is written as it is; a folder that is not there is said.
  FormIns->InsTable->Append();
  FormIns->InsTable->FieldByName("TN").SetAsString("   4711");
  EXPECT_EQ(SaveSelection(FormIns, Dir() / "given.amb", 1), 1);
  EXPECT_EQ(os::ReadFile(Dir() / "given.amb"), "   4711\r\n");
  EXPECT_EQ(SaveSelection(FormIns, Dir() / "no" / "x.amb", 1), 0);
  EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
}

TEST_F(Selections, CatalogueWindowSavesAddsAndSetsNamedLists) {
  // An entry from an earlier run.
  fs::create_directories(Insert());
  os::WriteFile(Insert() / "sps_ins.amb", tx::ToCp1251("1;Старый список;44000\r\n"));
  os::WriteFile(Insert() / "list1.amb", "      6\r\n");
  Restart();
  StartYear(2025);
  ASSERT_EQ(FormIns->InsertData->RecordCount(), 1);
  EXPECT_EQ(FormIns->DBGridEh1->CellText(0, 2), "18.06.2020");

  auto& h = H();
  h.QueueDialog("FormIns", vcl::DialogAnswer::Click("N2"));
  h.QueueDialog("FormIns", vcl::DialogAnswer::Click("N1", {{"DBGridEh1.Cell[1,NAME]", "Отдел; кадров"}}));
  h.QueueDialog("FormIns", vcl::DialogAnswer::Click("N4"));
  MainWindow->N128Click();
  EXPECT_EQ(os::ReadFile(Insert() / "list2.amb"), "     17\r\n   4711\r\n");
  EXPECT_EQ(tx::FromCp1251(os::ReadFile(Insert() / "sps_ins.amb")),
            "1;Старый список;44000\r\n2;Отдел; кадров;45717\r\n");

  // Setting the old entry selects its list and closes the window.
  h.QueueDialog("FormIns", vcl::DialogAnswer::Click("N3", {{"DBGridEh1.Row", "0"}}));
  MainWindow->N128Click();
  EXPECT_FALSE(FormIns->Visible());
  EXPECT_EQ(Selected(), (std::vector<std::string>{"6"}));
}

TEST_F(Selections, EmptyCatalogueAsksForAnEntry) {
  auto& h = H();
  h.QueueDialog("FormIns", vcl::DialogAnswer::Click("N1"));
  h.QueueDialog("FormIns", vcl::DialogAnswer::Click("N3"));
  h.QueueDialog("FormIns", vcl::DialogAnswer::Click("N4"));
  MainWindow->N128Click();
  ASSERT_EQ(h.Boxes().size(), 2u);
  EXPECT_EQ(h.Boxes()[0].text, "Добавьте запись!");
  EXPECT_EQ(h.Boxes()[1].text, "В списке нет ни одной записи!");
  EXPECT_FALSE(fs::exists(Insert() / "sps_ins.amb"));
}

}  // namespace
