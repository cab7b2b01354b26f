#pragma once
// The scenario runner: drives the program headless from a text script, one command a line,
// and checks what it shows and writes. The grammar is in SCENARIOS.md beside this file.
//
//   int main(int argc, char** argv) {
//     if (int rc = vcl::ScenarioMain(argc, argv, app::MakeScenarioHooks()); rc >= 0) return rc;
//     ...the ordinary start...
//   }
//
// A run installs a fresh headless backend, prints every message box as
// "message [caption] text -> answer", and stops at the first failure (a command that cannot
// be carried out, an expectation that does not hold, a box or dialog without an answer)
// with "FAIL file:line: command: why". Answers still queued at the end fail the run too, and
// so does an error box (the box of an exception, or any box under the caption "Ошибка") that
// no "expect message" line names before the next command that acts on the program.
// At the end the forms are destroyed, the fixed date, the arguments and the current folder
// are put back, so one process may run several scenarios.
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

namespace vcl {

struct ScenarioHooks {
  // "start": starts the program in the current folder (create the start form and show it,
  // as the program's main would). Runs as a user command: an exception becomes the error
  // box.
  std::function<void()> start;
  // Further commands of the program: the first word of a line → handler taking the rest of
  // the line (trimmed) and the output. A handler reports a failure by throwing
  // vcl::ScriptFailure (types.h); other exceptions fail the run as well.
  std::map<std::string, std::function<void(const std::string& rest, std::ostream& out)>>
      commands;
};

// Runs a script file. Returns 0 when every command ran and every expectation held, else 1
// (also when the file cannot be read). Relative paths in "expect file" are taken from the
// current folder at the moment the run starts.
int RunScenario(const std::filesystem::path& script, const ScenarioHooks& hooks,
                std::ostream& out);
// The same for a script held in memory; `name` labels failure lines.
int RunScenarioText(std::string_view text, const ScenarioHooks& hooks, std::ostream& out,
                    const std::string& name = "scenario");

// The program's entry: when the arguments hold "--scenario FILE", runs it with the output on
// standard output and returns the exit code (2 when FILE is missing); otherwise returns -1
// and does nothing.
int ScenarioMain(int argc, char** argv, const ScenarioHooks& hooks);

}  // namespace vcl
