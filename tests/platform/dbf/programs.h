#pragma once
// Programs on one folder in the table-engine tests: real processes (fork) on real files, and
// the small account table they share.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dbf/fixtures.h"
#include "platform/dbf/sharing.h"
#include "platform/dbf/table.h"

namespace dbftest {

inline std::vector<FieldDef> Accounts() { return {N("IDENT", 15, 2), C("FAM", 20), N("POZ", 6), L("PRIZ")}; }

inline void OpenAt(dbf::Table& t, const std::filesystem::path& dir, const std::string& file) {
  t.SetDatabaseName(dir);
  t.SetTableName(file);
  t.Open();
}

// Runs `body` in a child process; returns its exit status (86: stopped by the fault hook).
inline int InChild(const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    dbf::testing::AfterFork();
    int rc = 0;
    try {
      body();
    } catch (const std::exception& e) {
      fprintf(stderr, "child: %s\n", e.what());
      rc = 2;
    }
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A child that opens `file` and keeps it open until the returned pipe is closed; with
// `writing`, it holds the table's write lock as well (a long write of another program).
struct Holder {
  pid_t pid = -1;
  int release = -1;
  Holder(const std::filesystem::path& dir, const std::string& file, bool writing = false) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) throw std::runtime_error("pipe");
    pid = fork();
    if (pid == 0) {
      dbf::testing::AfterFork();
      close(ready[0]);
      close(go[1]);
      dbf::Table t;
      OpenAt(t, dir, file);
      std::optional<dbf::WriteLock> lock;
      if (writing) lock.emplace(t);
      char c = 'r';
      if (write(ready[1], &c, 1) != 1) _exit(3);
      if (read(go[0], &c, 1) < 0) _exit(4);
      _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    char c;
    if (read(ready[0], &c, 1) != 1) throw std::runtime_error("the holder did not open the table");
    close(ready[0]);
    release = go[1];
  }
  ~Holder() { Release(); }
  void Release() {
    if (pid < 0) return;
    close(release);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

inline std::vector<Row> ThreeAccounts() {
  return {{{"IDENT", 0.01}, {"FAM", std::string("Ёлкина")}, {"POZ", 1.0}},
          {{"IDENT", 0.02}, {"FAM", std::string("О'Нил")}, {"POZ", 2.0}},
          {{"IDENT", 0.03}, {"FAM", std::string("Петров-Водкин")}, {"POZ", 3.0}}};
}

// Lays out `file` in `dir` with the three accounts and opens it in `t`.
inline void OpenThreeAccounts(dbf::Table& t, const std::filesystem::path& dir, const std::string& file) {
  MakeTable(dir, file, Accounts(), ThreeAccounts());
  OpenAt(t, dir, file);
}

}  // namespace dbftest
