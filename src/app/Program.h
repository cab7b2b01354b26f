#pragma once
// The program's entry points: the ordinary start, the scenario runner's hooks and the
// template writer of the build.
#include "platform/vcl/scenario.h"

namespace app {

// "start" of a scenario: the start window and the dialogs of program start, shown.
vcl::ScenarioHooks MakeScenarioHooks();

// The values shared by the main window's commands, as a fresh start has them.
void ResetSharedState();

// The whole program: arguments as main receives them. Returns the exit code.
int Main(int argc, char** argv);

}  // namespace app
