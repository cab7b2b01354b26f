// The help: every command that opens it hands the desktop the guide's page of its topic, and
// that page leads to a section of the guide shipped in install/help.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>

#include "app/Program.h"
#include "app/Spisok_ls.h"
#include "core/help.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "records/FormTrKng.h"
#include "records/KadrPn.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::ReadFileBytes;

const fs::path kGuide = fs::path(TX_SOURCE_DIR) / "install" / "help";

// The section id a topic page sends the browser to ("topic10"), after checking that the
// page is the guide's own and that the guide has the section.
std::string SectionOfPage(const fs::path& page) {
  const std::string html = ReadFileBytes(page);
  std::smatch m;
  static const std::regex refresh(R"re(http-equiv="refresh" content="0; url=index\.html#(topic\d+)")re");
  if (!std::regex_search(html, m, refresh)) {
    ADD_FAILURE() << page << " does not send the browser to a section of index.html";
    return "";
  }
  std::string id = m[1];
  // The page also links there, for a browser that does not follow the refresh.
  EXPECT_NE(html.find("href=\"index.html#" + id + "\""), std::string::npos) << page;
  EXPECT_NE(ReadFileBytes(page.parent_path() / "index.html").find("id=\"" + id + "\""), std::string::npos)
      << "the guide has no section " << id;
  return id;
}

class Help : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    fs::copy(kGuide, Dir() / "help", fs::copy_options::recursive);
  }
  // The guide's section that the last shell open led to.
  std::string OpenedSection() {
    const auto& opened = H().ShellOpened();
    if (opened.empty()) return "(nothing opened)";
    fs::path page = opened.back();
    EXPECT_TRUE(os::FileExists(page)) << page;
    EXPECT_EQ(fs::canonical(page).parent_path(), fs::canonical(Dir() / "help"));
    return SectionOfPage(page);
  }
};

TEST_F(Help, EveryCommandOpensItsTopic) {
  struct Case {
    int year;
    const char* what;
    std::function<void()> act;
    const char* section;
  };
  auto menu = [](const char* path) { return [path] { MainWindow->MainMenu1->FindItem(path)->UserClick(); }; };
  // A window opened from its menu item: the help asked for in it, then the window closed.
  using vcl::DialogAnswer;
  auto Click = [](const char* button) { return DialogAnswer::Click(button); };
  auto Key = [](std::string control, const char* key) {
    return DialogAnswer{DialogAnswer::Kind::None, "", {{control + ".Key", key}}};
  };
  auto InDialog = [this](const char* form, const char* close, DialogAnswer help, std::function<void()> open) {
    return [=, this] {
      H().QueueDialog(form, help);
      H().QueueDialog(form, DialogAnswer::Click(close));
      open();
    };
  };
  auto recalc = menu("Массовая работа/Пересчет перечисленных сумм");
  auto register_ = menu("Отчеты/Сопровождаемые сбросом в файл/Опись сведений, передаваемых страхователем (АДВ-6-2)");
  const Case cases[] = {
      {2025, "menu Помощь", menu("Помощь/Помощь"), "topic10"},
      {2025, "tool bar", [] { MainWindow->Find<vcl::SpeedButton>("SpeedButton8")->UserClick(); }, "topic10"},
      {2025, "F1", [] { MainWindow->DispatchKey(nullptr, vcl::VK_F1, vcl::ssNone); }, "topic10"},
      {2013, "how to report, 2013", menu("Отчеты/Сопровождаемые сбросом в файл/Как подготовить отчет ПФ"), "topic70"},
      {2014, "how to report, 2014", menu("Отчеты/Сопровождаемые сбросом в файл/Как подготовить отчет ПФ"), "topic100"},
      {2016, "how to report, 2016", menu("Отчеты/Сопровождаемые сбросом в файл/Как подготовить отчет ПФ"), "topic100"},
      {2017, "how to report, 2017", menu("Отчеты/Сопровождаемые сбросом в файл/Как подготовить отчет ПФ"), "topic110"},
      {2020, "labour book", [] { FormTrKng->N5->UserClick(); }, "topic110"},
      {2020, "labour book, F1", [] { FormTrKng->DispatchKey(nullptr, vcl::VK_F1, vcl::ssNone); }, "topic110"},
      {2016, "recalculation of paid contributions", InDialog("FrmPeresch", "Button4", Click("RxSpeedButton3"), recalc), "topic80"},
      {2016, "recalculation, F1", InDialog("FrmPeresch", "Button4", Key("CheckBox1", "F1"), recalc), "topic80"},
      {2012, "packet register", InDialog("FormSpsPchk", "Button2", Click("Button5"), register_), "topic90"},
      {2012, "packet register, F1", InDialog("FormSpsPchk", "Button2", Key("DBGridEh1", "F1"), register_), "topic90"},
  };
  int openedYear = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.year != openedYear) {
      // A new run of the program in the program folder, as the scenario runner's "start".
      vcl::App().DestroyForms();
      fs::current_path(Dir());
      app::ResetSharedState();
      // A new year after an opened one asks whether to carry the accounts over.
      if (!fs::exists(Dir() / std::to_string(c.year)) && fs::exists(Dir() / std::to_string(c.year - 1)))
        H().QueueReply(vcl::IDNO);
      StartYear(c.year);
      openedYear = c.year;
    }
    std::size_t before = H().ShellOpened().size();
    c.act();
    ASSERT_EQ(H().ShellOpened().size(), before + 1);
    EXPECT_EQ(OpenedSection(), c.section);
  }
  // Only the questions of the new years were asked: no word of a missing guide, no error.
  for (const vcl::BoxRecord& b : H().Boxes()) EXPECT_EQ(b.text, "Перенести данные с предыдущего года? ");
}

