#include "platform/vcl/shell.h"

#include "platform/vcl/application.h"
#include "platform/vcl/backend.h"

namespace vcl {

void ShellOpen(const std::string& target) { App().GetBackend().ShellOpen(target); }

}  // namespace vcl
