// Program start, the start window and the opening of a year.
#include <gtest/gtest.h>

#include <string>

#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "ledgers/Pens2014.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::Row;

class StartWindow : public ProgramFixture {};

TEST_F(StartWindow, PresetYearFollowsTheDate) {
  struct Case { int y, m, d; const char* expected; };
  for (auto c : {Case{2025, 2, 15, "2024"}, {2025, 3, 1, "2025"}, {2025, 1, 1, "2024"}}) {
    tx::Date::SetToday(tx::Date::FromYmd(c.y, c.m, c.d));
    Start();
    EXPECT_EQ(Period->Label2->Caption(), c.expected);
    EXPECT_EQ(Period->ComboBox1->Text(), c.expected);
    vcl::App().DestroyForms();
  }
}

TEST_F(StartWindow, CommandLineFixesTheYear) {
  Start({"1", "3", "2024"});
  EXPECT_EQ(Period->WorkMode, 1);
  EXPECT_EQ(Period->WorkQuarter, 3);
  EXPECT_EQ(Period->CallerYear, 2024);
  EXPECT_EQ(Period->ComboBox1->Text(), "2024");
  EXPECT_FALSE(Period->Button6->Enabled());
}

TEST_F(StartWindow, CommandLineValuesOutOfRangeBecomeZero) {
  struct Case { const char *a2, *a3, *a4; int mode, quarter, year; };
  for (auto c : {Case{"1", "3", "2013", 0, 0, 0}, {"11", "3", "2024", 0, 3, 2024},
                 {"x", "", "2024", 0, 0, 2024}, {"2", "3", "3001", 0, 0, 0}}) {
    core::ProgramState s;
    ReadCommandLine(s, c.a2, c.a3, c.a4);
    EXPECT_EQ(s.WorkMode, c.mode) << c.a2 << " " << c.a4;
    EXPECT_EQ(s.WorkQuarter, c.quarter);
    EXPECT_EQ(s.CallerYear, c.year);
  }
}

// The main window names the version and its day as CMakeLists.txt gives them, the day in
// Russian words.
TEST_F(StartWindow, TheMainWindowShowsTheVersionAndItsDayOfTheProject) {
  const std::string day = TX_PROJECT_VERSION_DATE;  // "2024-04-10"
  const char* const months[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
  const std::string words = std::to_string(std::stoi(day.substr(8, 2))) + " " + months[std::stoi(day.substr(5, 2)) - 1] +
                            " " + day.substr(0, 4);
  StartYear(2025);
  ASSERT_NE(Spisok_ls, nullptr);
  EXPECT_EQ(Spisok_ls->Label5->Caption(), " Верс. " TX_PROJECT_VERSION " от " + words);
}

TEST_F(StartWindow, YearBefore1997IsRefused) {
  Start();
  OpenYear(1996);
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Установите отчетный год!");
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(Spisok_ls, nullptr);
  EXPECT_TRUE(Period->Visible());
  EXPECT_FALSE(fs::exists(Dir() / "1996"));
}

class OpenYearTest : public ProgramFixture {};

TEST_F(OpenYearTest, NewYearIsMadeFromTemplates) {
  StartYear(2025);
  ASSERT_NE(Spisok_ls, nullptr);
  EXPECT_TRUE(H().Boxes().empty());
  for (const char* f : {"sps_ls.dbf", "sps_stg.dbf", "sps_lgot.dbf"})
    EXPECT_TRUE(os::FileExists(os::ResolveName(YearFolder(2025), f))) << f;
  for (const char* f : {"old_lgot.dbf", "old_org.dbf", "old_stg.dbf", "old_terr.dbf", "old_vsl.dbf", "old_work.dbf"})
    EXPECT_TRUE(os::FileExists(os::ResolveName(YearFolder(2025) / "OLD", f))) << f;
  EXPECT_EQ(os::ReadFile(YearFolder(2025) / "vers.amb"), "12.");
  EXPECT_EQ(Period->CarryOverPending, 0);
  EXPECT_FALSE(Period->Visible());
  EXPECT_TRUE(Spisok_ls->Visible());
  EXPECT_EQ(fs::current_path(), fs::canonical(YearFolder(2025)));
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(0), "Текущий период : 2025  г.");
}

