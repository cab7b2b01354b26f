// Routines of the main window: the service table following the account, the upgrade of an
// older account table, the year rules of the menus, report periods, emptying a table.
#include <gtest/gtest.h>

#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "core/tables.h"
#include "core/utils.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::Row;

class ShellRoutines : public ProgramFixture {};

TEST_F(ShellRoutines, ServiceTableFollowsTheAccountAndCorrectsTheCount) {
  WriteTable(YearFolder(2025), "sps_ls.dbf",
             {Account("ПЕРВЫЙ", "      1", 0.01, {{"COUNT_STG", 5.0}}), Account("ВТОРОЙ", "      2", 0.02)});
  WriteTable(YearFolder(2025), "SPS_STG.DBF",
             {{{"IDENT", 0.01}, {"POZ", 1.0}}, {{"IDENT", 0.01}, {"POZ", 2.0}}, {{"IDENT", 0.02}, {"POZ", 1.0}}});
  StartYear(2025);
  auto& acc = *Spisok_ls->AdsSpsLs;
  acc.First();
  acc.Next();
  acc.First();  // scrolls run the filter now that the service window exists
  EXPECT_EQ(FrmStg->AdsStag->Filter(), "Ident==           0.01");
  EXPECT_EQ(acc.FieldByName("COUNT_STG").AsInteger(), 2);

  // With the flag 1 the account row is never written.
  acc.Edit();
  acc.FieldByName("COUNT_STG").SetAsInteger(9);
  acc.Post();
  FilterServiceToAccount(1);
  EXPECT_EQ(acc.FieldByName("COUNT_STG").AsInteger(), 9);
  acc.Next();
  EXPECT_EQ(FrmStg->AdsStag->Filter(), "Ident==           0.02");
  EXPECT_EQ(acc.FieldByName("COUNT_STG").AsInteger(), 1);
}

// An account table of 131 fields: the later fields get their starting values, the rest is
// copied, the old file is kept in BAK.
TEST_F(ShellRoutines, OlderAccountTableIsConverted) {
  auto fields = core::LayoutOf("sps_ls.dbf").fields;
  fields.pop_back();  // no TP_NDFL
  fs::create_directories(YearFolder(2025));
  dbf::Table::CreateFile(YearFolder(2025) / "sps_ls.dbf", fields);
  {
    dbf::Table t("old");
    t.SetDatabaseName(YearFolder(2025));
    t.SetTableName("sps_ls.dbf");
    t.Open();
    AppendRows(t, {Account("СТАРЫЙ", "     12", 0.01, {{"AVANS_PL1", 55.0}, {"KR_NDFL", 3.0}, {"SUMMA2", 7.5}})});
  }
  StartYear(2025);
  auto& acc = *Spisok_ls->AdsSpsLs;
  EXPECT_EQ(acc.DataFieldCount(), 132);
  acc.First();
  EXPECT_EQ(acc.FieldByName("FAM").AsString(), "СТАРЫЙ");
  EXPECT_EQ(acc.FieldByName("SUMMA2").AsFloat(), 7.5);
  EXPECT_EQ(acc.FieldByName("TP_NDFL").AsInteger(), 1);
  EXPECT_EQ(acc.FieldByName("AVANS_PL1").AsFloat(), 55.0);  // n = 131: only TP_NDFL is new
  EXPECT_TRUE(os::FileExists(os::ResolveName(YearFolder(2025) / "BAK", "sps_ls.dbf")));
  EXPECT_EQ(dbf::Table::ReadFieldDefs(os::ResolveName(YearFolder(2025) / "BAK", "sps_ls.dbf")).size(), 131u);
  EXPECT_FALSE(os::FileExists(os::ResolveName(YearFolder(2025), "bak.dbf")));
}

TEST_F(ShellRoutines, CurrentLayoutIsNotConverted) {
  StartYear(2025);
  EXPECT_FALSE(fs::exists(YearFolder(2025) / "BAK"));
}

