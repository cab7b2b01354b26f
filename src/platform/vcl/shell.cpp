/*
 * Hands the target and the moved failure callback to the backend that App() holds.
 */
#include "platform/vcl/shell.h"

#include "platform/vcl/application.h"
#include "platform/vcl/backend.h"

namespace vcl {

void ShellOpen(const std::string& target, std::function<void()> failed) {
  App().GetBackend().ShellOpen(target, std::move(failed));
}

}  // namespace vcl
