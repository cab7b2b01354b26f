#pragma once
// Handing a file or a web address to the desktop.
#include <string>

namespace vcl {

// Opens a file or a web address with the desktop's handler, without waiting (see
// os::ShellOpen for what is accepted and what throws). The headless backend only records
// the target (HeadlessBackend::ShellOpened).
void ShellOpen(const std::string& target);

}  // namespace vcl
