// The payroll banners of the main window and the work-mode panel's report button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "app/Banners.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "payroll/Import.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "reportout/FormSpkRsv.h"
#include "reportout/PerOtch.h"
#include "reportout/PerOtchPens2014.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::Row;

tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

class Banners : public ProgramFixture {
 protected:
  fs::path Import() const { return Dir() / "import"; }
  // The card names the export folder; NOMER is complete so nothing is asked at opening.
  void Card(const std::string& import) {
    WriteTable(Dir() / "spr", "TUNING.DBF", {{{"IMPORT", import}, {"NOMER", "123456"}}});
  }
  void Export(const char* file, int year, int quarter = 0) {
    // The income-tax export carries no year.
    Row r{{"TN", std::string("      1")}};
    if (std::string(file) != "fr01.dbf") r["YEAR"] = double(year);
    if (std::string(file) == "pf.dbf") r["KVRT"] = double(quarter);
    WriteTable(Import(), file, {r});
  }
  bool Shown(vcl::Control* c) { return c->Visible(); }
  struct State {
    bool panel1, panel5, panel2, accept;
  };
  State Banner() {
    return {Shown(Spisok_ls->Panel1), Shown(Spisok_ls->Panel5), Shown(Spisok_ls->Panel2), Shown(Spisok_ls->Button3)};
  }
};

TEST_F(Banners, PensionFundExportOfTheWorkQuarterGoesToTheWorkPanel) {
  Card(Import().string());
  Export("pf.dbf", 2024, 2);
  StartYear(2024, {"1", "2", "2024"});
  State s = Banner();
  EXPECT_FALSE(s.panel1);
  EXPECT_TRUE(s.accept);
  EXPECT_TRUE(Spisok_ls->Panel4->Visible());
  EXPECT_EQ(Spisok_ls->Label2->Caption(), "Сброшены данные для индивидуальных форм ПФ (ПСВ) за 2 квартал!");
}

TEST_F(Banners, PensionFundExportOfAnotherQuarterShowsTheBanner) {
  Card(Import().string());
  Export("pf.dbf", 2024, 2);
  StartYear(2024, {"1", "3", "2024"});
  State s = Banner();
  EXPECT_TRUE(s.panel1);
  EXPECT_FALSE(s.accept);
  EXPECT_EQ(Spisok_ls->Label2->Caption(), "Сброшены данные для индивидуальных форм ПФ (ПСВ) за 2 квартал!");
}

TEST_F(Banners, BannersByYearAndWorkMode) {
  struct Case {
    const char* name;
    int year;
    std::vector<std::string> args;
    std::vector<std::pair<const char*, int>> exports;  // file, year (pf.dbf of quarter 1)
    State expected;
  };
  const Case cases[] = {
      {"pf.dbf of another year", 2024, {"1", "1", "2024"}, {{"pf.dbf", 2023}}, {false, false, false, false}},
      {"pf.dbf without work mode", 2018, {}, {{"pf.dbf", 2018}}, {true, false, false, false}},
      {"work mode in 2014 takes no export", 2014, {"1", "1", "2014"}, {{"pf.dbf", 2014}}, {true, false, false, false}},
      {"service export, even where the window hid it", 2015, {}, {{"pf_stg.dbf", 2015}}, {false, true, false, false}},
      {"service export of another year", 2018, {}, {{"pf_stg.dbf", 2017}}, {false, false, false, false}},
      {"income tax in work mode 3 from 2021", 2021, {"3", "0", "2021"}, {{"fr01.dbf", 1990}}, {false, false, false, true}},
      {"income tax in work mode 3 in 2020", 2020, {"3", "0", "2020"}, {{"fr01.dbf", 2020}}, {false, false, true, false}},
      {"income tax before 2014", 2012, {}, {{"fr01.dbf", 2012}}, {false, false, true, false}},
      {"nothing waiting", 2024, {}, {}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    fs::remove_all(Import());
    Card(Import().string());
    WriteTable(YearFolder(c.year), "sps_ls.dbf", {});
    for (auto [file, year] : c.exports) Export(file, year, 1);
    StartYear(c.year, c.args);
    State s = Banner();
    EXPECT_EQ(s.panel1, c.expected.panel1) << c.name;
    EXPECT_EQ(s.panel5, c.expected.panel5) << c.name;
    EXPECT_EQ(s.panel2, c.expected.panel2) << c.name;
    EXPECT_EQ(s.accept, c.expected.accept) << c.name;
  }
  EXPECT_EQ(Spisok_ls->Label3->Caption(), "Сброшены данные для НДФЛ!");
}

// A pf.dbf that cannot be read is told where its "Принять" would be, offers nothing to
// take in, and never stops the opening of the year.
TEST_F(Banners, DamagedExportIsToldNotOffered) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool onWorkPanel;
  } cases[] = {{"work mode of the quarter", {"1", "2", "2018"}, true}, {"no work mode", {}, false}};
  for (const Case& c : cases) {
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    fs::remove_all(Import());
    Card(Import().string());
    Export("pf.dbf", 2018, 2);
    // Cut inside its header, as a payroll program killed while writing leaves it.
    const std::string whole = testsupport::ReadFileBytes(Import() / "pf.dbf");
    testsupport::WriteFileBytes(Import() / "pf.dbf", whole.substr(0, 40));
    const std::size_t boxes = H().Boxes().size();
    StartYear(2018, c.args);
    EXPECT_EQ(H().Boxes().size(), boxes) << c.name;
    EXPECT_TRUE(Spisok_ls->AdsSpsLs->Active()) << c.name;
    EXPECT_FALSE(Spisok_ls->ImpTable->Active()) << c.name;
    EXPECT_FALSE(Spisok_ls->Button3->Visible()) << c.name;
    const std::string told = c.onWorkPanel ? Spisok_ls->Label6->Caption() : Spisok_ls->Label2->Caption();
    EXPECT_EQ(told.rfind("Выгрузка pf.dbf повреждена и не может быть принята: ", 0), 0u) << c.name << ": " << told;
    EXPECT_EQ(Spisok_ls->Label6->Visible(), c.onWorkPanel) << c.name;
    EXPECT_EQ(Spisok_ls->Panel1->Visible(), !c.onWorkPanel) << c.name;
    if (!c.onWorkPanel) {
      EXPECT_FALSE(Spisok_ls->Button1->Visible()) << c.name;
    }
  }
}