TEST_F(ShellRoutines, MenusOfTheYear) {
  struct Case { int year; const char* item; bool shown; };
  for (auto c : {Case{2024, "N151", true}, {2024, "N150", true}, {2024, "N125", false}, {2020, "N125", true}, {2013, "N6411", true},
                 {2013, "N641", true}, {2013, "N621", false}, {2015, "N61", false}, {2015, "N138", false},
                 {2015, "N144", false}}) {
    StartYear(c.year);
    auto* item = Spisok_ls->Find<vcl::MenuItem>(c.item);
    ASSERT_NE(item, nullptr) << c.item;
    EXPECT_EQ(item->Showing(), c.shown) << c.year << " " << c.item << " " << item->Caption();
    vcl::App().DestroyForms();
    fs::current_path(Dir());
  }
  StartYear(2024);
  EXPECT_FALSE(MainWindow->MainMenu1->FindItem("Отчеты/Сопровождаемые сбросом в файл/СЗВ-СТАЖ (ОДВ-1)")->Showing());
  EXPECT_FALSE(MainWindow->MainMenu1->FindItem("Отчеты/Трудовые книжки")->Showing());
  EXPECT_EQ(Spisok_ls->Find<vcl::SpeedButton>("SpeedButton7")->Caption(), "Выбор ПСВ");
}

TEST_F(ShellRoutines, EmptyTablesShowNoEditor) {
  StartYear(2025);
  MainWindow->MainMenu1->FindItem("Лицевой счет/Кадровые данные")->UserClick();
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes().back().text, "Нет ни одного ЛС!");
  EXPECT_EQ(H().Boxes().back().caption, "Подтверждение");
}

TEST_F(ShellRoutines, ReportPeriodsOfTheOpenYear) {
  StartYear(2012);
  EXPECT_EQ(Spisok_ls->SetReportPeriod(5), 3);
  EXPECT_EQ(PeriodCode, 7);
  tx::Date s, e;
  int first = 0, count = 0;
  CorrectionReportPeriod.Year = 2016;
  Spisok_ls->GetCorrectedPeriodBounds(s, e, first, count);
  EXPECT_EQ(s, *tx::Date::FromYmd(2016, 1, 1));
  EXPECT_EQ(e, *tx::Date::FromYmd(2016, 9, 30));
  EXPECT_EQ(first, 7);
  EXPECT_EQ(count, 3);
  CorrectionReportPeriod.Year = 2012;
  Spisok_ls->GetCorrectedPeriodBounds(s, e, first, count);
  EXPECT_EQ(s, *tx::Date::FromYmd(2012, 7, 1));
  CorrectionReportPeriod = {};
}

TEST_F(ShellRoutines, ZapKeepsIndexAndFilterSettings) {
  WriteTable(Dir() / "report", "szv_m.DBF", {{{"FAM", std::string("А")}}, {{"FAM", std::string("Б")}}});
  StartYear(2025);
  auto& t = *Spisok_ls->IndsTable;
  core::PointAt(t, Dir() / "report", "szv_m.DBF");
  t.Open();
  t.SetFilter("FAM='А'");
  t.SetFiltered(true);
  // A tag the command added for its run outlives the emptying and the packing in the middle
  // of the command, and goes when the command closes the table.
  t.AddIndex({"tag_run", "FAM", "Deleted()!=true", true});
  t.SetIndexName("tag_run");
  core::ZapTable(t);
  EXPECT_TRUE(t.Active());
  EXPECT_EQ(t.PhysicalRecordCount(), 0);
  EXPECT_EQ(t.Filter(), "FAM='А'");
  EXPECT_EQ(t.IndexName(), "tag_run");
  t.SetFiltered(false);
  for (const char* fam : {"Б", "А", "В"}) {
    t.Append();
    t.FieldByName("FAM").SetAsString(fam);
    t.Post();
  }
  t.First();
  t.Delete();
  core::PackTable(t);
  EXPECT_EQ(t.IndexName(), "tag_run");
  EXPECT_EQ(t.PhysicalRecordCount(), 2);
  t.First();
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Б");
  t.Close();
  EXPECT_EQ(t.IndexName(), "");
  EXPECT_TRUE(t.IndexDefs().empty());
}

TEST_F(ShellRoutines, DateSeparatorIsSlashOnceAYearIsOpen) {
  StartYear(2025);
  EXPECT_EQ(DateToStr(*tx::Date::FromYmd(2001, 3, 5)), "05/03/2001");
}

}  // namespace
