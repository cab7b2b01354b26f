// Runs every *.scn script of this folder end to end, each in a fresh program folder, with
// the commands of scenario_support.h besides the runner's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>
#include <cctype>

#include "platform/dbf/sharing.h"
#include "scenario_support.h"
#include "support/file_limit.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, Runs) {
  testsupport::TempDir dir;
  fs::path saved = fs::current_path();
  scenariotest::MakeProgramFolder(dir.path());
  fs::current_path(dir.path());
  vcl::ScenarioHooks hooks = scenariotest::Hooks(dir.path());
  std::ostringstream out;
  int rc = vcl::RunScenario(fs::path(TX_SCENARIO_DIR) / GetParam(), hooks, out);
  fs::current_path(saved);
  EXPECT_EQ(rc, 0) << out.str();
}

// Runs a script in a child, with the table write numbered `failAt` after the program's start
// failing as on a full disk (0: none), and gives back what it leaves under its program folder
// that a failed command must not (testsupport::LeftBehind), then a line "went through" when
// the script ran to its end, then the number of table writes the script made after the start
// on the last line.
std::string LeftBehindByScript(const std::string& script, long failAt) {
  const testsupport::LimitedRun run = testsupport::InChildWithFileLimit(RLIM_INFINITY, [&] {
    testsupport::TempDir dir;
    scenariotest::MakeProgramFolder(dir.path());
    fs::current_path(dir.path());
    vcl::ScenarioHooks hooks = scenariotest::Hooks(dir.path());
    auto started = std::make_shared<long>(0);
    auto start = hooks.start;
    hooks.start = [start, failAt, started] {
      start();
      *started = dbf::testing::WritesSoFar();
      if (failAt > 0) dbf::testing::FailAtWrite(*started + failAt);
    };
    std::ostringstream out;
    const int rc = vcl::RunScenario(fs::path(TX_SCENARIO_DIR) / script, hooks, out);
    dbf::testing::FailAtWrite(0);
    const std::string through = rc == 0 ? "went through\n" : "";
    return testsupport::LeftBehind(dir.path()) + through + std::to_string(dbf::testing::WritesSoFar() - *started);
  });
  return run.exited ? run.output : "the run ended by signal " + std::to_string(run.signal) + "\n";
}

// A command that fails at a table write, wherever in a script it comes, says so (the script
// meets a box it does not expect), and leaves no hidden part of a file and no folder it made
// empty beyond those the script leaves when nothing fails.
TEST_P(Scenario, AFailedWriteLeavesNothingBehind) {
  // The lines, with the last (the writes) and "went through" before it taken off.
  auto lines = [](const std::string& text, long& writes, bool& through) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    // A run that ended by a signal has no count: its line stays, to be reported.
    const bool counted = !out.empty() && !out.back().empty() &&
                         std::all_of(out.back().begin(), out.back().end(), [](char c) { return isdigit(static_cast<unsigned char>(c)); });
    writes = counted ? std::stol(out.back()) : -1;
    if (counted) out.pop_back();
    through = !out.empty() && out.back() == "went through";
    if (through) out.pop_back();
    return out;
  };
  long writes = 0;
  bool through = false;
  std::vector<std::string> whole = lines(LeftBehindByScript(GetParam(), 0), writes, through);
  ASSERT_GE(writes, 0);
  ASSERT_TRUE(through) << "the script does not run to its end when nothing fails";
  const std::set<std::string> usual(whole.begin(), whole.end());
  // Writes spread over the whole script, so that each of its commands meets one.
  constexpr long kPoints = 24;
  for (long k = 0; k < kPoints && k < writes; ++k) {
    const long n = 1 + k * writes / std::min(kPoints, writes);
    long made = 0;
    std::vector<std::string> left = lines(LeftBehindByScript(GetParam(), n), made, through);
    EXPECT_FALSE(through) << "write " << n << " of " << writes << " failed, yet the script went through";
    for (const std::string& l : left) EXPECT_TRUE(usual.count(l)) << "write " << n << " of " << writes << " failed: " << l;
  }
}

std::vector<std::string> Scripts() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(TX_SCENARIO_DIR))
    if (e.path().extension() == ".scn") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Scenario, ::testing::ValuesIn(Scripts()),
                         [](const auto& info) {
                           std::string n = info.param.substr(0, info.param.size() - 4);
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
