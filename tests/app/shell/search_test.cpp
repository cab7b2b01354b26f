// Finding accounts, moving to the next selected one, the filter of selected accounts and
// the subdivision commands on the selected accounts.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "platform/vcl/menus.h"
#include "reportout/FormFnd.h"
#include "support_app/program_fixture.h"

namespace {

using testsupport::ProgramFixture;

class Search : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    WriteTable(YearFolder(2025), "sps_ls.dbf",
               {Account("ПЕТРОВ", "    123", 0.01, {{"STR_NOM", "112-233-445 95"}}),
                Account("ИВАНОВА", "     12", 0.02, {{"PRIZ", true}, {"OKATO", "45263000"}}),
                Account("ИВАНОВ", "      7", 0.03, {{"STR_NOM", "987-654-321 00"}}),
                Account("СИДОРОВ", "      5", 0.04, {{"PRIZ", true}, {"OKATO", "7"}}),
                Account("АНДРЕЕВ", "      9", 0.05)});
    StartYear(2025);
    T().SetIndexName("tag_fam");
    T().First();
  }
  dbf::Table& T() { return *Spisok_ls->AdsSpsLs; }
  std::string Current() { return T().FieldByName("FAM").AsString(); }
  void Menu(const std::string& path) { MainWindow->MainMenu1->FindItem(path)->UserClick(); }
  void Find(const char* item, std::vector<std::pair<std::string, std::string>> sets) {
    H().QueueDialog("FormFnd", vcl::DialogAnswer::Ok(std::move(sets)));
    Menu(std::string("Навигация/Поиск/") + item);
  }
};

TEST_F(Search, SurnamePrefixFindsTheFirstInGridOrder) {
  Find("По фамилии", {{"FMEdit.Text", "ИВ"}});
  EXPECT_EQ(Current(), "ИВАНОВ");
  EXPECT_TRUE(H().Boxes().empty());
}

TEST_F(Search, PersonnelNumberIsRightAligned) {
  Find("По ТН", {{"FMEdit.Text", "12"}});
  EXPECT_EQ(Current(), "ИВАНОВА");
  T().First();
  Find("По ТН", {{"FMEdit.Text", "13"}});
  EXPECT_EQ(Current(), "АНДРЕЕВ");
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "ТН      13 не найден");
  EXPECT_EQ(H().Boxes()[0].caption, "Сообщение");
}

// A personnel number is found whatever blanks pad it, as every match of a person takes it:
// the payroll import stores it right-aligned in the whole field (8 characters), another DBF
// tool left-justified. A number is never found by a longer one that begins with it, and of
// two spellings of one number the first in the grid's order is found.
TEST_F(Search, PersonnelNumberIsFoundWhateverBlanksPadIt) {
  dbf::Table& t = T();
  auto add = [&t](const char* fam, const char* tn, double ident) {
    t.Append();
    t.FieldByName("FAM").SetAsString(fam);
    t.FieldByName("TN").SetAsString(tn);
    t.FieldByName("IDENT").SetAsFloat(ident);
    t.Post();
  };
  add("ЖУКОВ", "      15", 0.06);   // the payroll import
  add("ЗАЙЦЕВ", "21", 0.07);        // python3-dbf
  add("ЯКОВЛЕВ", "      33", 0.08);
  add("ЕГОРОВ", "     33", 0.09);
  struct Case {
    const char* typed;
    const char* found;  // nullptr: not found
  };
  for (const Case& c : {Case{"15", "ЖУКОВ"}, Case{" 21 ", "ЗАЙЦЕВ"}, Case{"33", "ЕГОРОВ"}, Case{"1", nullptr},
                        Case{"12", "ИВАНОВА"}}) {
    SCOPED_TRACE(c.typed);
    t.First();
    H().ClearBoxes();
    Find("По ТН", {{"FMEdit.Text", c.typed}});
    if (c.found) {
      EXPECT_EQ(Current(), c.found);
      EXPECT_TRUE(H().Boxes().empty());
    } else {
      EXPECT_EQ(Current(), "АНДРЕЕВ");
      ASSERT_EQ(H().Boxes().size(), 1u);
      EXPECT_EQ(H().Boxes()[0].text, "ТН       1 не найден");
    }
  }
}

