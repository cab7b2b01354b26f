#pragma once
// Handing a file or a web address to the desktop.
#include <functional>
#include <string>

namespace vcl {

// Opens a file or a web address with the desktop's handler, without waiting (see
// os::ShellOpen for what is accepted and what throws). When the handler starts but cannot
// show the target (xdg-open finds no browser and ends with an error), `failed` runs
// later, as a command of its own, so that the user is told; nothing runs when it shows
// it. The headless backend only records the target (HeadlessBackend::ShellOpened) and
// runs `failed` at once when told to fail (HeadlessBackend::SetShellOpenFails).
void ShellOpen(const std::string& target, std::function<void()> failed = {});

}  // namespace vcl