TEST_F(Banners, WindowsStyleRelativeFolderOfTheCard) {
  // The year folder is the current one when the card is read.
  Card("..\\import");
  Export("pf_stg.dbf", 2019);
  StartYear(2019);
  EXPECT_TRUE(Spisok_ls->Panel5->Visible());
}

// The payroll program runs under Wine and writes its folder with a drive letter; the
// folder is found where Wine keeps that drive, its names in any letter case.
TEST_F(Banners, DriveFolderOfThePayrollProgramIsFoundWhereWineKeepsTheDrive) {
  const fs::path wine = Dir() / "wine";
  const fs::path drive = Dir() / "drive-d";
  const fs::path exports = drive / "Zarplata" / "EXPORT";
  fs::create_directories(wine / "dosdevices");
  fs::create_directories(exports);
  fs::create_directory_symlink(drive, wine / "dosdevices" / "d:");
  WriteTable(exports, "pf_stg.dbf", {{{"TN", std::string("      1")}, {"YEAR", 2019.0}}});
  Card("D:\\ZARPLATA\\export");
  struct Case {
    const char* prefix;
    bool shown;
  } cases[] = {{"wine", true}, {"no-wine", false}};
  for (const Case& c : cases) {
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    const char* saved = std::getenv("WINEPREFIX");
    const std::string keep = saved ? saved : "";
    ::setenv("WINEPREFIX", (Dir() / c.prefix).c_str(), 1);
    StartYear(2019);
    const fs::path found = payroll::ImportFolder();
    const bool shown = Spisok_ls->Panel5->Visible();
    if (saved)
      ::setenv("WINEPREFIX", keep.c_str(), 1);
    else
      ::unsetenv("WINEPREFIX");
    EXPECT_EQ(shown, c.shown) << c.prefix;
    EXPECT_EQ(found, c.shown ? wine / "dosdevices" / "d:" / "Zarplata" / "EXPORT" : fs::path()) << c.prefix;
    EXPECT_TRUE(H().Boxes().empty()) << c.prefix;
  }
}

// --- "Сформировать отчет" ---------------------------------------------------------------------

class WorkPanel : public Banners {
 protected:
  std::set<std::string> Marked() {
    dbf::Table& t = *Spisok_ls->AdsSpsLs;
    std::set<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName("PRIZ").AsBoolean()) out.insert(t.FieldByName("FAM").AsString());
    return out;
  }
};

