// The commands of "Выборка ЛС" that mark accounts by one criterion.
#include <gtest/gtest.h>

#include <set>

#include "app/Selection.h"
#include "app/Spisok_ls.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "reportout/FormFnd.h"
#include "support_app/program_fixture.h"

namespace {

using testsupport::ProgramFixture;
using testsupport::Row;

class SelectionCommands : public ProgramFixture {
 protected:
  dbf::Table& T() { return *Spisok_ls->AdsSpsLs; }
  void Menu(const std::string& path) { MainWindow->MainMenu1->FindItem(path)->UserClick(); }
  void Choose(const std::string& item) { Menu("Навигация/Выборка ЛС/" + item); }
  // Surnames of the marked accounts.
  std::set<std::string> Marked() {
    std::set<std::string> out;
    auto mark = T().GetBookmark();
    for (T().First(); !T().Eof(); T().Next())
      if (T().FieldByName("PRIZ").AsBoolean()) out.insert(T().FieldByName("FAM").AsString());
    T().GotoBookmark(mark);
    return out;
  }
  int Count() { return Spisok_ls->SelectedCount; }
};

TEST_F(SelectionCommands, AllAndNoneSetTheCountWhateverWasMarked) {
  std::vector<Row> rows;
  for (int i = 1; i <= 5; ++i)
    rows.push_back(Account(tx::Format("Ф%i", i), tx::Format("%7i", i), i * 0.01, {{"PRIZ", i <= 2}}));
  WriteTable(YearFolder(2025), "sps_ls.dbf", rows);
  StartYear(2025);
  T().SetIndexName("tag_fam");
  Choose("Все");
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(Marked().size(), 5u);
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 5 / 5");
  EXPECT_EQ(T().IndexName(), "tag_fam");
  Choose("Отменить выбор");
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(Marked().empty());
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 5 / 0");
}

// Each field criterion with the values at its boundary.
TEST_F(SelectionCommands, FieldCriteria) {
  WriteTable(YearFolder(2025), "sps_ls.dbf",
             {Account("ПОЛНЫЙ", "      1", 0.01, {{"STR_NOM", "112-233-445 95"}, {"INN", "500100732259"}}),
              Account("КОРОТКИЙ", "      2", 0.02, {{"STR_NOM", "112-233-44595"}, {"INN", "7707083893"}}),
              Account("ПУСТОЙ", "      3", 0.03, {{"PRIZ", true}})});
  StartYear(2025);
  struct Case {
    const char* item;
    std::set<std::string> marked;
  };
  const Case cases[] = {
      {"Всех со страховыми номерами", {"ПОЛНЫЙ"}},
      {"Всех без страховых номеров", {"КОРОТКИЙ", "ПУСТОЙ"}},
      {"Всех без ИНН", {"КОРОТКИЙ", "ПУСТОЙ"}},
  };
  for (const Case& c : cases) {
    Choose(c.item);
    EXPECT_EQ(Marked(), c.marked) << c.item;
    EXPECT_EQ(Count(), static_cast<int>(c.marked.size())) << c.item;
  }
}

// A department's number is the same whatever blanks pad it: the card and the list of
// departments keep it as typed ("12"), the payroll import right-aligned ("     12"); the
// departments typed in the program's own windows were never found.
TEST_F(SelectionCommands, DepartmentNumberIsFoundWhateverBlanksPadIt) {
  WriteTable(YearFolder(2025), "sps_ls.dbf",
             {Account("ДВЕНАДЦАТЬ", "      1", 0.01, {{"OTDEL", "     12"}}),
              Account("СТО", "      2", 0.02, {{"OTDEL", "    112"}}),
              Account("ВЛЕВО", "      3", 0.03, {{"OTDEL", "12"}})});
  StartYear(2025);
  H().QueueDialog("FormFnd", vcl::DialogAnswer::Ok({{"FMEdit.Text", " 12 "}}));
  Choose("По номеру отдела");
  EXPECT_EQ(Marked(), (std::set<std::string>{"ДВЕНАДЦАТЬ", "ВЛЕВО"}));
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(SelectionArgument, "12");
}

TEST_F(SelectionCommands, CancelledQuestionChangesNothing) {
  WriteTable(YearFolder(2025), "sps_ls.dbf",
             {Account("А", "      1", 0.01, {{"PRIZ", true}, {"KAT_PAY", "НР"}}),
              Account("Б", "      2", 0.02, {{"KAT_PAY", "ВЖНР"}})});
  StartYear(2025);
  for (const char* item : {"По типу плательщика", "По номеру пачки", "По номеру отдела", "По подразделению"}) {
    H().QueueDialog("FormFnd", vcl::DialogAnswer::Cancel());
    Choose(item);
    EXPECT_EQ(Marked(), std::set<std::string>{"А"}) << item;
    EXPECT_EQ(Count(), 1) << item;
  }
}

TEST_F(SelectionCommands, CategoryPackAndSubdivision) {
  WriteTable(YearFolder(2025), "sps_ls.dbf",
             {Account("НР1", "      1", 0.01, {{"KAT_PAY", "НР"}, {"PCHK", 7.0}, {"OKATO", "3"}}),
              Account("НР2", "      2", 0.02, {{"KAT_PAY", "НР"}, {"PCHK", 8.0}, {"OKATO", "45263000"}}),
              Account("ВЖ", "      3", 0.03, {{"KAT_PAY", "ВЖНР"}, {"PCHK", 7.0}, {"OKATO", " 3"}}),
              Account("БЕЗ", "      4", 0.04, {{"PRIZ", true}})});
  WriteTable(YearFolder(2025), "pay.dbf", {{{"KOD", "НР"}}, {{"KOD", "ВЖНР"}}});
  StartYear(2025);

  H().QueueDialog("FormFnd", vcl::DialogAnswer::Ok({{"PlatEdit.KeyValue", "НР"}}));
  Choose("По типу плательщика");
  EXPECT_EQ(Marked(), (std::set<std::string>{"НР1", "НР2"}));
  EXPECT_EQ(Count(), 2);

  // No category chosen: the accounts without one, counted (not "all, uncounted").
  H().QueueDialog("FormFnd", vcl::DialogAnswer::Ok());
  Choose("По типу плательщика");
  EXPECT_EQ(Marked(), std::set<std::string>{"БЕЗ"});
  EXPECT_EQ(Count(), 1);

  H().QueueDialog("FormFnd", vcl::DialogAnswer::Ok({{"NmPchkEdit.Value", "7"}}));
  Choose("По номеру пачки");
  EXPECT_EQ(Marked(), (std::set<std::string>{"НР1", "ВЖ"}));
  EXPECT_EQ(Spisok_ls->PackNumber, 7);
  EXPECT_EQ(Count(), 2);

  auto saved = PickSubdivision;
  PickSubdivision = [] { return std::optional<int>(3); };
  vcl::DialogAnswer pick = vcl::DialogAnswer::Click("OktmoEdit");
  H().QueueDialog("FormFnd", pick);
  H().QueueDialog("FormFnd", vcl::DialogAnswer::Ok());
  Choose("По подразделению");
  PickSubdivision = saved;
  EXPECT_EQ(Marked(), (std::set<std::string>{"НР1", "ВЖ"}));
  EXPECT_EQ(Count(), 2);

  // A code the subdivision list does not hold (an older OKATO code) is typed.
  H().QueueDialog("FormFnd", vcl::DialogAnswer::Ok({{"OktmoEdit.Text", "45263000"}}));
  Choose("По подразделению");
  EXPECT_EQ(Marked(), std::set<std::string>{"НР2"});
  EXPECT_EQ(Count(), 1);
  H().QueueDialog("FormFnd", vcl::DialogAnswer::Ok({{"OktmoEdit.Text", " 3 "}}));
  Choose("По подразделению");
  EXPECT_EQ(Marked(), (std::set<std::string>{"НР1", "ВЖ"}));
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 4 / 2");
  EXPECT_TRUE(H().PendingAnswers().empty());
}

TEST_F(SelectionCommands, SimpleAndComplexServiceAndNoService) {
  WriteTable(YearFolder(2025), "sps_ls.dbf",
             {Account("НЕТСТАЖА", "      1", 0.01, {{"STR_NOM", "112-233-445 95"}}),
              Account("ДВАСИМВ", "      2", 0.02, {{"STR_NOM", "112-233-445 95"}, {"COUNT_STG", 1.0}}),
              Account("ТРИСИМВ", "      3", 0.03, {{"STR_NOM", "112-233-445 95"}, {"COUNT_STG", 1.0}}),
              Account("ДВАПЕРИОДА", "      4", 0.04, {{"STR_NOM", "112-233-445 95"}, {"COUNT_STG", 2.0}}),
              Account("ПАРАМЕТР", "      5", 0.05, {{"STR_NOM", "112-233-445 95"}, {"COUNT_STG", 1.0}}),
              Account("БЕЗНОМЕРА", "      6", 0.06)});
  auto period = [](double ident, Row more) {
    Row r{{"IDENT", ident}, {"POZ", 1.0}, {"DATA_N", *tx::Date::FromYmd(2025, 1, 1)},
          {"DATA_E", *tx::Date::FromYmd(2025, 3, 31)}};
    for (auto& [k, v] : more) r[k] = v;
    return r;
  };
  WriteTable(YearFolder(2025), "sps_stg.dbf",
             {period(0.02, {{"TERR_USL", "МС"}}), period(0.03, {{"TERR_USL", "РКС"}}),
              period(0.04, {}), period(0.04, {{"POZ", 2.0}}), period(0.05, {{"VSL3", 0.5}})});
  StartYear(2025);

  Choose("Всех с простым стажем");
  EXPECT_EQ(Marked(), (std::set<std::string>{"НЕТСТАЖА", "ДВАСИМВ"}));
  Choose("Всех со сложным стажем");
  EXPECT_EQ(Marked(), (std::set<std::string>{"ТРИСИМВ", "ДВАПЕРИОДА", "ПАРАМЕТР"}));
  EXPECT_EQ(Count(), 3);
  Choose("Всех без записей о стаже");
  EXPECT_EQ(Marked(), (std::set<std::string>{"НЕТСТАЖА", "БЕЗНОМЕРА"}));
}

TEST_F(SelectionCommands, IncomeTaxDividesTheAccounts) {
  // Before 2021 income of the 15 % group alone does not count; from 2021 that group holds
  // the part of an income above five million, and a person with income only there (or in
  // the 15 % dividends) must not drop out of the certificates.
  struct Case {
    int year;
    std::set<std::string> withIncome, without;
  };
  const Case cases[] = {
      {2020, {"ГРУППА0", "ГРУППА3И4", "МИНУС"}, {"ГРУППА4", "ГРУППА5", "НОЛЬ", "НЕТ"}},
      {2025, {"ГРУППА0", "ГРУППА4", "ГРУППА5", "ГРУППА3И4", "МИНУС"}, {"НОЛЬ", "НЕТ"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    WriteTable(YearFolder(c.year), "sps_ls.dbf",
               {Account("ГРУППА0", "      1", 0.01), Account("ГРУППА4", "      2", 0.02),
                Account("ГРУППА3И4", "      3", 0.03), Account("НОЛЬ", "      4", 0.04),
                Account("МИНУС", "      5", 0.05), Account("НЕТ", "      6", 0.06),
                Account("ГРУППА5", "      7", 0.07)});
    auto income = [](double ident, int group, double amount) {
      return Row{{"IDENT", ident}, {"MES", 1.0}, {"PRZ", double(group)}, {"SUM_DOX", amount}};
    };
    WriteTable(YearFolder(c.year), "NAL_SUM.DBF",
               {income(0.01, 0, 1000), income(0.02, 4, 500), income(0.03, 4, 500),
                income(0.03, 3, 10), income(0.04, 1, 100), income(0.04, 1, -100),
                income(0.05, 2, 300), income(0.05, 2, -50), income(0.07, 5, 7000000)});
    StartYear(c.year);

    Choose("Не нулевой НДФЛ");
    EXPECT_EQ(Marked(), c.withIncome);
    EXPECT_EQ(Count(), static_cast<int>(c.withIncome.size()));
    Choose("Без доходов НДФЛ");
    EXPECT_EQ(Marked(), c.without);
    Choose("Отрицательная сумма дохода");
    EXPECT_EQ(Marked(), (std::set<std::string>{"НОЛЬ", "МИНУС"}));
    EXPECT_EQ(Count(), 2);
    vcl::App().DestroyForms();
    std::filesystem::current_path(Dir());
  }
}

TEST_F(SelectionCommands, InvertingTwiceGivesTheMarksBack) {
  WriteTable(YearFolder(2025), "sps_ls.dbf",
             {Account("А", "      1", 0.01, {{"PRIZ", true}}), Account("Б", "      2", 0.02),
              Account("В", "      3", 0.03, {{"PRIZ", true}}), Account("Г", "      4", 0.04)});
  StartYear(2025);
  Choose("Ивертирование выделения");
  EXPECT_EQ(Marked(), (std::set<std::string>{"Б", "Г"}));
  EXPECT_EQ(Count(), 2);
  Choose("Ивертирование выделения");
  EXPECT_EQ(Marked(), (std::set<std::string>{"А", "В"}));
  EXPECT_EQ(Count(), 2);
}

TEST_F(SelectionCommands, DuplicateNumbersMarkAllButTheFirstAndTheEmptyOnes) {
  WriteTable(YearFolder(2025), "sps_ls.dbf",
             {Account("ПЕРВЫЙ", "      1", 0.01, {{"STR_NOM", "112-233-445 95"}, {"INN", "500100732259"}}),
              Account("ВТОРОЙ", "      2", 0.02, {{"STR_NOM", "112-233-445 95"}, {"PRIZ", true}}),
              Account("ТРЕТИЙ", "      3", 0.03, {{"STR_NOM", "112-233-445 95"}, {"INN", "500100732259"}}),
              Account("ПУСТОЙ", "      4", 0.04, {{"INN", "771234567890"}}),
              Account("ДРУГОЙ", "      5", 0.05, {{"STR_NOM", "987-654-321 00"}, {"INN", "771234567891"}})});
  StartYear(2025);
  T().SetIndexName("tag_fam");
  Choose("С одинаковыми СНИЛС");
  EXPECT_EQ(Marked(), (std::set<std::string>{"ВТОРОЙ", "ТРЕТИЙ", "ПУСТОЙ"}));
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(T().IndexName(), "tag_fam");
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 5 / 3");

  Choose("С одинаковыми ИНН");
  // ВТОРОЙ has no INN; of the two equal ones the later is marked.
  EXPECT_EQ(Marked(), (std::set<std::string>{"ВТОРОЙ", "ТРЕТИЙ"}));
  EXPECT_EQ(Count(), 2);
}

TEST(SelectionCriteria, InsuranceNumberAndInnLengths) {
  EXPECT_TRUE(selection::HasInsuranceNumber("112-233-445 95"));
  EXPECT_TRUE(selection::HasInsuranceNumber("  112-233-445 95  "));
  EXPECT_FALSE(selection::HasInsuranceNumber("112-233-44595"));
  EXPECT_FALSE(selection::HasInsuranceNumber(""));
  EXPECT_TRUE(selection::HasInn("500100732259"));
  EXPECT_FALSE(selection::HasInn("7707083893"));
  EXPECT_EQ(selection::DepartmentKey(" 12 "), "     12");
}


// "С одинаковыми СНИЛС" marks the second and later accounts of one number (the first of
// them is the one left); its walks over every account count them against all of them.
TEST_F(SelectionCommands, TheSameInsuranceNumberMarksTheRepeatsAndCountsItsWalks) {
  WriteTable(YearFolder(2025), "sps_ls.dbf",
             {Account("ЁЛКИНА", "      1", 0.01, {{"STR_NOM", "112-233-445 95"}, {"PRIZ", true}}),
              Account("О'НИЛ", "      2", 0.02, {{"STR_NOM", "112-233-445 95"}}),
              Account("ЛИ", "      3", 0.03, {{"STR_NOM", "087-654-321 00"}}),
              Account("SMITH", "      4", 0.04, {{"STR_NOM", "123-456-789 64"}}),
              Account("ПЕТРОВ-ВОДКИН", "      5", 0.05, {{"STR_NOM", "123-456-789 64"}})});
  StartYear(2025);
  const std::size_t before = H().Progress().size();
  Menu("Навигация/Выборка ЛС/С одинаковыми СНИЛС");
  EXPECT_EQ(Marked().size(), 2u);
  EXPECT_EQ(Count(), 2);
  std::vector<std::string> counts;
  for (std::size_t i = before; i < H().Progress().size(); ++i) {
    const auto& p = H().Progress()[i];
    EXPECT_GT(p.total, 0) << p.splash << " counts " << p.done << " without a total";
    counts.push_back(std::to_string(p.done) + "/" + std::to_string(p.total));
  }
  // The selection cleared, then the accounts walked in the order of the number: each walk
  // counts to all of them.
  EXPECT_EQ(std::count(counts.begin(), counts.end(), "5/5"), 2) << ::testing::PrintToString(counts);
}

}  // namespace
