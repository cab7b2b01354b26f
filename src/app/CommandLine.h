#pragma once
// The program's command line, read before any window opens.
//
// The payroll program starts this one with the work mode, the quarter and the year as
// arguments 2, 3 and 4 (argument 1 is not used): `tolmarix x 1 3 2024`. Besides them the
// program knows --help, --version, --write-templates DIR and --scenario FILE, and Qt's own
// options (-platform NAME, -display HOST:N, -style NAME ...), which the windows take.
// Anything else that looks like an option (starts with "-" and is no negative number) is a
// mistake the user is told of instead of a start that ignores it.
#include <string>
#include <vector>

namespace app {

struct CommandLineCheck {
  enum class Action {
    Run,      // go on: no option of ours is wrong
    Help,     // --help (or -h, -?): print UsageText() and end with 0
    Unknown,  // `option` is no option of the program: print UnknownOptionText() and end with 2
  };
  Action action = Action::Run;
  std::string option;
};

// Looks at `args` as main receives them (args[0] is the program). Positional arguments
// are never judged here: the start window reads the work arguments and takes an odd value
// as none given.
CommandLineCheck CheckCommandLine(const std::vector<std::string>& args);

// The usage text --help prints (Russian, ends with a newline).
std::string UsageText();

// What is said of an unknown option (Russian, ends with a newline).
std::string UnknownOptionText(const std::string& option);

// What is said when no window can be opened: `display` is the display named that does not
// answer (the server of DISPLAY, a Wayland socket), empty when none is named at all.
std::string NoDisplayText(const std::string& display);

// What is said when the display answered but Qt's windows still cannot start; `reason` is
// what Qt said (its first line is quoted).
std::string WindowsFailedText(const std::string& reason);
// The window module (tolmarix-qt.so) cannot be found or loaded: `reason` says which file and why.
std::string WindowsMissingText(const std::string& reason);

}  // namespace app
