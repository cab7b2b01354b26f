// The archive of created reports: folder names, the browser and its three commands,
// driven from the main window's menu.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "app/Spisok_ls.h"
#include "platform/report/preview.h"
#include "reportout/Card.h"
#include "reportout/FormIns.h"
#include "reportout/FormOldOtch.h"
#include "reportout/ReportArchive.h"
#include "reportout_fixture.h"

namespace {

using reportout::ParseSentReportName;
using reportout_test::ReportoutFixture;
namespace fs = std::filesystem;

TEST(SentReportNames, StampsAndTaxKeys) {
  struct Case {
    const char* name;
    bool taxKeys;
    const char* expected;  // "DD.MM.YYYY hh:mm OKTMO|KPP|NAL", or "" when not listed
  };
  const Case cases[] = {
      {"2021-04-05-09-07", false, "05.04.2021 09:07 ||"},
      {" 2021-04-05-10-00 ", false, "05.04.2021 10:00 ||"},
      {"2021-04-05-10-00-2", false, "05.04.2021 10:00 ||"},
      {"2021x04x05x10x00", false, "05.04.2021 10:00 ||"},  // separators are not looked at
      {"2021-04-05-24-00", false, ""},
      {"2021-02-30-10-00", false, ""},
      {"2021-04-05-10-60", false, ""},
      {"1899-04-05-10-00", false, ""},
      {"2021-04-05-10-0", false, ""},
      {"old", false, ""},
      {"2021-04-05-09-07-45000000-770101001-7701", true, "05.04.2021 09:07 45000000|770101001|7701"},
      {"2021-04-05-09-07-45000000-770101001-7701-2", true, "05.04.2021 09:07 45000000|770101001|7701"},
      {"2021-04-05-09-07-45000000-770101001-770", true, ""},
      {"2021-04-05-09-07-450000000001-770101001-7701", true, ""},
      {"2021-04-05-09-07-45000000-7701010011-7701", true, ""},
      {"2021-04-05-09-07-45000000", true, ""},
      {"2021-04-05-09-07", true, ""},
  };
  for (const Case& c : cases) {
    auto r = ParseSentReportName(c.name, c.taxKeys);
    std::string got;
    if (r)
      got = r->date.ToDmy() + tx::Format(" %2.2i:%2.2i ", r->hour, r->minute) + r->oktmo + "|" +
            r->kpp + "|" + r->taxOffice;
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

class Archive : public ReportoutFixture {
 protected:
  void SetUp() override {
    ReportoutFixture::SetUp();
    exportDir = Dir() / "export-out";
    fs::create_directories(exportDir);
    OpenWithAccounts(2025, true, exportDir.string());
    std::ofstream(Dir() / "report" / "one.frf")
        << "tolmarix-report 1\nband ReportTitle height=6\n  text x=0 y=0 w=90 h=5 \"[text]\"\n";
  }
  // What a writer leaves: the folder, its print forms, the file copy and the account list.
  fs::path MakeReport(const std::string& kind, int month, reportout::ArchiveTime at,
                      std::vector<std::string> forms = {"1.frp"}, const std::string& oktmo = "",
                      const std::string& kpp = "", const std::string& office = "") {
    auto folder = reportout::CreateReportArchiveFolder(kind, month, at, oktmo, kpp, office);
    EXPECT_TRUE(folder.has_value());
    for (const auto& f : forms) {
      Spisok_ls->frReport1.SetVariable("text", report::Value(f));
      EXPECT_TRUE(Spisok_ls->frReport1.LoadAndPrepare(Dir() / "report" / "one.frf"));
      Spisok_ls->frReport1.SavePrepared(*folder / f);
    }
    std::ofstream(*folder / "ПФР_X.XML") << "<xml/>";
    EXPECT_EQ(SaveSelection(FormIns, *folder / "1.amb", 0), 1);
    return *folder;
  }
  static reportout::ArchiveTime At(int y, int mo, int d, int h, int mi) {
    return {*tx::Date::FromYmd(y, mo, d), h, mi};
  }
  void Menu(const char* path) { ASSERT_TRUE(MainWindow->MainMenu1->FindItem(path)->UserClick()); }
  fs::path exportDir;
};

TEST_F(Archive, AReportOfTheSameMinuteGetsAFolderOfItsOwn) {
  fs::path a = MakeReport("szvm", 3, At(2021, 4, 5, 9, 7));
  fs::path b = MakeReport("szvm", 3, At(2021, 4, 5, 9, 7));
  EXPECT_EQ(a, YearFolder(2025) / "szvm" / "03" / "2021-04-05-09-07");
  EXPECT_EQ(b, YearFolder(2025) / "szvm" / "03" / "2021-04-05-09-07-2");
  EXPECT_TRUE(fs::exists(a / "1.frp"));
  fs::path n = MakeReport("ndfl2", 0, At(2021, 4, 5, 9, 7), {"1.frp"}, " 45000000", "770101001", "7701");
  EXPECT_EQ(n.filename(), "2021-04-05-09-07-45000000-770101001-7701");
  EXPECT_FALSE(reportout::CreateReportArchiveFolder("ndfl2", 0, At(2021, 4, 5, 9, 7), "..", "/", "x"));
  EXPECT_FALSE(reportout::CreateReportArchiveFolder("..", 0, At(2021, 4, 5, 9, 7)));
}

// Two accountants' programs archiving reports within the same minute: every report gets a
// folder of its own, never one the other program writes its forms and copy into.
TEST_F(Archive, TwoProgramsArchivingInOneMinuteNeverShareAFolder) {
  constexpr int kEach = 40;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<pid_t> pids;
  for (int k = 0; k < 2; ++k) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::string names;
      for (int i = 0; i < kEach; ++i) {
        auto folder = reportout::CreateReportArchiveFolder("szvm", 3, At(2021, 4, 5, 9, 7));
        names += (folder ? folder->filename().string() : std::string("none")) + "\n";
      }
      const bool ok = write(fds[1], names.data(), names.size()) == static_cast<ssize_t>(names.size());
      _exit(ok ? 0 : 1);
    }
    pids.push_back(pid);
  }
  close(fds[1]);
  std::string all;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) all.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::multiset<std::string> names;
  for (const auto& line : tx::Split(all, '\n'))
    if (!line.empty()) names.insert(line);
  EXPECT_EQ(names.size(), 2u * kEach);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "a folder given twice";
  EXPECT_EQ(names.count("none"), 0u);
}

