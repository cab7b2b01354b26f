// Runs every *.scn script of this folder end to end, each in a fresh program folder, with
// the commands of scenario_support.h besides the runner's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>
#include <cctype>

#include "scenario_support.h"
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
