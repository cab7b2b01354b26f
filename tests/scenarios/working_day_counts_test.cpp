// Long work says how far it is of what: every command of the working days that counts the
// persons (or rows) it walks counts them against their total, so that the wait panel shows
// "Обработано 2 из 3", never a bare "Обработано: 2", and never more than all of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "scenario_support.h"
#include "support/tempdir.h"
#include "working_days.h"

namespace {

namespace fs = std::filesystem;

class WorkingDayCounts : public ::testing::TestWithParam<const workingdays::Day*> {};

TEST_P(WorkingDayCounts, EveryCountHasItsTotal) {
  const workingdays::Day& day = *GetParam();
  testsupport::TempDir dir;
  const fs::path saved = fs::current_path();
  scenariotest::MakeProgramFolder(dir.path());
  fs::current_path(dir.path());
  std::vector<std::string> faults;
  std::size_t seen = 0, splashesSeen = 0;
  vcl::ScenarioHooks hooks = scenariotest::Hooks(dir.path());
  // After each command: the counts it showed.
  hooks.commands["counts"] = [&](const std::string& label, std::ostream&) {
    auto* h = dynamic_cast<vcl::HeadlessBackend*>(&vcl::App().GetBackend());
    if (!h) return;
    const auto& shown = h->Progress();
    for (std::size_t i = seen; i < shown.size(); ++i) {
      const auto& p = shown[i];
      if (p.total <= 0)
        faults.push_back(label + ": \"" + p.splash + "\" counts " + std::to_string(p.done) + " without a total");
      else if (p.done > p.total)
        faults.push_back(label + ": \"" + p.splash + "\" counts " + std::to_string(p.done) + " of " +
                         std::to_string(p.total));
    }
    // A command that walked under the wait panel counted to the end of what it walked.
    const auto& splashes = h->SplashTexts();
    bool walked = false, counted = false;
    for (std::size_t i = splashesSeen; i < splashes.size(); ++i)
      walked = walked || splashes[i] == "Подождите!Идет обработка Лицевых счетов!";
    for (std::size_t i = seen; i < shown.size(); ++i) counted = counted || (shown[i].total > 0 && shown[i].done == shown[i].total);
    if (walked && !counted) faults.push_back(label + ": the wait panel showed no count of what the command walked");
    splashesSeen = splashes.size();
    seen = shown.size();
  };
  std::string script = scenariotest::Lines(day.head) + "start\nclick Period.Button1\ncounts (start)\n";
  for (const workingdays::Command& c : day.commands) script += scenariotest::Lines(c.lines) + "counts " + c.label + "\n";
  std::ostringstream out;
  EXPECT_EQ(vcl::RunScenarioText(script, hooks, out, "working day"), 0) << out.str();
  fs::current_path(saved);
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(Days, WorkingDayCounts, ::testing::ValuesIn(workingdays::kDays),
                         [](const ::testing::TestParamInfo<const workingdays::Day*>& i) { return i.param->name; });

}  // namespace