TEST_F(Archive, BrowserListsNewestFirstPrintsCopiesAndSelectsAgain) {
  fs::path older = MakeReport("szvm", 3, At(2021, 4, 5, 9, 7));
  fs::path newer = MakeReport("szvm", 3, At(2021, 4, 5, 10, 0));
  MakeReport("szvm", 4, At(2021, 5, 5, 10, 0));
  fs::create_directories(YearFolder(2025) / "szvm" / "03" / "old");
  // The newer report covered only the account 4711.
  std::ofstream(newer / "1.amb", std::ios::binary) << "   4711\r\n";
  report::ClearPreviewLog();

  H().QueueDialog("FormOldOtch", vcl::DialogAnswer::Click("Button1", {{"RadioGroup1.ItemIndex", "2"}}));
  H().QueueDialog("FormOldOtch", vcl::DialogAnswer::Click("Button2"));
  H().QueueDialog("FormOldOtch", vcl::DialogAnswer::Click("Button3"));
  Menu("Отчеты/Сопровождаемые сбросом в файл/Помесячный отчет (СЗВ-М)/Ранее созданные отчеты");

  EXPECT_EQ(FormOldOtch->Caption(), "Отправленные отчеты СЗВ-М");
  EXPECT_TRUE(FormOldOtch->RadioGroup1->Visible());
  EXPECT_EQ(FormOldOtch->DBGridEh1->ShownColumns().size(), 2u);
  ASSERT_EQ(FormOldOtch->DBGridEh1->RowCount(), 2);
  EXPECT_EQ(FormOldOtch->DBGridEh1->CellText(0, 0), "05.04.2021");
  EXPECT_EQ(FormOldOtch->DBGridEh1->CellText(0, 1), "10:00");
  EXPECT_EQ(FormOldOtch->DBGridEh1->CellText(1, 1), "09:07");
  // "Печать" showed the kept print form of the newest report.
  ASSERT_EQ(report::PreviewLog().size(), 1u);
  // "Сброс" copied the file into the export folder and said so.
  EXPECT_TRUE(fs::exists(exportDir / "ПФР_X.XML"));
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Файл СЗВ-М скопирован!");
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  // "Выбрать ЛС" selected exactly that report's accounts and closed the browser.
  EXPECT_FALSE(FormOldOtch->Visible());
  EXPECT_EQ(Selected(), (std::vector<std::string>{"4711"}));
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 5 / 1");
}

// The numbers as the payroll import leaves them, right-aligned in all eight characters: the
// report's list gives back its own accounts, not their neighbours in the last digit.
TEST_F(Archive, ChoosingAccountsOfAReportGivesBackNumbersOfEightPlaces) {
  Restart();
  WriteTable(YearFolder(2025), "sps_ls.dbf",
             {Account("А", "     123", 1, {{"PRIZ", true}}), Account("Б", "     120", 2),
              Account("В", "     129", 3), Account("Г", "       1", 4, {{"PRIZ", true}}),
              Account("Д", "12345678", 5, {{"PRIZ", true}}), Account("Е", "12345670", 6), Account("Ж", "", 7)});
  StartYear(2025);
  fs::path report = MakeReport("szvm", 3, At(2021, 4, 5, 9, 7));
  EXPECT_EQ(os::ReadFile(report / "1.amb"), "    123\r\n      1\r\n12345678\r\n");
  MainWindow->DBGridEh1->UserKey(vcl::VK_ADD, vcl::ssNone);
  H().QueueDialog("FormOldOtch", vcl::DialogAnswer::Click("Button3", {{"RadioGroup1.ItemIndex", "2"}}));
  Menu("Отчеты/Сопровождаемые сбросом в файл/Помесячный отчет (СЗВ-М)/Ранее созданные отчеты");
  EXPECT_EQ(Selected(), (std::vector<std::string>{"123", "1", "12345678"}));
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 7 / 3");
  EXPECT_TRUE(H().Boxes().empty());
}

