#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "demo_forms.h"
#include "platform/vcl/scenario.h"
#include "support/tempdir.h"

namespace {

using vcl::App;

// A tiny program on the demo forms: the start window opens the main window, whose
// "Кадровые данные" shows the card and writes the surname into out.txt on OK.
demo::TStart* Start = nullptr;
demo::TMain* MainWin = nullptr;
demo::TCard* Card = nullptr;

void StartProgram() {
  App().CreateForm(Start);
  App().CreateForm(Card);
  Start->OnShow = [] {
    Start->FormShow();
    if (!App().ParamStr(4).empty()) Start->ComboBox1->SetText(App().ParamStr(4));
    Start->Label2->SetCaption(Start->ComboBox1->Text() + " " +
                              tx::Date::Today().ToDmy());
  };
  Start->Button1->OnClick = [] {
    Start->Button1Click();
    if (!Start->opened) return;
    App().CreateForm(MainWin);
    MainWin->N4->OnClick = [] {
      if (Card->ShowModal() != vcl::mrOk) return;
      if (vcl::MessageBox("Сохранить?", "Подтверждение", vcl::MB_YESNO) != vcl::IDYES) return;
      std::ofstream("Out.TXT") << Card->Edit1->Text();
    };
    MainWin->N17->OnClick = [] { throw std::runtime_error("Нет места на диске"); };
    MainWin->Show();
    Start->Hide();
  };
  App().Run();
}

class VclScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    hooks.start = StartProgram;
    hooks.commands["note"] = [](const std::string& rest, std::ostream& out) {
      out << "note: " << rest << "\n";
    };
  }
  void TearDown() override { std::filesystem::current_path(saved); }

  int Run(const std::string& script) {
    out.str("");
    return vcl::RunScenarioText(script, hooks, out, "t.scn");
  }

  testsupport::TempDir dir;
  std::filesystem::path saved;
  vcl::ScenarioHooks hooks;
  std::ostringstream out;
};

TEST_F(VclScenario, AWholeCommandRunsEndToEnd) {
  int rc = Run(R"(# open a year and save a card
today 2025-02-15
args 1 3 2023
start
expect Start.Label2.Caption = "2023 15.02.2025"
click Start.Button6
set Start.ComboBox1.Text = 1996
click Start.Button1
expect message "Установите отчетный год!" caption "Ошибка"
set Start.ComboBox1.Text = 2024
key Start.ComboBox1 Enter
expect Start.Visible = False
dialog Card ok Edit1.Text = "  петров ";  CheckBox1.Checked = True
reply Yes
menu Main Лицевой счет/Кадровые данные
expect file out.txt
expect file O*.txt
expect no-file missing/*.dbf
expect Card.Edit1.Text = "  ПЕТРОВ "
print Main.StatusBar1.Panels.Count
key Main.Edit1 F7
expect message "Нет места на диске"
note done
)");
  EXPECT_EQ(rc, 0) << out.str();
  EXPECT_EQ(out.str(),
            "message [Ошибка] Установите отчетный год! -> OK\n"
            "message [Подтверждение] Сохранить? -> Yes\n"
            "Main.StatusBar1.Panels.Count = 2\n"
            "message [Ошибка] Нет места на диске -> OK\n"
            "note: done\n"
            "ok t.scn: 22 commands\n");
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "Out.TXT"), "  ПЕТРОВ ");
  // The run cleans up after itself.
  EXPECT_EQ(Start, nullptr);
  EXPECT_EQ(App().ParamCount(), 0);
  EXPECT_EQ(std::filesystem::current_path(), dir.path());
}

struct FailCase {
  const char* script;
  const char* expected;  // part of the FAIL line
};

TEST_F(VclScenario, FailuresSayWhereAndWhy) {
  const FailCase cases[] = {
      {"start\nclick Start.Button1\nmenu Main Лицевой счет/Кадровые данные\n",
       "t.scn:3: menu Main Лицевой счет/Кадровые данные: dialog Card (\"Кадровые данные\") was "
       "shown modally with no queued answer"},
      {"start\nclick Start.Button1\ndialog Card ok Edit1.Text = x\n"
       "menu Main Лицевой счет/Кадровые данные\n",
       "message box with no queued reply: [Подтверждение] Сохранить? (Yes/No)"},
      {"start\nexpect Start.Label2.Caption = 2025\n", "expected \"2025\", found \"2024"},
      {"start\nexpect message \"Готово\"\n", "no such message since the last one expected"},
      {"start\nreply Yes\n", "answers never used: [reply Yes]"},
      {"start\nclick Start.ComboBox1\n", "Start.ComboBox1 is hidden or disabled"},
      {"start\nclick Main.Button1\n", "no form Main (forms: Start, Card)"},
      {"start\nset Start.Nothing.Text = 1\n", "form Start has no component Nothing"},
      {"start\nprint Start.Button1.Checked\n", "Start.Button1 has no property Checked"},
      {"start\nclick Start.Button1\nmenu Main Отчеты/Импорт из XML\n",
       "menu item XML1 is hidden"},
      {"frobnicate\n", "unknown command frobnicate"},
      {"start\nexpect file nothing.txt\n", "no file nothing.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.script), 1) << c.script;
    EXPECT_NE(out.str().find(c.expected), std::string::npos) << c.script << "\n" << out.str();
  }
}

// A box whose text holds something made during the run is named by a pattern; a pattern that
// does not match the whole text (or is none) fails as an exact text does.
TEST_F(VclScenario, AMessageIsNamedByAPattern) {
  const std::string head = "today 2025-02-15\nargs 1 3 2023\nstart\nclick Start.Button6\n"
                           "set Start.ComboBox1.Text = 1996\nclick Start.Button1\n";
  struct Case {
    const char* expect;
    bool passes;
    const char* why;  // part of the FAIL line
  };
  const Case cases[] = {
      {"expect message ~ \"Установите отчетный \\S+!\" caption \"Ошибка\"", true, ""},
      {"expect message ~ \"[А-ЯЁ][а-яё]+ отчетный год!\"", true, ""},
      {"expect message ~ \".*год\\!\"", true, ""},
      {"expect message ~ \"Установите\"", false, "no such message since the last one expected"},
      {"expect message ~ \"Установите.*\" caption \"Подтверждение\"", false, "no such message"},
      {"expect message ~ \"(\"", false, "is no regular expression"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    EXPECT_EQ(Run(head + c.expect + "\n"), c.passes ? 0 : 1) << out.str();
    EXPECT_NE(out.str().find(c.why), std::string::npos) << out.str();
  }
}

TEST_F(VclScenario, ARefusedDialogTakesTheNextAnswer) {
  int rc = Run(R"(start
click Start.Button1
dialog Card ok
dialog Card cancel
menu Main Лицевой счет/Кадровые данные
expect message "Введите фамилию!" caption "Ошибка"
expect no-file out.txt
)");
  EXPECT_EQ(rc, 0) << out.str();
}

TEST_F(VclScenario, ScriptFileAndEntryPoint) {
  auto script = dir / "s.scn";
  testsupport::WriteFileBytes(script, "\xEF\xBB\xBFstart\nexpect Start.Visible = True\n");
  std::ostringstream o;
  EXPECT_EQ(vcl::RunScenario(script, hooks, o), 0) << o.str();
  EXPECT_EQ(vcl::RunScenario(dir / "none.scn", hooks, o), 1);
  char a0[] = "tolmarix", a1[] = "--version";
  char* argv[] = {a0, a1};
  EXPECT_EQ(vcl::ScenarioMain(2, argv, hooks), -1);
}

}  // namespace
