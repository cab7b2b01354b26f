#include "platform/os/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/os/files.h"
#include "platform/os/internal.h"

extern char** environ;

namespace os {

namespace fs = std::filesystem;

namespace {

bool IsExecutableFile(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

fs::path LocateProgram(const fs::path& program) {
  std::string text = program.string();
  if (text.empty()) throw Error("cannot start a program with an empty name");
  if (text.find('/') != std::string::npos) {
    std::error_code ec;
    fs::path abs = fs::absolute(program, ec);
    if (ec) detail::Fail("cannot start", program, ec);
    return abs;
  }
  fs::path found = FindInPath(text);
  if (found.empty()) detail::FailErrno("cannot start", program, ENOENT);
  return found;
}

pid_t Spawn(const fs::path& program, const std::vector<std::string>& args,
            const ProcessOptions& options, bool new_session) {
  fs::path path = LocateProgram(program);

  std::vector<char*> argv;
  std::string arg0 = program.string();
  argv.push_back(arg0.data());
  std::vector<std::string> copies(args);  // posix_spawn wants char* const*
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  std::string folder = options.working_folder.string();
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // The child starts with a clean signal state whatever this process (or a GUI toolkit)
  // has blocked or ignored.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (new_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = -1;
  int err = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) {
    if (!folder.empty() && !FolderExists(options.working_folder))
      detail::FailErrno("cannot start " + program.string() + " in folder", options.working_folder, err);
    detail::FailErrno("cannot start", program, err);
  }
  return pid;
}

int WaitFor(pid_t pid, const fs::path& program) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) detail::FailErrno("cannot wait for", program, errno);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool HasScheme(std::string_view t, std::string_view scheme) {
  if (t.size() <= scheme.size() || t[scheme.size()] != ':') return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = t[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

// "word:" at the start, with a word of at least two letters (one letter would be a drive).
bool LooksLikeAddress(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '+' ||
                          t[i] == '-' || t[i] == '.'))
    ++i;
  return i >= 2 && i < t.size() && t[i] == ':' && std::isalpha(static_cast<unsigned char>(t[0]));
}

}  // namespace

fs::path ExecutablePath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

fs::path ProgramShareDir() {
  fs::path exe = ExecutablePath();
  if (exe.empty()) return {};
  fs::path share = exe.parent_path().parent_path() / "share" / "tolmarix";
  std::error_code ec;
  return fs::is_directory(share, ec) ? share : fs::path();
}

fs::path FindInPath(std::string_view name) {
  const char* env = std::getenv("PATH");
  std::string_view dirs = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string_view::npos) end = dirs.size();
    std::string_view dir = dirs.substr(start, end - start);
    start = end + 1;
    fs::path candidate = fs::path(std::string(dir.empty() ? "." : dir)) / std::string(name);
    if (IsExecutableFile(candidate)) {
      std::error_code ec;
      fs::path abs = fs::absolute(candidate, ec);
      return ec ? candidate : abs;
    }
  }
  return {};
}

int RunAndWait(const fs::path& program, const std::vector<std::string>& args,
               const ProcessOptions& options) {
  pid_t pid = Spawn(program, args, options, false);
  return WaitFor(pid, program);
}

namespace {

// Reaps the child when it ends, so it never lingers as a zombie, and tells `end` how it ended.
void Reap(pid_t pid, std::shared_ptr<ProcessEnd> end) {
  std::thread([pid, end = std::move(end)] {
    int status = 0;
    int r;
    while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (!end) return;
    if (r < 0) end->Set(-1);
    else if (WIFEXITED(status)) end->Set(WEXITSTATUS(status));
    else if (WIFSIGNALED(status)) end->Set(128 + WTERMSIG(status));
    else end->Set(-1);
  }).detach();
}

}  // namespace

int Start(const fs::path& program, const std::vector<std::string>& args,
          const ProcessOptions& options) {
  pid_t pid = Spawn(program, args, options, true);
  Reap(pid, nullptr);
  return static_cast<int>(pid);
}

std::shared_ptr<const ProcessEnd> StartWatched(const fs::path& program, const std::vector<std::string>& args,
                                               const ProcessOptions& options) {
  pid_t pid = Spawn(program, args, options, true);
  auto end = std::make_shared<ProcessEnd>();
  Reap(pid, end);
  return end;
}

std::shared_ptr<const ProcessEnd> ShellOpen(std::string_view target) {
  if (target.empty()) throw Error("cannot open an empty file name or address");
  std::string arg;
  if (HasScheme(target, "http") || HasScheme(target, "https") || HasScheme(target, "mailto") ||
      HasScheme(target, "file")) {
    arg = std::string(target);
  } else if (LooksLikeAddress(target)) {
    throw Error("cannot open " + std::string(target) + ": only http, https, mailto and file addresses are opened");
  } else {
    fs::path p(std::string{target});
    std::error_code ec;
    if (!fs::exists(p, ec)) detail::FailErrno("cannot open", p, ENOENT);
    fs::path abs = fs::absolute(p, ec);
    if (ec) detail::Fail("cannot open", p, ec);
    arg = abs.string();
  }
  fs::path opener = FindInPath("xdg-open");
  if (opener.empty())
    throw Error("cannot open " + std::string(target) + ": xdg-open is not installed (package xdg-utils)");
  return StartWatched(opener, {arg});
}

}  // namespace os