TEST_F(Archive, ServiceReportsPrintBothFormsAndTaxReportsShowTheirKeys) {
  MakeReport("stag", 0, At(2022, 2, 1, 8, 30), {"1.frp", "2.frp"});
  report::ClearPreviewLog();
  H().QueueDialog("FormOldOtch", vcl::DialogAnswer::Click("Button1"));
  H().QueueDialog("FormOldOtch", vcl::DialogAnswer::Cancel());
  Menu("Отчеты/Сопровождаемые сбросом в файл/СЗВ-СТАЖ (ОДВ-1)/Ранее созданные отчеты");
  EXPECT_FALSE(FormOldOtch->RadioGroup1->Visible());
  EXPECT_EQ(report::PreviewLog().size(), 2u);

  MakeReport("ndfl2", 0, At(2022, 2, 1, 8, 30), {"1.frp"}, "45000000", "770101001", "7701");
  H().QueueDialog("FormOldOtch", vcl::DialogAnswer::Cancel());
  Menu("Отчеты/НДФЛ/Сброс в файл/Ранее созданные отчеты");
  EXPECT_EQ(FormOldOtch->Caption(), "Отправленные отчеты НДФЛ-2");
  EXPECT_EQ(FormOldOtch->DBGridEh1->ShownColumns().size(), 5u);
  ASSERT_EQ(FormOldOtch->DBGridEh1->RowCount(), 1);
  EXPECT_EQ(FormOldOtch->DBGridEh1->CellText(0, 2), "45000000");
  EXPECT_EQ(FormOldOtch->DBGridEh1->CellText(0, 4), "7701");
}

TEST_F(Archive, FailedCopiesAndMissingFilesAreSaid) {
  fs::path report = MakeReport("psv", 1, At(2025, 2, 3, 11, 15));
  fs::remove(report / "1.frp");
  fs::remove(report / "1.amb");
  // The export folder holds a folder where the copy should go: the copy fails.
  fs::create_directories(exportDir / "ПФР_X.XML");
  H().QueueDialog("FormOldOtch", vcl::DialogAnswer::Click("Button1"));
  H().QueueDialog("FormOldOtch", vcl::DialogAnswer::Click("Button2"));
  H().QueueDialog("FormOldOtch", vcl::DialogAnswer::Click("Button3"));
  Menu("Отчеты/Персонифицированные сведения о физических лицах (ПСВ)/Ранее созданные отчеты");
  ASSERT_EQ(H().Boxes().size(), 3u);
  EXPECT_EQ(H().Boxes()[0].text, "Печатная форма отчета не была сохранена!!");
  EXPECT_EQ(H().Boxes()[1].caption, "Ошибка");
  EXPECT_NE(H().Boxes()[1].text, "Файл ПСВ скопирован!");
  EXPECT_EQ(H().Boxes()[2].text, "Нет сохраненного списка!");
  // The selection stays as it was.
  EXPECT_EQ(Selected(), (std::vector<std::string>{"17", "4711"}));
}

TEST_F(Archive, ChoosingAccountsOnAnEmptyListSaysSoAndCloses) {
  H().QueueDialog("FormOldOtch", vcl::DialogAnswer::Click("Button3"));
  Menu("Отчеты/Персонифицированные сведения о физических лицах (ПСВ)/Ранее созданные отчеты");
  EXPECT_EQ(FormOldOtch->DBGridEh1->RowCount(), 0);
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Нет сохраненного списка!");
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_FALSE(FormOldOtch->Visible());
  EXPECT_EQ(Selected(), (std::vector<std::string>{"17", "4711"}));
}

TEST_F(Archive, CopyWithoutAnExportFolderIsRefused) {
  reportout::StoreExportFolder((Dir() / "no-such-folder").string());
  MakeReport("efs13", 2, At(2025, 3, 1, 12, 0));
  H().QueueDialog("FormOldOtch", vcl::DialogAnswer::Click("Button2", {{"RadioGroup1.ItemIndex", "1"}}));
  H().QueueDialog("FormOldOtch", vcl::DialogAnswer::Cancel());
  Menu("Отчеты/ЕФС-1 /1.3 (Бюджет)/Ранее созданные отчеты");
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Неверный путь к файлу сброса!!\nПапка: " + (Dir() / "no-such-folder").string());
  EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
}

}  // namespace
