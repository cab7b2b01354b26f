#include "app/Program.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/Forms.h"
#include "app/Period.h"
#include "app/core/layouts.h"
#include "platform/vcl/application.h"

namespace app {

vcl::ScenarioHooks MakeScenarioHooks() {
  vcl::ScenarioHooks hooks;
  hooks.start = [] {
    CreateStartForms();
    vcl::App().Run();
  };
  return hooks;
}

}  // namespace app