TEST_F(Search, TabDecidesTheKindAndMessagesNameIt) {
  // Opened as a surname search, switched to the insurance-number tab.
  Find("По фамилии", {{"TabControl1.TabIndex", "2"}, {"FMEdit.Text", "987-654"}});
  EXPECT_EQ(Current(), "ИВАНОВ");
  Find("По стр.номеру", {{"FMEdit.Text", "000"}});
  Find("По фамилии", {{"FMEdit.Text", "ЯКОВЛЕВ"}});
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_EQ(H().Boxes()[0].text, "Страховой номер 000 не найден");
  EXPECT_EQ(H().Boxes()[1].text, "Фамилия ЯКОВЛЕВ не найдена");
  EXPECT_EQ(Current(), "ИВАНОВ");
}

// A whole insurance number is found whichever notation it is typed in and the account keeps:
// eleven digits alone (as the payroll import or another program leaves it) or the form.
TEST_F(Search, AnInsuranceNumberIsFoundInEitherNotation) {
  dbf::Table& t = T();
  t.Append();
  t.FieldByName("FAM").SetAsString("СМИТ&ВЕССОН");
  t.FieldByName("STR_NOM").SetAsString("20000003529");
  t.FieldByName("IDENT").SetAsFloat(0.06);
  t.Post();
  const std::pair<const char*, const char*> cases[] = {
      {"200-000-035 29", "СМИТ&ВЕССОН"}, {"20000003529", "СМИТ&ВЕССОН"}, {"11223344595", "ПЕТРОВ"},
      {"112 233 445 95", "ПЕТРОВ"},      {"987-654", "ИВАНОВ"},
  };
  for (const auto& [typed, found] : cases) {
    SCOPED_TRACE(typed);
    t.First();
    H().ClearBoxes();
    Find("По стр.номеру", {{"FMEdit.Text", typed}});
    EXPECT_EQ(Current(), found);
    EXPECT_TRUE(H().Boxes().empty());
  }
  t.First();
  Find("По стр.номеру", {{"FMEdit.Text", "112-233-445 96"}});
  EXPECT_EQ(Current(), "АНДРЕЕВ");
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Страховой номер 112-233-445 96 не найден");
}

TEST_F(Search, CancelMovesNothing) {
  T().Last();
  H().QueueDialog("FormFnd", vcl::DialogAnswer::Cancel({{"FMEdit.Text", "ИВ"}}));
  Menu("Навигация/Поиск/По фамилии");
  EXPECT_EQ(Current(), "СИДОРОВ");
  EXPECT_EQ(FormFnd, nullptr);
}

TEST_F(Search, NextSelectedStopsAtTheLastOne) {
  // Order: АНДРЕЕВ ИВАНОВ ИВАНОВА ПЕТРОВ СИДОРОВ; marked ИВАНОВА and СИДОРОВ.
  Menu("Навигация/Поиск/Перейти на следующий выделенный ЛС");
  EXPECT_EQ(Current(), "ИВАНОВА");
  Menu("Навигация/Поиск/Перейти на следующий выделенный ЛС");
  EXPECT_EQ(Current(), "СИДОРОВ");
  Menu("Навигация/Поиск/Перейти на следующий выделенный ЛС");
  EXPECT_EQ(Current(), "СИДОРОВ");
  // From an unmarked account after the last marked one, too.
  T().SetIndexName("tag_TN");
  T().Last();  // ПЕТРОВ, 123
  Menu("Навигация/Поиск/Перейти на следующий выделенный ЛС");
  EXPECT_EQ(Current(), "ПЕТРОВ");
}

TEST_F(Search, FilterOfSelectedTwiceShowsAllAgain) {
  Menu("Навигация/Фильтр выделенных ЛС");
  EXPECT_EQ(T().RecordCount(), 2);
  Menu("Навигация/Фильтр выделенных ЛС");
  EXPECT_EQ(T().RecordCount(), 5);
  // Any other filter is switched off by it as well.
  T().SetFilter("FAM=\"И\"");
  T().SetFiltered(true);
  Menu("Навигация/Фильтр выделенных ЛС");
  EXPECT_FALSE(T().Filtered());
  EXPECT_EQ(T().RecordCount(), 5);
}