TEST_F(WorkPanel, ThirdQuarterOf2018SelectsPresetsAndArchives) {
  WriteTable(YearFolder(2018), "sps_ls.dbf",
             {Account("БАЗА", "      1", 0.01, {{"PRIZ", true}}), Account("СТАЖ", "      2", 0.02),
              Account("КОРР", "      3", 0.03), Account("ВЕСНА", "      4", 0.04, {{"PRIZ", true}})});
  WriteTable(YearFolder(2018), "bs2017.dbf", {{{"IDENT", 0.01}, {"SUM8", 1000.0}}, {{"IDENT", 0.04}, {"SUM4", 10.0}}});
  WriteTable(YearFolder(2018), "sps_stg.dbf",
             {{{"IDENT", 0.02}, {"POZ", 1.0}, {"DATA_N", D(2018, 9, 30)}, {"DATA_E", D(2018, 12, 31)}}});
  WriteTable(YearFolder(2018), "kr2014.dbf", {{{"IDENT", 0.03}, {"KVART", 9.0}, {"YEAR_KR", 2017.0}}});
  // The packet register suggests the last pack of the quarter before plus two.
  WriteTable(YearFolder(2018), "pch2014.dbf", {{{"PCHK", 12.0}, {"YEAR", 2018.0}, {"KVART", 6.0}}});
  tx::Date::SetToday(D(2018, 10, 15));
  StartYear(2018, {"2", "3", "2018"});
  ASSERT_TRUE(Spisok_ls->Panel4->Visible());
  EXPECT_EQ(Spisok_ls->Panel4->Caption(), "Рабочий квартал отчета 3");
  PerOtchPens2014->CSpinEdit1->SetValue(1);
  // The section 3 report asks its quarter (preset by the panel); left here with "Отказаться".
  H().QueueDialog("FormSpkRsv", vcl::DialogAnswer::Cancel());
  Spisok_ls->Button4->UserClick();

  EXPECT_EQ(Marked(), (std::set<std::string>{"БАЗА", "СТАЖ", "КОРР"}));
  EXPECT_EQ(Spisok_ls->SelectedCount, 3);
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 4 / 3");
  EXPECT_EQ(PerOtch->ListBox1->ItemIndex(), 5);
  EXPECT_EQ(PerOtchPens2014->RadioGroup1->ItemIndex(), 2);
  EXPECT_EQ(PerOtchPens2014->QuarterOnlyMode, 0);
  EXPECT_EQ(FormSpkRsv->RadioGroup1->ItemIndex(), 2);
  EXPECT_EQ(PerOtchPens2014->CSpinEdit1->Value(), 14);
  EXPECT_TRUE(os::FileExists(Dir() / "arc" / "18181015.zip"));
  EXPECT_EQ(H().ModalForms(), std::vector<std::string>{"FormSpkRsv"});

  // A pack number already chosen stays.
  PerOtchPens2014->CSpinEdit1->SetValue(5);
  H().QueueDialog("FormSpkRsv", vcl::DialogAnswer::Cancel());
  Spisok_ls->Button4->UserClick();
  EXPECT_EQ(PerOtchPens2014->CSpinEdit1->Value(), 5);
}

TEST_F(WorkPanel, IncomeTaxModeSelectsByIncomeAndDoesNotArchive) {
  WriteTable(YearFolder(2021), "sps_ls.dbf",
             {Account("ДОХОД", "      1", 0.01), Account("НЕТ", "      2", 0.02, {{"PRIZ", true}})});
  WriteTable(YearFolder(2021), "NAL_SUM.DBF", {{{"IDENT", 0.01}, {"MES", 1.0}, {"PRZ", 0.0}, {"SUM_DOX", 100.0}}});
  StartYear(2021, {"3", "0", "2021"});
  ASSERT_TRUE(Spisok_ls->Panel4->Visible());
  // The 6-НДФЛ appendix asks its parameters; left here with "Отказаться".
  H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Cancel());
  Spisok_ls->Button4->UserClick();
  EXPECT_EQ(Marked(), std::set<std::string>{"ДОХОД"});
  EXPECT_EQ(Spisok_ls->SelectedCount, 1);
  EXPECT_FALSE(os::FolderExists(Dir() / "arc") && !os::ListFolder(Dir() / "arc").empty());
}

TEST_F(WorkPanel, AQuarterOutsideOneToFourIsRefused) {
  WriteTable(YearFolder(2019), "sps_ls.dbf", {Account("А", "      1", 0.01, {{"PRIZ", true}})});
  StartYear(2019, {"1", "7", "2019"});
  ASSERT_TRUE(Spisok_ls->Panel4->Visible());
  Spisok_ls->Button4->UserClick();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Рабочий квартал 7 указан неверно!");
  EXPECT_EQ(Marked(), std::set<std::string>{"А"});
  EXPECT_FALSE(os::FolderExists(Dir() / "arc") && !os::ListFolder(Dir() / "arc").empty());
}

}  // namespace
