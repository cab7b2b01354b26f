#pragma once
// The tax office's checking program (the enterprise card's Path_nl).
#include <string>

namespace tax {

// Starts the program at `programPath` (trimmed) with no arguments, its own folder as the
// working folder, and waits for its end. Only an existing regular file is started; for
// anything else the user is told and the result is false. A program that cannot be
// started throws os::Error (the command's guard shows it).
bool RunExternalChecker(const std::string& programPath);

}  // namespace tax
