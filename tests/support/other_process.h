#pragma once
// Another program at work on the same folder: a child process that takes what it holds (a
// table's write lock, a mark's lock), tells the test so, and holds on for `holdMs` or until
// the test lets it go.
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

namespace testsupport {

class OtherProcess {
 public:
  // `body` runs in the child: it takes what it holds, then calls `holdOn`, which returns when
  // the hold is over. A body that cannot take it exits with a code of its own.
  OtherProcess(const std::function<void(const std::function<void()>& holdOn)>& body, int holdMs) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(go[1]);
      body([&] {
        char c = 'r';
        if (write(ready[1], &c, 1) != 1) _exit(3);
        struct timeval tv {holdMs / 1000, (holdMs % 1000) * 1000};
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(go[0], &fds);
        select(go[0] + 1, &fds, nullptr, nullptr, &tv);
      });
      _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    char c;
    if (read(ready[0], &c, 1) != 1) throw std::runtime_error("the other program took nothing");
    close(ready[0]);
    release_ = go[1];
  }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;
  ~OtherProcess() { Release(); }
  void Release() {
    if (pid_ < 0) return;
    close(release_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

}  // namespace testsupport
