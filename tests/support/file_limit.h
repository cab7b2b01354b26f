#pragma once
// A piece of a test run as on a disk that fills up: in a child process whose files may not
// grow past a limit (a write past it fails with EFBIG, as a full disk refuses it).
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

struct LimitedRun {
  std::string output;     // what `fn` returned in the child
  bool exited = false;    // the child ended by itself (not by a signal)
  int signal = 0;         // else the signal that ended it
};

// Runs `fn` in a forked child whose files may not grow past `limit` bytes and gives back
// what it returned. An exception `fn` lets out ends the child without output.
LimitedRun InChildWithFileLimit(rlim_t limit, const std::function<std::string()>& fn);

// What a failed file command must not leave under `folder`: the hidden part of a file it was
// writing (".<name>.tmp-XXXXXXXX") and folders it made and left empty. One path a line,
// relative to `folder`; empty when there is none (or no such folder).
std::string LeftBehind(const std::filesystem::path& folder);

}  // namespace testsupport
