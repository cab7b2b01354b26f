#include "support/file_limit.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace testsupport {

LimitedRun InChildWithFileLimit(rlim_t limit, const std::function<std::string()>& fn) {
  LimitedRun run;
  int fds[2];
  if (::pipe(fds) != 0) {
    run.output = "pipe failed";
    return run;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of ending the process
    const rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    std::string out;
    try {
      out = fn();
    } catch (...) {
    }
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) run.output.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exited = WIFEXITED(status);
  if (!run.exited && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

std::string LeftBehind(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return {};
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    const bool hiddenPart = name.starts_with(".") && name.find(".tmp-") != std::string::npos;
    if (hiddenPart || (e.is_directory() && fs::is_empty(e.path())))
      found.push_back(fs::relative(e.path(), folder).generic_string());
  }
  std::sort(found.begin(), found.end());
  std::string out;
  for (const std::string& f : found) out += f + "\n";
  return out;
}

}  // namespace testsupport
