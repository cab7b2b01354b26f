// A process killed in the middle of Pack leaves a whole table: the old one or the new one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/dbf/fixtures.h"
#include "platform/dbf/table.h"

using namespace dbftest;

namespace {

// Row numbers up to 99999 fit the six digits of POZ. Their sum without the deleted rows is
// 4499970000, beyond 32 bits, so the totals are long long.
constexpr int kRows = 100000;

// Sum of POZ over the rows the table shows, and their number.
std::pair<long long, long> LiveRows(const std::filesystem::path& dir) {
  dbf::Table t;
  t.SetDatabaseName(dir);
  t.SetTableName("sps_stg.dbf");
  t.Open();
  long long sum = 0;
  long n = 0;
  for (t.First(); !t.Eof(); t.Next()) sum += t.FieldByName("POZ").AsInteger(), ++n;
  return {sum, n};
}

TEST(DbfCrash, KillDuringPackLeavesEveryRow) {
  testsupport::TempDir dir;
  long long wantSum = 0;
  long wantRows = 0;
  {
    // The Table that fills the file lives in this block and is gone before the first fork, so a
    // child inherits no open Table object.
    dbf::Table::CreateFile(dir / "sps_stg.dbf", {N("IDENT", 10, 2), C("FAM", 20), N("POZ", 6)});
    dbf::Table t;
    t.SetDatabaseName(dir.path());
    t.SetTableName("sps_stg.dbf");
    t.Open();
    for (int i = 0; i < kRows; ++i) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat((i % 5000 + 1) / 100.0);
      t.FieldByName("FAM").SetAsString("Фамилия");
      t.FieldByName("POZ").SetAsInteger(i);
      t.Post();
      // Rows 3, 13, 23 and so on go, which leaves 90000 and gives Pack rows to drop.
      if (i % 10 == 3) {
        t.Delete();
      } else {
        wantSum += i;
        ++wantRows;
      }
    }
  }
  const int delaysMs[] = {0, 3, 8, 15, 30};
  for (int delay : delaysMs) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipefd[0]);
      try {
        dbf::Table t;
        t.SetDatabaseName(dir.path());
        t.SetTableName("sps_stg.dbf");
        t.SetExclusive(true);
        t.Open();
        char c = 'r';
        // The byte goes out after Open, so the parent's delay starts when the child is about to
        // pack. _exit keeps the child out of the exit handlers it shares with the parent.
        if (write(pipefd[1], &c, 1) != 1) _exit(3);
        for (;;) t.Pack();  // until killed
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    // With the parent's write end closed, read returns 0 instead of blocking if the child dies
    // before it writes.
    close(pipefd[1]);
    char c = 0;
    ASSERT_EQ(read(pipefd[0], &c, 1), 1) << "the child could not open the table";
    close(pipefd[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    kill(pid, SIGKILL);
    int status = 0;
    // Waiting here ensures the child is gone before LiveRows opens the table.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
    auto [sum, rows] = LiveRows(dir.path());
    EXPECT_EQ(rows, wantRows) << "after a kill at " << delay << " ms";
    EXPECT_EQ(sum, wantSum) << "after a kill at " << delay << " ms";
  }
}

}  // namespace
