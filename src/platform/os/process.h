#pragma once
// Starting other programs: the payroll checkers, Верилон, the update package, and the
// desktop's handler for a file or a web address.
//
// A program is always started with an argument vector, never through a shell, so an
// argument holding blanks, quotes, ";" or "$" reaches the program exactly as given. The
// child inherits the environment and the standard input, output and error.
//
// `program` is a path when it holds a "/" (a relative path counts from the current folder
// of this process), else it is looked up in PATH as a shell would. Errors: a program that
// cannot be found or started throws os::Error naming it and the system's reason; what the
// program does once it runs is told only by its exit code.
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace os {

struct ProcessOptions {
  // The child's current folder; empty keeps this process's current folder. A folder that
  // cannot be entered makes the start fail.
  std::filesystem::path working_folder;
};

// Starts `program` with `args` (not counting the program itself) and waits for its end.
// Returns its exit code, or 128 + the signal number when a signal ended it. The calling
// thread is blocked meanwhile.
int RunAndWait(const std::filesystem::path& program, const std::vector<std::string>& args,
               const ProcessOptions& options = {});

// What this process knows of a program it started: whether it has ended, and how. Safe
// to read from any thread; the background reaper fills it in.
class ProcessEnd {
 public:
  // The exit code once the program has ended (128 + the signal number when a signal
  // ended it); nullopt while it runs.
  std::optional<int> ExitCode() const {
    int v = code_.load();
    return v == kRunning ? std::nullopt : std::optional<int>(v);
  }
  void Set(int code) { code_.store(code); }

 private:
  static constexpr int kRunning = -1000;
  std::atomic<int> code_{kRunning};
};

// Starts `program` with `args` in a session of its own and returns at once, with the
// child's process id; the child outlives this process and is reaped in the background
// when it ends first.
int Start(const std::filesystem::path& program, const std::vector<std::string>& args,
          const ProcessOptions& options = {});
// As Start; the result tells when the child has ended and its exit code.
std::shared_ptr<const ProcessEnd> StartWatched(const std::filesystem::path& program,
                                               const std::vector<std::string>& args,
                                               const ProcessOptions& options = {});

// Opens a file or a web address with the desktop's default handler (xdg-open), without
// waiting. `target` is an http, https, mailto or file address, or else the path of an
// existing file or folder (made absolute, so it can never be taken for an option).
// Throws when xdg-open is not installed, the file does not exist, the address has another
// scheme, or the start fails. xdg-open that finds no program for the target (no browser
// installed) ends soon with a code other than 0: the result tells it.
std::shared_ptr<const ProcessEnd> ShellOpen(std::string_view target);

// The full path of this program's executable, symbolic links resolved; empty when the
// system does not say.
std::filesystem::path ExecutablePath();

// The folder of an installed program's shared files: <prefix>/share/tolmarix for an
// executable in <prefix>/bin, when that folder exists. Empty for a program run from its
// build folder.
std::filesystem::path ProgramShareDir();

// The full path of `name` found in PATH (the way RunAndWait looks it up), or an empty
// path when there is none.
std::filesystem::path FindInPath(std::string_view name);

}  // namespace os