TEST_F(Search, SubdivisionOfTheSelectedAccounts) {
  auto saved = PickSubdivision;
  PickSubdivision = [] { return std::optional<int>(3); };
  H().QueueDialog("FormFnd", vcl::DialogAnswer::Click("OktmoEdit"));
  H().QueueDialog("FormFnd", vcl::DialogAnswer::Ok());
  Menu("Массовая работа /Установка подразделения у выделенных ЛС");
  PickSubdivision = saved;
  auto okato = [&](const char* fam) {
    EXPECT_TRUE(T().Locate("FAM", {dbf::Value(std::string(fam))}));
    return T().FieldByName("OKATO").AsString();
  };
  EXPECT_EQ(okato("ИВАНОВА"), "3");
  EXPECT_EQ(okato("СИДОРОВ"), "3");
  EXPECT_EQ(okato("ПЕТРОВ"), "");
  EXPECT_EQ(SelectionArgument, "");
  EXPECT_EQ(Spisok_ls->SelectedCount, 2);

  Menu("Массовая работа /Очистка подразделения");
  EXPECT_EQ(okato("ИВАНОВА"), "");
  EXPECT_EQ(okato("СИДОРОВ"), "");
  EXPECT_TRUE(H().Boxes().empty());
}

TEST_F(Search, SubdivisionCommandsWithoutSelectionOrOnCancelChangeNothing) {
  H().QueueDialog("FormFnd", vcl::DialogAnswer::Cancel());
  Menu("Массовая работа /Установка подразделения у выделенных ЛС");
  Menu("Навигация/Выборка ЛС/Отменить выбор");
  Menu("Массовая работа /Очистка подразделения");
  auto saved = PickSubdivision;
  PickSubdivision = [] { return std::optional<int>(5); };
  H().QueueDialog("FormFnd", vcl::DialogAnswer::Click("OktmoEdit"));
  H().QueueDialog("FormFnd", vcl::DialogAnswer::Ok());
  Menu("Массовая работа /Установка подразделения у выделенных ЛС");
  PickSubdivision = saved;
  ASSERT_TRUE(T().Locate("FAM", {dbf::Value(std::string("ИВАНОВА"))}));
  EXPECT_EQ(T().FieldByName("OKATO").AsString(), "45263000");
  ASSERT_TRUE(T().Locate("FAM", {dbf::Value(std::string("СИДОРОВ"))}));
  EXPECT_EQ(T().FieldByName("OKATO").AsString(), "7");
}

TEST_F(Search, TheXmlImportItemIsHiddenAndDoesNothing) {
  auto* item = MainWindow->MainMenu1->FindItem("Массовая работа /Импорт начисленных(перечисленных) сумм из XML");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->Visible());
  MainWindow->XML1Click();
  EXPECT_TRUE(H().Boxes().empty());
  EXPECT_TRUE(H().ModalForms().empty());
}

}  // namespace

namespace {

// Selection commands while only the selected accounts are shown: a row whose mark goes
// leaves the view, and the walk must still end and reach the rest.
TEST_F(Search, SelectionCommandsUnderTheFilterOfSelected) {
  Menu("Навигация/Фильтр выделенных ЛС");
  ASSERT_EQ(T().RecordCount(), 2);
  Menu("Навигация/Выборка ЛС/Ивертирование выделения");
  EXPECT_EQ(T().RecordCount(), 0);
  EXPECT_EQ(Spisok_ls->SelectedCount, 0);
  Menu("Навигация/Фильтр выделенных ЛС");
  Menu("Навигация/Выборка ЛС/Все");
  Menu("Навигация/Фильтр выделенных ЛС");
  EXPECT_EQ(T().RecordCount(), 5);
  Menu("Навигация/Выборка ЛС/Отменить выбор");
  EXPECT_EQ(T().RecordCount(), 0);
  Menu("Навигация/Фильтр выделенных ЛС");
  EXPECT_EQ(T().RecordCount(), 5);
  for (T().First(); !T().Eof(); T().Next()) EXPECT_FALSE(T().FieldByName("PRIZ").AsBoolean());
}

}  // namespace

namespace {

// The count panel tells the rows of sps_ls.dbf and the selected accounts, whatever part of
// the table the grid shows.
TEST_F(Search, CountPanelCountsTheWholeTableUnderTheFilterOfSelected) {
  Menu("Навигация/Фильтр выделенных ЛС");
  ASSERT_EQ(T().RecordCount(), 2);
  Spisok_ls->ShowAccountCount();
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 5 / 2");
  Menu("Навигация/Выборка ЛС/Отменить выбор");
  ASSERT_EQ(T().RecordCount(), 0);
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 5 / 0");
  // The count under the filter is the view's again afterwards.
  EXPECT_TRUE(T().Filtered());
  EXPECT_TRUE(T().FilterCountsRows());
  Menu("Навигация/Фильтр выделенных ЛС");
  Spisok_ls->ShowAccountCount();
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 5 / 0");
}

}  // namespace