TEST_F(OpenYearTest, CarryOverDropsDismissedAndZeroesSums) {
  Row gone = Account("УШЕДШИЙ", "      1", 0.01, {{"DATE_UVOL", *tx::Date::FromYmd(2024, 12, 31)}});
  Row stays = Account("РАБОТАЕТ", "      2", 0.02,
                      {{"DATE_UVOL", *tx::Date::FromYmd(2025, 1, 1)}, {"SUMMA3", 1500.0}, {"POZ", 7.0},
                       {"COUNT_STG", 2.0}, {"BL_D", 3.0}, {"BL_M", 2.0}});
  Row noDate = Account("БЕЗДАТЫ", "      3", 0.03, {{"SUM_B12", 10.0}});
  WriteTable(YearFolder(2024), "sps_ls.dbf", {gone, stays, noDate});
  Start();
  H().QueueReply(vcl::IDYES);
  const std::size_t before = H().Progress().size();
  OpenYear(2025);
  // The walk over the accounts carried counts them against all of them, the dismissed too.
  std::vector<std::string> counts;
  for (std::size_t i = before; i < H().Progress().size(); ++i) {
    const auto& p = H().Progress()[i];
    EXPECT_GT(p.total, 0) << p.splash << " counts " << p.done << " without a total";
    if (p.splash == "Подождите!Идет перенос Лицевых счетов!") counts.push_back(std::to_string(p.done) + "/" + std::to_string(p.total));
  }
  ASSERT_FALSE(counts.empty()) << "the carry-over showed no count";
  EXPECT_EQ(counts.front(), "1/3");
  EXPECT_EQ(counts.back(), "3/3");
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Перенести данные с предыдущего года? ");
  EXPECT_EQ(H().Boxes()[0].caption, "Сообщение");
  EXPECT_EQ(Period->CarryOverPending, 0);
  auto& t = *Spisok_ls->AdsSpsLs;
  EXPECT_EQ(t.RecordCount(), 2);
  std::vector<std::string> names;
  for (t.First(); !t.Eof(); t.Next()) {
    names.push_back(t.FieldByName("FAM").AsString());
    EXPECT_EQ(t.FieldByName("SUMMA3").AsFloat(), 0.0);
    EXPECT_EQ(t.FieldByName("SUM_B12").AsFloat(), 0.0);
    EXPECT_EQ(t.FieldByName("POZ").AsInteger(), 0);
    EXPECT_EQ(t.FieldByName("BL_M").AsInteger(), 0);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"РАБОТАЕТ", "БЕЗДАТЫ"}));
  // The kind of state service ("Замещения лицом должности гос.гражданской службы РФ") is the
  // person's, not a count of the year.
  t.First();
  EXPECT_EQ(t.FieldByName("BL_D").AsInteger(), 3);
  EXPECT_TRUE(H().SplashTexts().size() >= 1);
  EXPECT_EQ(H().SplashTexts()[0], "Подождите!Идет перенос Лицевых счетов!");
}

// Before 2017 the field is the days of incapacity of the year, which start again at zero.
TEST_F(OpenYearTest, CarryOverIntoAnOlderYearZeroesTheDaysOfIncapacity) {
  WriteTable(YearFolder(2013), "sps_ls.dbf", {Account("БОЛЕЛ", "      1", 0.01, {{"BL_D", 12.0}, {"SX_D", 4.0}})});
  Start();
  H().QueueReply(vcl::IDYES);
  OpenYear(2014);
  auto& t = *Spisok_ls->AdsSpsLs;
  ASSERT_EQ(t.RecordCount(), 1);
  t.First();
  EXPECT_EQ(t.FieldByName("BL_D").AsInteger(), 0);
  EXPECT_EQ(t.FieldByName("SX_D").AsInteger(), 0);
}

TEST_F(OpenYearTest, AnsweringNoKeepsTheEmptyTemplateButCopiesSubdivisions) {
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  WriteTable(YearFolder(2024), "pdr2015.dbf", {});
  Start();
  H().QueueReply(vcl::IDNO);
  OpenYear(2025);
  EXPECT_EQ(Spisok_ls->AdsSpsLs->RecordCount(), 0);
  EXPECT_TRUE(os::FileExists(os::ResolveName(YearFolder(2025), "pdr2015.dbf")));
}

TEST_F(OpenYearTest, ExistingYearRecreatesOnlyAMissingOldFolder) {
  StartYear(2025);
  vcl::App().DestroyForms();
  fs::current_path(Dir());
  fs::remove_all(YearFolder(2025) / "OLD");
  fs::remove(YearFolder(2025) / "sps_stg.dbf");
  StartYear(2025);
  EXPECT_TRUE(fs::exists(YearFolder(2025) / "OLD" / "old_org.dbf"));
  EXPECT_TRUE(H().Boxes().empty());
}

TEST_F(OpenYearTest, EditorsOfTheYearsEra) {
  StartYear(2020);
  EXPECT_NE(Pens2017, nullptr);
  EXPECT_NE(Pens2020, nullptr);
  EXPECT_EQ(Pens2014, nullptr);
}

TEST_F(OpenYearTest, WorkModePanel) {
  StartYear(2024, {"2", "3", "2024"});
  EXPECT_TRUE(Spisok_ls->Panel4->Visible());
  EXPECT_EQ(Spisok_ls->Panel4->Caption(), "Рабочий квартал отчета 3");
  vcl::App().DestroyForms();
  fs::current_path(Dir());
  StartYear(2024, {"3", "1", "2024"});
  EXPECT_EQ(Spisok_ls->Panel4->Caption(), "Подготовка приложения 1 6-НДФЛ");
}

TEST_F(OpenYearTest, ResettingReferenceTablesDeletesPayOfTheParsedYear) {
  StartYear(2025);
  vcl::App().DestroyForms();
  fs::current_path(Dir());
  WriteTable(YearFolder(2025), "PAY.DBF", {});
  Start();
  Period->ComboBox1->SetText("2025");
  H().QueueReply(vcl::IDYES);
  Period->Button4->UserClick();
  EXPECT_EQ(H().Boxes().back().text, "Вы действительно хотите переустановить справочники за  2025 год?");
  EXPECT_FALSE(os::FileExists(os::ResolveName(YearFolder(2025), "pay.dbf")));
}

}  // namespace
