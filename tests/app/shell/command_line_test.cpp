// The program's command line, through the built program: --help prints the usage and ends
// with 0, an unknown option is named (exit 2), a display that does not answer is told as
// one that is missing (exit 2, never Qt's abort), and the payroll program's positional
// arguments and Qt's own options pass.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ProgramFolder.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using app::CheckCommandLine;
using app::CommandLineCheck;

struct Ran {
  int code = -1;
  std::string out, err;
};

// Runs the built program in `folder`, with no display of any kind unless `env` names one
// ("DISPLAY=:97"); its output goes beside the folder. `setup` runs in that folder first.
Ran RunProgramIn(const fs::path& folder, const std::string& env, const std::string& args,
                 const std::string& program = TX_PROGRAM, const std::string& setup = "true") {
  const fs::path out = folder.parent_path() / "out.txt", err = folder.parent_path() / "err.txt";
  const std::string command = "cd '" + folder.string() + "' && " + setup +
                              " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE HOME='" +
                              folder.string() + "' " + env + " '" + program + "' " + args + " >'" + out.string() +
                              "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  Ran r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = testsupport::ReadFileBytes(out);
  r.err = testsupport::ReadFileBytes(err);
  return r;
}

// The same in an empty folder of its own.
Ran RunProgram(const std::string& env, const std::string& args, const std::string& program = TX_PROGRAM,
               const std::string& setup = "true") {
  testsupport::TempDir dir;
  fs::create_directory(dir.path() / "work");
  return RunProgramIn(dir.path() / "work", env, args, program, setup);
}

// The names in `folder`, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A display number no X server listens on.
std::string DeadDisplay() {
  for (int n = 97; n < 200; ++n)
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) return ":" + std::to_string(n);
  return ":97";
}

TEST(CommandLine, HelpPrintsTheUsageWithTheWorkArgumentsAndEndsWithZero) {
  for (const char* help : {"--help", "-h", "x 1 3 2024 --help"}) {
    SCOPED_TRACE(help);
    const Ran r = RunProgram("", help);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, app::UsageText());
    EXPECT_EQ(r.err, "");
  }
  const std::string usage = app::UsageText();
  for (const char* part : {"Использование:", "РЕЖИМ", "КВАРТАЛ", "ГОД", "tolmarix x 1 3 2024", "--scenario ФАЙЛ",
                           "--write-templates ПАПКА", "--version", "6-НДФЛ", "2014-3000"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
}

TEST(CommandLine, AnUnknownOptionIsNamedAndNothingStarts) {
  for (const char* args : {"--bogus", "-x", "x 1 3 2024 --frobnicate", "--Help"}) {
    SCOPED_TRACE(args);
    const Ran r = RunProgram("DISPLAY=" + DeadDisplay(), args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    const std::string option = std::string(args).substr(std::string(args).rfind(' ') + 1);
    EXPECT_EQ(r.err, app::UnknownOptionText(option));
  }
}

// No display, a display whose server is not there, a Wayland socket that is not there:
// one message naming what is missing, exit 2, and no abort inside Qt.
TEST(CommandLine, AMissingOrUnreachableDisplayIsToldClearly) {
  const std::string dead = DeadDisplay();
  struct Case {
    std::string env, args, display;
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {"DISPLAY=" + dead, "", dead},
      {"DISPLAY=" + dead, "x 1 3 2024", dead},  // the payroll program's start
      {"DISPLAY=" + dead, "x -5 3 2024", dead},  // a wrong mode is no option
      {"", "-platform xcb -display " + dead, dead},
      {"DISPLAY=" + dead, "-style fusion", dead},
      {"QT_QPA_PLATFORM=xcb DISPLAY=" + dead, "", dead},
      {"XDG_RUNTIME_DIR=/nonexistent WAYLAND_DISPLAY=wayland-77", "", "wayland-77"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env + " tolmarix " + c.args);
    const Ran r = RunProgram(c.env, c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, app::NoDisplayText(c.display));
    EXPECT_EQ(r.err.find("Reinstalling"), std::string::npos);
  }
}

// The windows are a module of their own, loaded from beside the program or from its
// package's library folder, never from the folder the program is started in. Without it
// the program says so and what still works; runs without windows do not need it.
TEST(CommandLine, TheWindowsComeFromTheirModuleBesideTheProgram) {
  const fs::path built = TX_PROGRAM;
  const fs::path module = built.parent_path() / "tolmarix-qt.so";
  ASSERT_TRUE(fs::exists(module));
  testsupport::TempDir root;
  const fs::path bin = root.path() / "usr/bin", lib = root.path() / "usr/lib/tolmarix/qt";
  fs::create_directories(bin);
  fs::copy_file(built, bin / "tolmarix");
  const std::string program = (bin / "tolmarix").string();
  const std::string dead = "DISPLAY=" + DeadDisplay();

  Ran r = RunProgram(dead, "", program);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err.rfind("tolmarix: модуль окон программы не загружается (tolmarix-qt.so", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("tolmarix --scenario ФАЙЛ"), std::string::npos);
  r = RunProgram(dead, "--version", program);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind("tolmarix ", 0), 0u);

  // One in the folder the program is started in is not taken.
  r = RunProgram(dead, "", program, "cp '" + module.string() + "' .");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("модуль окон"), std::string::npos) << r.err;

  // As the package lays it out: the module loads, and only the display is missing.
  fs::create_directories(lib);
  fs::copy_file(module, lib / "tolmarix-qt.so");
  r = RunProgram(dead, "", program);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, app::NoDisplayText(DeadDisplay()));
}