TEST_F(Help, EveryTopicPageOfTheGuideLeadsToItsSection) {
  // Pages nobody calls would be dead weight; pages for topics are named after them.
  std::set<std::string> pages;
  for (const auto& e : fs::directory_iterator(kGuide)) {
    std::string name = e.path().filename().string();
    std::smatch m;
    if (!std::regex_match(name, m, std::regex(R"(topic(\d+)\.html)"))) continue;
    EXPECT_EQ(SectionOfPage(e.path()), "topic" + m[1].str()) << name;
    pages.insert(name);
  }
  EXPECT_EQ(pages, (std::set<std::string>{"topic10.html", "topic70.html", "topic80.html", "topic90.html",
                                          "topic100.html", "topic110.html"}));
}

TEST(HelpPage, TopicPageElseContentsElseNothing) {
  testsupport::TempDir dir;
  EXPECT_EQ(core::HelpTopicPage(dir.path(), 10), fs::path());
  fs::create_directory(dir / "Help");
  testsupport::WriteFileBytes(dir / "Help" / "INDEX.html", "<html></html>");
  testsupport::WriteFileBytes(dir / "Help" / "topic10.html", "<html></html>");
  EXPECT_EQ(core::HelpTopicPage(dir.path(), 10), dir / "Help" / "topic10.html");
  EXPECT_EQ(core::HelpTopicPage(dir.path(), 1), dir / "Help" / "INDEX.html");
}

TEST_F(Help, WithoutTheGuideTheUserIsToldWhereItShouldBe) {
  fs::remove_all(Dir() / "help");
  StartYear(2025);
  MainWindow->MainMenu1->FindItem("Помощь/Помощь")->UserClick();
  EXPECT_TRUE(H().ShellOpened().empty());
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Помощь");
  EXPECT_NE(H().Boxes()[0].text.find((Dir() / "help" / "index.html").string()), std::string::npos);
}

// F1 in every window of an open year opens the guide: at the window's own section where
// the guide has one, else at its contents. The main window and the labour book take F1
// through their "Помощь" items, the others through the window layer.
TEST_F(Help, F1InEveryWindowOpensItsSectionOrTheContents) {
  StartYear(2024);
  const std::map<std::string, std::string> own = {
      {"Period", "topic10"},    {"Spisok_ls", "topic10"}, {"KadrPn", "topic10"},   {"FormNal", "topic10"},
      {"FrmPrd", "topic10"},    {"PeriodOtchNdfl", "topic10"}, {"FormTrKng", "topic110"},
      {"FrmPeresch", "topic80"}, {"FormSpsPchk", "topic90"}, {"FormSpkRsv", ""},
  };
  std::set<std::string> seen;
  int forms = 0;
  for (vcl::Form* f : vcl::App().Forms()) {
    SCOPED_TRACE(f->Name());
    const std::size_t before = H().ShellOpened().size();
    f->DispatchKey(nullptr, vcl::VK_F1, vcl::ssNone);
    ASSERT_EQ(H().ShellOpened().size(), before + 1);
    ++forms;
    const fs::path page = H().ShellOpened().back();
    const std::string section = page.filename() == "index.html" ? "" : SectionOfPage(page);
    EXPECT_EQ(section, f->HelpTopic() ? "topic" + std::to_string(f->HelpTopic()) : "");
    if (auto it = own.find(f->Name()); it != own.end()) {
      EXPECT_EQ(section, it->second);
      seen.insert(f->Name());
    }
  }
  EXPECT_GT(forms, 40);
  for (const auto& [name, section] : own) {
    if (name != "FrmPeresch" && name != "FormSpsPchk") {
      EXPECT_TRUE(seen.count(name)) << name << " was not open";
    }
  }
  for (const vcl::BoxRecord& b : H().Boxes()) ADD_FAILURE() << "box: " << b.text;
}

// A desktop without a browser: xdg-open starts and fails. The user is told, and the box
// names the guide's file to open by hand.
TEST_F(Help, WithoutABrowserTheUserIsToldWhichFileToOpen) {
  StartYear(2024);
  H().SetShellOpenFails(true);
  KadrPn->DispatchKey(nullptr, vcl::VK_F1, vcl::ssNone);
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Помощь");
  const std::string page = (fs::canonical(Dir()) / "help" / "topic10.html").string();
  EXPECT_EQ(H().Boxes()[0].text, "Не удалось открыть руководство пользователя: не найден браузер (программа "
                                 "xdg-open завершилась с ошибкой). Откройте в браузере файл " +
                                     H().ShellOpened().back());
  EXPECT_EQ(fs::canonical(H().ShellOpened().back()).string(), page);
}

}  // namespace