// The built program has no program-folder template: outside a program folder it has
// nowhere to work, says so once and ends before it makes anything (no year folder, no
// tables). In a program folder it goes on.
TEST(CommandLine, AProgramWithoutTemplateOutsideAProgramFolderSaysSoAndMakesNothing) {
  const std::string scenario = "printf 'today 2026-03-10\\nstart\\nclick Period.Button1\\n' >../s.scn";
  testsupport::TempDir dir;
  const fs::path work = dir.path() / "Документы и «отчеты»";
  fs::create_directory(work);
  Ran r = RunProgramIn(work, "", "--scenario ../s.scn", TX_PROGRAM, scenario);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "tolmarix: " + app::OutsideProgramFolderText(fs::canonical(work)) + "\n");
  EXPECT_EQ(Names(work), std::vector<std::string>{});

  // One of the two folders is not enough.
  fs::create_directory(work / "SPR");
  r = RunProgramIn(work, "", "--scenario ../s.scn", TX_PROGRAM, scenario);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(Names(work), std::vector<std::string>{"SPR"});

  // Both, in any letter case: the program works there.
  fs::create_directory(work / "Report");
  r = RunProgramIn(work, "", "--scenario ../s.scn", TX_PROGRAM, scenario);
  EXPECT_EQ(r.err.find("не папка программы"), std::string::npos) << r.err;
}

TEST(CommandLine, OnlyWhatLooksLikeAnOptionIsJudged) {
  struct Case {
    std::vector<std::string> args;
    CommandLineCheck::Action action;
    std::string option;
  };
  using A = CommandLineCheck::Action;
  const std::vector<Case> cases = {
      {{}, A::Run, ""},
      {{"x", "1", "3", "2024"}, A::Run, ""},
      {{"x", "-1", "3", "2024"}, A::Run, ""},  // a wrong mode counts as none given, later
      {{"/p", "2", "4", "2025"}, A::Run, ""},
      {{"--scenario", "--odd-name.scn"}, A::Run, ""},  // the value of an option is no option
      {{"--write-templates", "-dir"}, A::Run, ""},
      {{"--version"}, A::Run, ""},
      {{"-platform", "offscreen", "-style=fusion", "--display", ":1", "-reverse"}, A::Run, ""},
      {{"x", "1", "3", "2024", "--", "-q"}, A::Run, ""},
      {{"--help"}, A::Help, ""},
      {{"-?"}, A::Help, ""},
      {{"--bogus", "--help"}, A::Help, ""},
      {{"--bogus"}, A::Unknown, "--bogus"},
      {{"-platformx"}, A::Unknown, "-platformx"},
      {{"x", "1", "3", "2024", "-q", "--z"}, A::Unknown, "-q"},
      {{"--platform=xcb"}, A::Unknown, "--platform=xcb"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"tolmarix"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandLineCheck got = CheckCommandLine(args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(got.action, c.action) << line;
    EXPECT_EQ(got.option, c.option) << line;
  }
}

}  // namespace
