// Two programs on one folder, and programs killed in the middle of a write: real processes
// (fork) on real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "platform/dbf/fixtures.h"
#include "platform/dbf/programs.h"
#include "platform/dbf/sharing.h"
#include "platform/dbf/store.h"
#include "platform/dbf/table.h"
#include "platform/text/strings.h"
#include "support/disk_table.h"
#include "support/header_faults.h"

using namespace dbftest;
using testsupport::HavePythonModule;
using testsupport::RunCommand;
using testsupport::TempDir;

namespace {


// (IDENT, FAM, POZ) of the live rows in file order, read by a fresh process so that no
// store of this one is reused.
std::string Snapshot(const std::filesystem::path& dir, const std::string& file) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe";
  pid_t pid = fork();
  if (pid == 0) {
    dbf::testing::AfterFork();
    close(fds[0]);
    std::string out;
    try {
      dbf::Table t;
      OpenAt(t, dir, file);
      for (t.First(); !t.Eof(); t.Next())
        out += t.FieldByName("IDENT").AsString() + "|" + t.FieldByName("FAM").AsString() + "|" +
               t.FieldByName("POZ").AsString() + "\n";
      out += "count " + std::to_string(t.PhysicalRecordCount()) + "\n";
    } catch (const std::exception& e) {
      out = std::string("error: ") + e.what();
    }
    if (write(fds[1], out.data(), out.size()) < 0) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return out;
}

}  // namespace

TEST(DbfSharing, TwoProgramsAddingAccountsAtOnceKeepEveryRowWithDistinctIdents) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", Accounts(), {});
  constexpr int kEach = 150;
  auto adder = [&](const char* fam) {
    dbf::Table t;
    t.AddIndex({"tag_sps_ls", "Ident", "Deleted()!=true"});
    t.SetIndexName("tag_sps_ls");
    OpenAt(t, dir.path(), "sps_ls.dbf");
    for (int i = 0; i < kEach; ++i) {
      dbf::WriteLock lock(t);  // the largest Ident is read after the other's rows came in
      t.Last();
      double last = t.IsEmpty() ? 0.0 : t.FieldByName("IDENT").AsFloat();
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(std::round((last + 0.01) * 100) / 100);
      t.FieldByName("FAM").SetAsString(fam);
      t.FieldByName("POZ").SetAsInteger(i);
      t.Post();
    }
  };
  pid_t a = fork();
  if (a == 0) {
    dbf::testing::AfterFork();
    try {
      adder("Иванов");
    } catch (const std::exception& e) {
      fprintf(stderr, "%s\n", e.what());
      _exit(2);
    }
    _exit(0);
  }
  int rcB = InChild([&] { adder("Сидорова"); });
  int status = 0;
  waitpid(a, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(rcB, 0);

  dbf::Table t;
  OpenAt(t, dir.path(), "sps_ls.dbf");
  EXPECT_EQ(t.PhysicalRecordCount(), 2 * kEach);
  std::set<long> idents;
  int ivanov = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    idents.insert(std::lround(t.FieldByName("IDENT").AsFloat() * 100));
    ivanov += t.FieldByName("FAM").AsString() == "Иванов";
  }
  EXPECT_EQ(idents.size(), 2u * kEach) << "every account has an Ident of its own";
  EXPECT_EQ(*idents.rbegin(), 2 * kEach);
  EXPECT_EQ(ivanov, kEach);
  if (HavePythonModule("dbfread")) {
    auto r = RunCommand("/usr/bin/python3 -c \"import dbfread,sys; print(len(list(dbfread.DBF(sys.argv[1], encoding='cp866'))))\" " +
                        (dir / "sps_ls.dbf").string() + " 2>&1");
    EXPECT_EQ(r.output, std::to_string(2 * kEach) + "\n");
  }
}

// Two programs opening a new year at once both make its missing tables from the templates:
// neither may read the other's copy half made (it said "файл слишком короткий" and told the
// user to restore a table that was whole), and a copy already there is never replaced, as
// the other program may have it open.
TEST(DbfSharing, TwoProgramsCopyingOneMissingTableAtOnceEachSeeItWhole) {
  TempDir dir;
  std::vector<Row> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back({{"IDENT", dbf::Value(i + 0.01)}, {"FAM", dbf::Value(std::string("Ёлкина-О'Нил"))}, {"POZ", dbf::Value(double(i))}});
  const auto tmpl = MakeTable(dir.path(), "pay.dbf", Accounts(), rows);
  std::filesystem::create_directory(dir / "y");
  constexpr int kTables = 60;
  auto maker = [&] {
    for (int i = 0; i < kTables; ++i) {
      const auto to = dir / "y" / ("t" + std::to_string(i) + ".dbf");
      if (!std::filesystem::exists(to)) dbf::Table::CopyFileIfMissing(tmpl, to);
      dbf::Table t;
      OpenAt(t, dir / "y", to.filename().string());
      if (t.PhysicalRecordCount() != 3000) _exit(3);
      const struct stat before = [&] { struct stat st {}; ::stat(to.c_str(), &st); return st; }();
      struct stat now {};
      // The file this program has open is the one the folder keeps.
      for (int k = 0; k < 20; ++k) {
        ::usleep(200);
        if (::stat(to.c_str(), &now) != 0 || now.st_ino != before.st_ino) _exit(4);
      }
    }
  };
  pid_t a = fork();
  if (a == 0) {
    dbf::testing::AfterFork();
    try {
      maker();
    } catch (const std::exception& e) {
      fprintf(stderr, "%s\n", e.what());
      _exit(2);
    }
    _exit(0);
  }
  const int rcB = InChild(maker);
  int status = 0;
  waitpid(a, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(rcB, 0);
  for (const auto& e : std::filesystem::directory_iterator(dir / "y"))
    EXPECT_TRUE(e.path().extension() == ".dbf") << e.path() << " left";
}

TEST(DbfSharing, StepsThatNeedTheTableAloneFailWhileAnotherProgramHasItOpen) {
  TempDir dir;
  MakeTable(dir.path(), "sps_stg.dbf", Accounts(), ThreeAccounts());
  const std::string path = (dir / "sps_stg.dbf").string();
  {
    Holder other(dir.path(), "sps_stg.dbf");
    dbf::Table t;
    OpenAt(t, dir.path(), "sps_stg.dbf");
    t.SetRecNo(2);
    t.Delete();
    const std::string advice = ". Закройте таблицу в той программе (или дождитесь конца ее работы) и повторите.";
    for (auto step : std::vector<std::pair<const char*, std::function<void()>>>{
             {"сжать", [&] { t.Pack(); }},
             {"очистить", [&] { t.Zap(); }},
             {"отсортировать", [&] { t.SortOn("FAM"); }},
         }) {
      try {
        step.second();
        ADD_FAILURE() << "no failure when the table is to " << step.first;
      } catch (const dbf::InUse& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Таблица " + path + " открыта в другой программе, поэтому ее нельзя " + step.first + advice);
      }
    }
    dbf::Table alone;
    alone.SetExclusive(true);
    t.Close();
    try {
      OpenAt(alone, dir.path(), "sps_stg.dbf");
      ADD_FAILURE() << "an exclusive open succeeded";
    } catch (const dbf::InUse& e) {
      EXPECT_EQ(std::string(e.what()),
                "Таблица " + path + " открыта в другой программе, поэтому ее нельзя открыть монопольно" + advice);
    }
    EXPECT_FALSE(alone.Active());
  }
  // Nothing was lost, and with the other program gone the pack goes through.
  EXPECT_EQ(Snapshot(dir.path(), "sps_stg.dbf"), "0.01|Ёлкина|1\n0.03|Петров-Водкин|3\ncount 3\n");
  dbf::Table t;
  t.SetExclusive(true);
  OpenAt(t, dir.path(), "sps_stg.dbf");
  t.Pack();
  EXPECT_EQ(t.PhysicalRecordCount(), 2);
  // And now a second program cannot open the table while this one has it alone.
  EXPECT_NE(InChild([&] {
              dbf::Table u;
              OpenAt(u, dir.path(), "sps_stg.dbf");
            }),
            0);
}

// Two programs that both have a print table open and both empty it at the same moment (two
// accountants starting one report): they used to wait on each other and both give up. Now
// the second to ask gives up at once and, closing the table, lets the first have it.
TEST(DbfSharing, TwoProgramsEmptyingOneTableAtOnceLeaveOneThatEmptiesIt) {
  TempDir dir;
  MakeTable(dir.path(), "forma_3.dbf", Accounts(), ThreeAccounts());
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> pids;
    for (int k = 0; k < 2; ++k) {
      const pid_t pid = fork();
      if (pid == 0) {
        dbf::testing::AfterFork();
        close(ready[0]);
        close(go[1]);
        int rc = 3;
        try {
          dbf::Table t;
          OpenAt(t, dir.path(), "forma_3.dbf");
          char c = 'r';
          if (write(ready[1], &c, 1) != 1) _exit(4);
          if (read(go[0], &c, 1) < 0) _exit(5);  // both start when the pipe closes
          try {
            t.Zap();
            rc = 0;
          } catch (const dbf::InUse&) {
            t.Close();
            rc = 1;
          }
        } catch (...) {
        }
        _exit(rc);
      }
      pids.push_back(pid);
    }
    close(ready[1]);
    close(go[0]);
    char c;
    for (int k = 0; k < 2; ++k) ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(go[1]);
    close(ready[0]);
    std::multiset<int> codes;
    for (pid_t pid : pids) {
      int status = 0;
      waitpid(pid, &status, 0);
      codes.insert(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    EXPECT_EQ(codes, (std::multiset<int>{0, 1}));
    EXPECT_EQ(Snapshot(dir.path(), "forma_3.dbf"), "count 0\n");
    // Filled again for the next round.
    dbf::Table t;
    OpenAt(t, dir.path(), "forma_3.dbf");
    t.Append();
    t.FieldByName("IDENT").SetAsFloat(0.01);
    t.Post();
  }
}

// A pack that may wait for a later one (after a deletion) asks for the file once, without
// waiting and without closing the table: while another program has the table, or inside a
// change of several tables, the deleted rows stay hidden and the file as it is; alone, the
// table is packed and stays open, shared.
TEST(DbfSharing, APackIfAloneAsksOnceAndLeavesTheRowsWhileAnotherProgramHasTheTable) {
  TempDir dir;
  dbf::Table t;
  OpenThreeAccounts(t, dir.path(), "sps_stg.dbf");
  t.SetRecNo(2);
  t.Delete();
  const std::string kept = "0.01|Ёлкина|1\n0.03|Петров-Водкин|3\ncount 3\n";
  {
    Holder other(dir.path(), "sps_stg.dbf");
    EXPECT_FALSE(t.PackIfAlone());
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.PhysicalRecordCount(), 3);
    EXPECT_EQ(Snapshot(dir.path(), "sps_stg.dbf"), kept);
  }
  {
    dbf::Transaction tx(dir.path());
    EXPECT_FALSE(t.PackIfAlone());
    tx.Commit();
  }
  EXPECT_EQ(t.PhysicalRecordCount(), 3);
  EXPECT_TRUE(t.PackIfAlone());
  EXPECT_TRUE(t.Active());
  EXPECT_EQ(t.PhysicalRecordCount(), 2);
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Ёлкина");
  // Packed, the table is open shared again: another program opens it and appends.
  EXPECT_EQ(InChild([&] {
              dbf::Table u;
              OpenAt(u, dir.path(), "sps_stg.dbf");
              u.Append();
              u.FieldByName("IDENT").SetAsFloat(0.04);
              u.Post();
            }),
            0);
  CommandScope command;
  t.First();
  t.Last();
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_EQ(t.FieldByName("IDENT").AsFloat(), 0.04);
}

TEST(DbfSharing, EditsOfAnotherProgramAreSeenBeforeAPackAndEachKeepsItsOwnFields) {
  TempDir dir;
  dbf::Table t;
  OpenThreeAccounts(t, dir.path(), "sps_ls.dbf");
  t.SetRecNo(3);
  t.Edit();  // this program edits POZ of row 3 while the other changes its FAM
  ASSERT_EQ(InChild([&] {
              dbf::Table u;
              OpenAt(u, dir.path(), "sps_ls.dbf");
              u.SetRecNo(3);
              u.Edit();
              u.FieldByName("FAM").SetAsString("Петрова & Ко");
              u.Post();
              u.SetRecNo(1);
              u.Delete();
              u.Append();
              u.FieldByName("IDENT").SetAsFloat(0.04);
              u.FieldByName("FAM").SetAsString("Дю<Буа>");
              u.Post();
            }),
            0);
  t.FieldByName("POZ").SetAsInteger(33);
  t.Post();
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Петрова & Ко");
  // The other program has closed the file: this one packs what both wrote.
  t.Pack();
  EXPECT_EQ(Snapshot(dir.path(), "sps_ls.dbf"), "0.02|О'Нил|2\n0.03|Петрова & Ко|33\n0.04|Дю<Буа>|\ncount 3\n");
}

TEST(DbfSharing, ARowPostedWithNothingChangedWritesNothingAndKeepsAnotherProgramsEdit) {
  TempDir dir;
  dbf::Table t;
  OpenThreeAccounts(t, dir.path(), "sps_ls.dbf");
  t.SetRecNo(2);
  t.Edit();
  ASSERT_EQ(InChild([&] {
              dbf::Table u;
              OpenAt(u, dir.path(), "sps_ls.dbf");
              u.SetRecNo(2);
              u.Edit();
              u.FieldByName("FAM").SetAsString("Нил-О'Нил");
              u.Post();
            }),
            0);
  const std::string before = testsupport::ReadFileBytes(dir.path() / "sps_ls.dbf");
  t.FieldByName("POZ").SetAsInteger(2);  // the value it already holds
  t.FieldByName("FAM").SetAsString("О'Нил");
  t.Post();
  EXPECT_EQ(testsupport::ReadFileBytes(dir.path() / "sps_ls.dbf"), before);
  // A real change after it still keeps the other program's field.
  t.Edit();
  t.FieldByName("POZ").SetAsInteger(22);
  t.Post();
  EXPECT_EQ(Snapshot(dir.path(), "sps_ls.dbf"),
            "0.01|Ёлкина|1\n0.02|Нил-О'Нил|22\n0.03|Петров-Водкин|3\ncount 3\n");
}

// An edit of a row another program deleted meanwhile would land in a row no view shows: it
// writes nothing and Post says so, while an edit of a row the other program only changed
// posts as before, and so does a new row.
TEST(DbfSharing, AnEditOfARowAnotherProgramDeletedWritesNothingAndPostSaysSo) {
  TempDir dir;
  dbf::Table t;
  OpenThreeAccounts(t, dir.path(), "sps_ls.dbf");
  t.SetRecNo(2);
  t.Edit();
  t.FieldByName("FAM").SetAsString("Нил-О'Нил");
  ASSERT_EQ(InChild([&] {
              dbf::Table u;
              OpenAt(u, dir.path(), "sps_ls.dbf");
              u.SetRecNo(2);
              u.Delete();
              u.SetRecNo(3);
              u.Edit();
              u.FieldByName("POZ").SetAsInteger(33);
              u.Post();
            }),
            0);
  const std::string before = testsupport::ReadFileBytes(dir.path() / "sps_ls.dbf");
  EXPECT_FALSE(t.Post());
  EXPECT_EQ(t.State(), dbf::TableState::Browse);
  EXPECT_EQ(testsupport::ReadFileBytes(dir.path() / "sps_ls.dbf"), before);
  t.SetRecNo(3);
  t.Edit();
  t.FieldByName("FAM").SetAsString("Петрова-Водкина");
  EXPECT_TRUE(t.Post());
  t.Append();
  t.FieldByName("IDENT").SetAsFloat(0.04);
  t.FieldByName("FAM").SetAsString("Дю<Буа>");
  EXPECT_TRUE(t.Post());
  EXPECT_EQ(Snapshot(dir.path(), "sps_ls.dbf"),
            "0.01|Ёлкина|1\n0.03|Петрова-Водкина|33\n0.04|Дю<Буа>|\ncount 4\n");
}

// Whether another program could take the write lock of `file` now (its byte far past the
// rows, sharing.h), asked through a description of its own.
bool WriteLockFree(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  l.l_start = 0x7FFFFFF1;
  l.l_len = 1;
  const bool asked = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &l) == 0;
  if (fd >= 0) ::close(fd);
  return asked && l.l_type == F_UNLCK;
}

TEST(DbfSharing, AWalkHoldsTheWriteLockInTurnsAndLetsItGoWhenTheUserIsAsked) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  const auto file = dir.path() / "sps_ls.dbf";
  dbf::Table t;
  OpenAt(t, dir.path(), "sps_ls.dbf");
  // The change mark other programs compare (header bytes 16-19).
  auto mark = [&] { return testsupport::ReadFileBytes(file).substr(16, 4); };
  const std::string before = mark();
  {
    dbf::WriteLockInTurns lock(t);
    EXPECT_TRUE(WriteLockFree(file));  // nothing held before the first turn
    int pos = 10;
    for (t.First(); !t.Eof(); t.Next()) {
      lock.Turn();
      EXPECT_FALSE(WriteLockFree(file));
      t.Edit();
      t.FieldByName("POZ").SetAsInteger(pos++);
    }
    // A box or a modal window lets it go, with the change mark of the edits written; the
    // walk takes it again at its next turn.
    dbf::LetWalkLocksGo();
    EXPECT_TRUE(WriteLockFree(file));
    EXPECT_NE(mark(), before);
    lock.Turn();
    EXPECT_FALSE(WriteLockFree(file));
  }
  EXPECT_TRUE(WriteLockFree(file));
  EXPECT_EQ(Snapshot(dir.path(), "sps_ls.dbf"),
            "0.01|Ёлкина|10\n0.02|О'Нил|11\n0.03|Петров-Водкин|12\ncount 3\n");
}

// The descriptor this process has open on `file`.
int OpenDescriptorOf(const std::filesystem::path& file) {
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec) == file) return std::stoi(e.path().filename().string());
  }
  return -1;
}

// A walk's edits reach the file from a writer thread. When they cannot (the disk is full),
// none of them stays in memory either, and the walk's end, or the next sync when the walk
// ended by an exception, says so in Russian with the file's name.
TEST(DbfSharing, AWalksEditsThatCannotBeWrittenLeaveMemoryAndAreSaid) {
  for (const bool finish : {true, false}) {
    SCOPED_TRACE(finish ? "the walk's end" : "the next sync");
    TempDir dir;
    MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
    const auto file = dir.path() / "sps_ls.dbf";
    const std::string before = testsupport::ReadFileBytes(file);
    std::string fault, inMemory;
    {
      CommandScope command;
      dbf::Table t;
      OpenAt(t, dir.path(), "sps_ls.dbf");
      t.First();
      const int fd = OpenDescriptorOf(file);
      ASSERT_GE(fd, 0);
      const int kept = ::dup(fd), full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      ASSERT_GE(full, 0);
      {
        dbf::WriteLockInTurns lock(t);
        lock.Turn();  // the lock and the check of the file, while it can be read
        ::dup2(full, fd);  // every write from here on finds no room
        int pos = 10;
        for (t.First(); !t.Eof(); t.Next()) {
          t.Edit();
          t.FieldByName("POZ").SetAsInteger(pos++);
        }
        if (finish) {
          try {
            lock.Finish();
          } catch (const dbf::Error& e) {
            fault = e.what();
          }
        }
      }
      if (!finish) {
        try {
          command.End();
        } catch (const dbf::Error& e) {
          fault = e.what();
        }
      }
      for (t.First(); !t.Eof(); t.Next()) inMemory += t.FieldByName("POZ").AsString() + " ";
      ::dup2(kept, fd);
      ::close(kept);
      ::close(full);
    }
    EXPECT_NE(fault.find(file.string()), std::string::npos) << fault;
    EXPECT_NE(fault.find("нет свободного места"), std::string::npos) << fault;
    EXPECT_EQ(inMemory, "1 2 3 ");
    EXPECT_EQ(testsupport::ReadFileBytes(file), before);
    EXPECT_EQ(Snapshot(dir.path(), "sps_ls.dbf"), "0.01|Ёлкина|1\n0.02|О'Нил|2\n0.03|Петров-Водкин|3\ncount 3\n");
  }
}

// A walk that marks rows under an EditBatch writes them a few writes at a time, sorted by row,
// with the change mark once; the file then holds what memory does. A box lets the lock go
// with the marks written; another program waits no longer than a turn. Marks that cannot
// be written leave memory too and Finish says so.
TEST(DbfSharing, AWalksMarksReachTheFileInAFewWritesAndAreSaidWhenTheyCannot) {
  TempDir dir;
  std::vector<Row> rows;
  for (int i = 1; i <= 3000; ++i)
    rows.push_back({{"IDENT", i * 0.01}, {"FAM", "Фамилия-" + std::to_string((i * 7919) % 3000)}, {"POZ", double(i)},
                    {"PRIZ", i % 2 == 0}});
  MakeTable(dir.path(), "sps_ls.dbf", Accounts(), rows);
  const auto file = dir.path() / "sps_ls.dbf";
  dbf::Table t;
  OpenAt(t, dir.path(), "sps_ls.dbf");
  t.AddIndex({"tag_fam", "FAM", "", false});
  t.SetIndexName("tag_fam");  // the walk meets the rows out of their file order
  auto invert = [&] {
    dbf::EditBatch marks(t);
    EXPECT_TRUE(WriteLockFree(file)) << "no lock before the first edit";
    for (t.First(); !t.Eof(); t.Next()) {
      t.Edit();
      t.FieldByName("PRIZ").SetAsBoolean(!t.FieldByName("PRIZ").AsBoolean());
    }
    t.Post();
    EXPECT_FALSE(WriteLockFree(file));
    marks.Finish();
  };
  const long writes = dbf::testing::WritesSoFar();
  invert();
  EXPECT_LE(dbf::testing::WritesSoFar() - writes, 5) << "3000 marks in a few writes and the change mark";
  EXPECT_TRUE(WriteLockFree(file));
  std::string marks;
  for (const auto& r : testsupport::ReadDiskTable(file).rows) marks += r.fields.at("PRIZ");
  std::string expected;
  for (int i = 1; i <= 3000; ++i) expected += i % 2 == 0 ? "F" : "T";
  EXPECT_EQ(marks, expected);

  // A box in the middle of the walk: the marks so far are in the file, the lock is free.
  {
    dbf::EditBatch batch(t);
    t.First();
    t.Edit();
    t.FieldByName("POZ").SetAsInteger(77);
    t.Post();
    dbf::LetWalkLocksGo();
    EXPECT_TRUE(WriteLockFree(file));
    EXPECT_NE(Snapshot(dir.path(), "sps_ls.dbf").find("|77\n"), std::string::npos);
    // A walk that goes on without editing lets the lock go after its turn.
    t.Edit();
    t.FieldByName("POZ").SetAsInteger(78);
    t.Post();
    EXPECT_FALSE(WriteLockFree(file));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    batch.Turn();
    EXPECT_TRUE(WriteLockFree(file));
    EXPECT_NE(Snapshot(dir.path(), "sps_ls.dbf").find("|78\n"), std::string::npos);
    batch.Finish();
  }

  // A box whose change mark cannot be written: the walk's end says it, so that its command
  // fails and is put back, rather than leave a change other programs do not see.
  {
    dbf::EditBatch batch(t);
    t.First();
    t.Edit();
    t.FieldByName("POZ").SetAsInteger(79);
    t.Post();
    // The edit's write, then the mark's.
    dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + 2);
    dbf::LetWalkLocksGo();
    dbf::testing::FailAtWrite(0);
    EXPECT_TRUE(WriteLockFree(file));
    EXPECT_NE(Snapshot(dir.path(), "sps_ls.dbf").find("|79\n"), std::string::npos);
    std::string said;
    try {
      batch.Finish();
    } catch (const dbf::Error& e) {
      said = e.what();
    }
    EXPECT_NE(said.find(file.string()), std::string::npos) << "the change mark of the walk was dropped unsaid";
  }

  // The disk full when the marks are written: memory is as the file, and Finish says it.
  const std::string before = testsupport::ReadFileBytes(file);
  std::string fault;
  try {
    dbf::EditBatch batch(t);
    for (t.First(); !t.Eof(); t.Next()) {
      t.Edit();
      t.FieldByName("PRIZ").SetAsBoolean(true);
    }
    t.Post();
    dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + 1, 1000);
    batch.Finish();
  } catch (const dbf::Error& e) {
    fault = e.what();
  }
  dbf::testing::FailAtWrite(0);
  EXPECT_NE(fault.find(file.string()), std::string::npos) << fault;
  EXPECT_NE(fault.find("нет свободного места"), std::string::npos) << fault;
  EXPECT_TRUE(testsupport::ReadFileBytes(file) == before) << "the file changed";
  int marked = 0;
  for (t.First(); !t.Eof(); t.Next()) marked += t.FieldByName("PRIZ").AsBoolean();
  EXPECT_EQ(marked, 1500);
}

TEST(DbfSharing, AWalkOfANewCommandSeesRowsAnotherProgramAdded) {
  TempDir dir;
  MakeTable(dir.path(), "pn2010.dbf", Accounts(), ThreeAccounts());
  dbf::Table t;
  t.AddIndex({"ident", "Ident", ""});
  t.SetIndexName("ident");
  OpenAt(t, dir.path(), "pn2010.dbf");
  t.SetFilter("Ident==      0.05");
  t.SetFiltered(true);
  EXPECT_TRUE(t.IsEmpty());
  ASSERT_EQ(InChild([&] {
              dbf::Table u;
              OpenAt(u, dir.path(), "pn2010.dbf");
              u.Append();
              u.FieldByName("IDENT").SetAsFloat(0.05);
              u.FieldByName("FAM").SetAsString("Новиков");
              u.Post();
            }),
            0);
  CommandScope command;
  t.First();
  ASSERT_FALSE(t.Eof());
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Новиков");
  t.SetFiltered(false);
  std::vector<std::string> order;
  for (t.First(); !t.Eof(); t.Next()) order.push_back(t.FieldByName("FAM").AsString());
  EXPECT_EQ(order.size(), 4u) << "the tag follows the rows read in";
}

// A large table is read at its open only as far as its first rows; the rest comes at the
// first use of a later row. What another program changed in between (rows past those read
// and rows before them, a row added) is what this program then sees, and its counts hold
// the deleted rows of the whole file.
TEST(DbfSharing, ALargeTableReadPastItsFirstRowsLaterSeesWhatTheFileHolds) {
  TempDir dir;
  std::vector<Row> rows;
  for (int i = 1; i <= 6000; ++i)
    rows.push_back({{"IDENT", i * 0.01}, {"FAM", "Фамилия" + std::to_string(i)}, {"POZ", static_cast<double>(i)}});
  MakeTable(dir.path(), "bs2017.dbf", Accounts(), rows);
  ASSERT_EQ(InChild([&] {
              dbf::Table u;
              OpenAt(u, dir.path(), "bs2017.dbf");
              for (int recno : {2, 5999}) {
                u.SetRecNo(recno);
                u.Delete();
              }
            }),
            0);
  dbf::Table t;
  OpenAt(t, dir.path(), "bs2017.dbf");
  EXPECT_EQ(t.FieldByName("POZ").AsInteger(), 1);
  ASSERT_EQ(InChild([&] {
              dbf::Table u;
              OpenAt(u, dir.path(), "bs2017.dbf");
              for (int recno : {3, 5000}) {
                u.SetRecNo(recno);
                u.Edit();
                u.FieldByName("FAM").SetAsString("Изменена");
                u.Post();
              }
              u.Append();
              u.FieldByName("IDENT").SetAsFloat(60.01);
              u.FieldByName("POZ").SetAsInteger(6001);
              u.Post();
            }),
            0);
  EXPECT_EQ(t.RecordCount(), 5998) << "rows of the open, less the deleted ones of the whole file";
  CommandScope command;
  std::string walk;
  for (t.First(); !t.Eof(); t.Next())
    walk += t.FieldByName("IDENT").AsString() + "|" + t.FieldByName("FAM").AsString() + "|" +
            t.FieldByName("POZ").AsString() + "\n";
  walk += "count " + std::to_string(t.PhysicalRecordCount()) + "\n";
  EXPECT_EQ(walk, Snapshot(dir.path(), "bs2017.dbf"));
  EXPECT_NE(walk.find("|Изменена|5000\n"), std::string::npos);
  EXPECT_EQ(t.RecordCount(), 5999);
  ASSERT_TRUE(t.Locate("POZ", {dbf::Value(4321.0)}));
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Фамилия4321");
}

TEST(DbfSharing, AnAppendKilledAtAnyWriteLeavesNoRowAnyReaderShows) {
  const bool dbfread = HavePythonModule("dbfread"), pydbf = HavePythonModule("dbf");
  for (long n = 1;; ++n) {
    TempDir dir;
    MakeTable(dir.path(), "nal_sum.dbf", Accounts(), ThreeAccounts());
    int rc = InChild([&] {
      dbf::Table t;
      OpenAt(t, dir.path(), "nal_sum.dbf");
      dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + n);
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(0.04);
      t.FieldByName("FAM").SetAsString("Ковальчук");
      t.Post();
      dbf::EndCommand();
    });
    std::string snap = Snapshot(dir.path(), "nal_sum.dbf");
    const std::string before = "0.01|Ёлкина|1\n0.02|О'Нил|2\n0.03|Петров-Водкин|3\n";
    EXPECT_TRUE(snap == before + "count 3\n" || snap == before + "count 4\n" || snap == before + "0.04|Ковальчук|\ncount 4\n")
        << "killed at write " << n << ":\n"
        << snap;
    const bool whole = snap.find("Ковальчук") != std::string::npos;
    const std::string file = (dir / "nal_sum.dbf").string();
    if (dbfread) {
      auto r = RunCommand("/usr/bin/python3 -c \"import dbfread,sys; print(len(list(dbfread.DBF(sys.argv[1], encoding='cp866'))))\" " +
                          file + " 2>&1");
      EXPECT_EQ(r.output, whole ? "4\n" : "3\n") << "python3-dbfread, killed at write " << n;
    }
    if (pydbf) {
      auto r = RunCommand("/usr/bin/python3 -c \"import dbf,sys; t=dbf.Table(sys.argv[1]); t.open(); print(len([r for r in t if not dbf.is_deleted(r)]))\" " +
                          file + " 2>&1");
      EXPECT_EQ(r.output, whole ? "4\n" : "3\n") << "python3-dbf, killed at write " << n;
    }
    if (rc == 0) break;
    ASSERT_EQ(rc, 86);
    ASSERT_LT(n, 20);
  }
}

// A disk that fills up in the middle of an append's row: the append fails saying so, and so
// does the same row posted again (as a step that posts what is pending does after the
// failure), never taking the half row its own write left behind the end mark for another
// program's data. Once its command is put back no reader sees any of it.
TEST(DbfSharing, AnAppendCutShortByAFullDiskIsSaidAsSuchEachTime) {
  TempDir dir;
  MakeTable(dir.path(), "nal_sum.dbf", Accounts(), ThreeAccounts());
  const std::string bytes = testsupport::ReadFileBytes(dir / "nal_sum.dbf");
  ASSERT_EQ(InChild([&] {
              ::signal(SIGXFSZ, SIG_IGN);
              dbf::Table t;
              OpenAt(t, dir.path(), "nal_sum.dbf");
              dbf::BeginCommand();
              rlimit r{static_cast<rlim_t>(bytes.size() + 20), RLIM_INFINITY};
              if (::setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(9);
              t.Append();
              t.FieldByName("IDENT").SetAsFloat(0.04);
              t.FieldByName("FAM").SetAsString("Ковальчук");
              for (int attempt = 0; attempt < 2; ++attempt) {
                try {
                  t.Post();
                  _exit(3);
                } catch (const dbf::Error& e) {
                  if (std::string(e.what()).find("Не удается записать строку в таблицу") == std::string::npos) {
                    std::fprintf(stderr, "%s\n", e.what());
                    _exit(4 + attempt);
                  }
                }
              }
              dbf::FailCommand();
            }),
            0);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "nal_sum.dbf"), bytes);
}

// A pack killed at any write may leave its new copy "<table>.tmp~": the next cleanup takes
// it away at once unless a program has the table alone or a living rewrite holds the copy,
// and a copy without its table is left to the cleanup by age.
TEST(DbfSharing, ARewritesCopyLeftByAKillGoesAtTheNextCleanup) {
  int left = 0;
  for (long n = 1;; ++n) {
    TempDir dir;
    MakeTable(dir.path(), "nal_sum.dbf", Accounts(), ThreeAccounts());
    const int rc = InChild([&] {
      dbf::Table t;
      t.SetExclusive(true);
      OpenAt(t, dir.path(), "nal_sum.dbf");
      t.First();
      t.Delete();
      dbf::EndCommand();
      dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + n);
      t.Pack();
      dbf::EndCommand();
    });
    const std::filesystem::path copy = dir / "nal_sum.dbf.tmp~";
    if (std::filesystem::exists(copy)) {
      ++left;
      {
        dbf::Table alone;
        alone.SetExclusive(true);
        OpenAt(alone, dir.path(), "nal_sum.dbf");
        dbf::RemoveLeftRewrites(dir.path());
        EXPECT_TRUE(std::filesystem::exists(copy)) << "the table held alone, write " << n;
      }
      {
        const int fd = ::open(copy.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_EQ(dbf::detail::TryLock(fd, dbf::detail::kOpenLock, true), 0);
        dbf::RemoveLeftRewrites(dir.path());
        EXPECT_TRUE(std::filesystem::exists(copy)) << "the copy held by its writer, write " << n;
        ::close(fd);
      }
      dbf::RemoveLeftRewrites(dir.path());
      EXPECT_FALSE(std::filesystem::exists(copy)) << "write " << n;
    }
    const std::string snap = Snapshot(dir.path(), "nal_sum.dbf");
    const std::string after = "0.02|О'Нил|2\n0.03|Петров-Водкин|3\n";
    EXPECT_TRUE(snap == after + "count 3\n" || snap == after + "count 2\n") << "write " << n << ":\n" << snap;
    if (rc == 0) break;
    ASSERT_EQ(rc, 86);
    ASSERT_LT(n, 20);
  }
  EXPECT_GT(left, 0);
  TempDir dir;
  testsupport::WriteFileBytes(dir / "gone.dbf.tmp~", "half a table");
  dbf::RemoveLeftRewrites(dir.path());
  EXPECT_TRUE(std::filesystem::exists(dir / "gone.dbf.tmp~"));
}

TEST(DbfSharing, ABatchOfAppendsWritesItsRowsTogetherInOrderAndTheTableSeesThemAtOnce) {
  TempDir dir;
  MakeTable(dir.path(), "ind.dbf", Accounts(), ThreeAccounts());
  dbf::Table t, other;
  OpenAt(t, dir.path(), "ind.dbf");
  OpenAt(other, dir.path(), "ind.dbf");
  const long writesBefore = dbf::testing::WritesSoFar();
  {
    dbf::AppendBatch batch(t);
    for (int i = 0; i < 1000; ++i) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(1 + i / 100.0);
      t.FieldByName("FAM").SetAsString(i % 2 ? "Ёжикова & <Ко>" : "Д'Артаньян");
      t.FieldByName("POZ").SetAsInteger(i);
      t.Post();
    }
    EXPECT_EQ(other.RecordCount(), 1003) << "another component of this program sees the rows at once";
    // Gathered rows edited and deleted before they are written change in memory only.
    t.SetRecNo(1000);
    t.Edit();
    t.FieldByName("FAM").SetAsString("Д'Артаньян-старший");
    t.Post();
    t.SetRecNo(1001);
    t.Delete();
    EXPECT_EQ(other.RecordCount(), 1002);
    EXPECT_LE(dbf::testing::WritesSoFar() - writesBefore, 3) << "nothing per row";
    // An edit in the middle puts the gathered rows in the file first.
    t.SetRecNo(1);
    t.Edit();
    t.FieldByName("POZ").SetAsInteger(100);
    t.Post();
    t.Append();
    t.FieldByName("IDENT").SetAsFloat(99);
    t.FieldByName("FAM").SetAsString("Последний");
    t.Post();
    batch.Finish();
  }
  EXPECT_LE(dbf::testing::WritesSoFar() - writesBefore, 12);
  const std::string snap = Snapshot(dir.path(), "ind.dbf");
  EXPECT_EQ(snap.substr(0, snap.find('\n')), "0.01|Ёлкина|100");
  EXPECT_NE(snap.find("\n1.00|Д'Артаньян|0\n1.01|Ёжикова & <Ко>|1\n"), std::string::npos);
  EXPECT_NE(snap.find("\n10.96|Д'Артаньян-старший|996\n10.98|Д'Артаньян|998\n"), std::string::npos);
  EXPECT_NE(snap.find("\n10.99|Ёжикова & <Ко>|999\n99.00|Последний|\ncount 1004\n"), std::string::npos) << snap.substr(snap.size() - 200);
  EXPECT_EQ(snap.find("10.97|"), std::string::npos);
  if (HavePythonModule("dbfread")) {
    auto r = RunCommand("/usr/bin/python3 -c \"import dbfread,sys; print(len(list(dbfread.DBF(sys.argv[1], encoding='cp866'))))\" " +
                        (dir / "ind.dbf").string() + " 2>&1");
    EXPECT_EQ(r.output, "1003\n");
  }
}

TEST(DbfSharing, ABatchKilledAtAnyWriteLeavesNoRowAnyReaderShowsHalfWritten) {
  const bool dbfread = HavePythonModule("dbfread");
  const std::string before = "0.01|Ёлкина|1\n0.02|О'Нил|2\n0.03|Петров-Водкин|3\n";
  const std::string added = "0.04|Ковальчук|44\n0.05|Ковальчук|5\n";
  for (long n = 1;; ++n) {
    TempDir dir;
    MakeTable(dir.path(), "ind.dbf", Accounts(), ThreeAccounts());
    int rc = InChild([&] {
      dbf::Table t;
      OpenAt(t, dir.path(), "ind.dbf");
      dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + n);
      dbf::AppendBatch batch(t);
      for (int i = 4; i <= 5; ++i) {
        t.Append();
        t.FieldByName("IDENT").SetAsFloat(i / 100.0);
        t.FieldByName("FAM").SetAsString("Ковальчук");
        t.FieldByName("POZ").SetAsInteger(i);
        t.Post();
      }
      t.SetRecNo(4);  // gathered, not yet written
      t.Edit();
      t.FieldByName("POZ").SetAsInteger(44);
      t.Post();
      batch.Finish();
      dbf::EndCommand();
    });
    const std::string snap = Snapshot(dir.path(), "ind.dbf");
    EXPECT_TRUE(snap == before + "count 3\n" || snap == before + "count 5\n" || snap == before + added + "count 5\n")
        << "killed at write " << n << ":\n"
        << snap;
    if (dbfread) {
      auto r = RunCommand("/usr/bin/python3 -c \"import dbfread,sys; print(len(list(dbfread.DBF(sys.argv[1], encoding='cp866'))))\" " +
                          (dir / "ind.dbf").string() + " 2>&1");
      EXPECT_EQ(r.output, snap.find("Ковальчук") != std::string::npos ? "5\n" : "3\n") << "killed at write " << n;
    }
    if (rc == 0) break;
    ASSERT_EQ(rc, 86);
    ASSERT_LT(n, 20);
  }
}

// --- transactions ------------------------------------------------------------------------

namespace {

// A change of two tables: row 2 of the accounts edited and row 1 deleted, a ledger row
// appended, a ledger row edited.
void ChangeTwoTables(const std::filesystem::path& dir, bool commit) {
  dbf::Table acc("AdsSpsLs"), led("Pn2010");
  OpenAt(acc, dir, "sps_ls.dbf");
  OpenAt(led, dir, "pn2010.dbf");
  dbf::Transaction tx(dir);
  acc.SetRecNo(2);
  acc.Edit();
  acc.FieldByName("POZ").SetAsInteger(200);
  acc.Post();
  acc.SetRecNo(1);
  acc.Delete();
  led.Append();
  led.FieldByName("IDENT").SetAsFloat(0.02);
  led.FieldByName("FAM").SetAsString("слияние");
  led.FieldByName("POZ").SetAsInteger(7);
  led.Post();
  led.SetRecNo(3);
  led.Edit();
  led.FieldByName("FAM").SetAsString("слито");
  led.Post();
  if (commit) tx.Commit();
}

}  // namespace

TEST(DbfTransaction, AnUncommittedChangePutsTheRowsBackAndWritesNothing) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  MakeTable(dir.path(), "pn2010.dbf", Accounts(), ThreeAccounts());
  const std::string acc0 = Snapshot(dir.path(), "sps_ls.dbf"), led0 = Snapshot(dir.path(), "pn2010.dbf");
  const std::string accBytes = testsupport::ReadFileBytes(dir / "sps_ls.dbf");
  const std::string ledBytes = testsupport::ReadFileBytes(dir / "pn2010.dbf");
  dbf::Table acc;
  OpenAt(acc, dir.path(), "sps_ls.dbf");
  try {
    dbf::Transaction tx(dir.path());
    ChangeTwoTables(dir.path(), false);
    // Inside, this process sees its change at once; the files do not have it yet.
    acc.SetRecNo(2);
    EXPECT_EQ(acc.FieldByName("POZ").AsInteger(), 200);
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "sps_ls.dbf"), accBytes);
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "pn2010.dbf"), ledBytes);
    throw std::runtime_error("the command failed");
  } catch (const std::runtime_error&) {
  }
  acc.SetRecNo(2);
  EXPECT_EQ(acc.FieldByName("POZ").AsInteger(), 2);
  EXPECT_EQ(acc.RecordCount(), 3);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "sps_ls.dbf"), accBytes);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "pn2010.dbf"), ledBytes);
  acc.Close();
  EXPECT_EQ(Snapshot(dir.path(), "sps_ls.dbf"), acc0);
  EXPECT_EQ(Snapshot(dir.path(), "pn2010.dbf"), led0);
}

// A change made after the commit, while the transaction object still lives (the deletion of
// an account moves to the next account, whose service count may be put right), is no part
// of the transaction: it reaches the file at once, and so do the changes after it.
TEST(DbfTransaction, ChangesAfterTheCommitGoToTheFileAtOnce) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  dbf::Table acc;
  OpenAt(acc, dir.path(), "sps_ls.dbf");
  {
    dbf::Transaction tx(dir.path());
    acc.SetRecNo(1);
    acc.Delete();
    tx.Commit();
    EXPECT_FALSE(dbf::InTransaction());
    acc.SetRecNo(2);
    acc.Edit();
    acc.FieldByName("POZ").SetAsInteger(20);
    acc.Post();
  }
  acc.SetRecNo(3);
  acc.Edit();
  acc.FieldByName("POZ").SetAsInteger(30);
  acc.Post();
  // Another program reads the file as it is.
  EXPECT_EQ(InChild([&] {
              dbf::Table other;
              OpenAt(other, dir.path(), "sps_ls.dbf");
              if (other.RecordCount() != 2) _exit(5);
              other.SetRecNo(2);
              if (other.FieldByName("POZ").AsInteger() != 20) _exit(6);
              other.SetRecNo(3);
              if (other.FieldByName("POZ").AsInteger() != 30) _exit(7);
            }),
            0);
}

TEST(DbfTransaction, AProgramKilledAtAnyWriteOfACommitLeavesAllTablesBeforeOrAfter) {
  TempDir ref;
  MakeTable(ref.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  MakeTable(ref.path(), "pn2010.dbf", Accounts(), ThreeAccounts());
  const std::string before = Snapshot(ref.path(), "sps_ls.dbf") + Snapshot(ref.path(), "pn2010.dbf");
  ASSERT_EQ(InChild([&] { ChangeTwoTables(ref.path(), true); }), 0);
  const std::string after = Snapshot(ref.path(), "sps_ls.dbf") + Snapshot(ref.path(), "pn2010.dbf");
  ASSERT_NE(before, after);
  int sawBefore = 0, sawAfter = 0;
  for (long n = 1;; ++n) {
    TempDir dir;
    MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
    MakeTable(dir.path(), "pn2010.dbf", Accounts(), ThreeAccounts());
    int rc = InChild([&] {
      dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + n);
      ChangeTwoTables(dir.path(), true);
    });
    // Before the folder is recovered, a write to a table the journal may still change is
    // refused (tried on a copy, so that the check itself changes nothing here).
    {
      TempDir copy;
      std::filesystem::copy(dir.path(), copy.path(), std::filesystem::copy_options::recursive |
                                                         std::filesystem::copy_options::overwrite_existing);
      std::string bytes = testsupport::ReadFileBytes(copy / "pn2010.dbf");
      bool marked = bytes.size() > 20 && bytes[20] != 0;
      bool journal = false;
      for (auto& e : std::filesystem::directory_iterator(copy.path())) journal |= e.path().extension() == ".dbj";
      int writeRc = InChild([&] {
        dbf::Table t;
        OpenAt(t, copy.path(), "pn2010.dbf");
        t.Append();
        t.Post();
      });
      EXPECT_EQ(writeRc, marked && journal ? 2 : 0) << "killed at write " << n;
    }
    // Then the folder is opened again.
    dbf::RecoverFolder(dir.path());
    const std::string now = Snapshot(dir.path(), "sps_ls.dbf") + Snapshot(dir.path(), "pn2010.dbf");
    const bool isBefore = now == before, isAfter = now == after;
    EXPECT_TRUE(isBefore || isAfter) << "killed at write " << n << ":\n" << now;
    sawBefore += isBefore;
    sawAfter += isAfter;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir.path(), ec))
      EXPECT_NE(e.path().extension(), ".dbj") << "a journal stayed after recovery";
    if (rc == 0) break;
    ASSERT_EQ(rc, 86);
    ASSERT_LT(n, 60);
  }
  EXPECT_GT(sawBefore, 0);
  EXPECT_GT(sawAfter, 1) << "some kills fall after the journal was complete";
}

// A change killed once its journal was whole, and a table of it then damaged by another
// tool (header_faults.h): the finishing at the next opening writes no row into a table whose
// rows a stray byte shifted or whose layout changed. It refuses, naming the table, and leaves
// every table and the journal as they were. A count past the rows is the journal's to mend:
// the change is finished whole.
TEST(DbfTransaction, AJournalIsNotFinishedIntoATableDamagedSince) {
  TempDir ref;
  MakeTable(ref.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  MakeTable(ref.path(), "pn2010.dbf", Accounts(), ThreeAccounts());
  ASSERT_EQ(InChild([&] { ChangeTwoTables(ref.path(), true); }), 0);
  const std::string after = Snapshot(ref.path(), "sps_ls.dbf") + Snapshot(ref.path(), "pn2010.dbf");
  // The first kill that leaves a whole journal and no row written yet.
  TempDir killed;
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 60);
    std::filesystem::remove_all(killed.path());
    std::filesystem::create_directories(killed.path());
    MakeTable(killed.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
    MakeTable(killed.path(), "pn2010.dbf", Accounts(), ThreeAccounts());
    const std::string rows = testsupport::ReadFileBytes(killed / "sps_ls.dbf");
    ASSERT_EQ(InChild([&] {
                dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + n);
                ChangeTwoTables(killed.path(), true);
              }),
              86);
    if (testsupport::ReadFileBytes(killed / "sps_ls.dbf").substr(32) != rows.substr(32)) continue;
    TempDir copy;
    std::filesystem::copy(killed.path(), copy.path(), std::filesystem::copy_options::recursive |
                                                          std::filesystem::copy_options::overwrite_existing);
    dbf::RecoverFolder(copy.path());
    if (Snapshot(copy.path(), "sps_ls.dbf") + Snapshot(copy.path(), "pn2010.dbf") == after) break;
  }
  auto files = [](const std::filesystem::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      out[e.path().filename().string()] = testsupport::ReadFileBytes(e.path());
    return out;
  };
  int refused = 0;
  for (const testsupport::HeaderFault& f : testsupport::HeaderFaults()) {
    for (const char* table : {"sps_ls.dbf", "pn2010.dbf"}) {
      SCOPED_TRACE(f.what + " in " + table);
      TempDir dir;
      std::filesystem::copy(killed.path(), dir.path(), std::filesystem::copy_options::recursive |
                                                          std::filesystem::copy_options::overwrite_existing);
      std::string bytes = testsupport::ReadFileBytes(dir / table);
      if (!f.applies(bytes)) continue;
      f.make(bytes);
      testsupport::WriteFileBytes(dir / table, bytes);
      const auto before = files(dir.path());
      if (f.what == "count past the rows") {
        dbf::RecoverFolder(dir.path());
        EXPECT_EQ(Snapshot(dir.path(), "sps_ls.dbf") + Snapshot(dir.path(), "pn2010.dbf"), after);
        continue;
      }
      try {
        dbf::RecoverFolder(dir.path());
        ADD_FAILURE() << "finished into the damaged table";
      } catch (const dbf::Error& e) {
        EXPECT_NE(std::string(e.what()).find(table), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Журнал оставлен в папке года"), std::string::npos) << e.what();
        ++refused;
      }
      EXPECT_EQ(files(dir.path()), before);
    }
  }
  EXPECT_GT(refused, 0);
}

// A change that names the accounts as its lead: a new account and its ledger row, a removed
// account and its ledger row. Killed at any write of the commit, and then at any write of
// the recovery that finishes it, a reader of the files never sees a ledger row whose
// account is not there: the lead's new rows go first, its removed ones last (the ledger's
// file name sorts before the accounts' as well).
TEST(DbfTransaction, TheLeadGainsRowsBeforeAndLosesThemAfterTheOtherTables) {
  auto change = [](const std::filesystem::path& dir) {
    dbf::Table acc("AdsSpsLs"), led("Pn2010");
    OpenAt(acc, dir, "sps_ls.dbf");
    OpenAt(led, dir, "pn2010.dbf");
    dbf::Transaction tx(dir);
    tx.Lead(acc);
    led.SetRecNo(1);
    led.Delete();
    acc.SetRecNo(1);
    acc.Delete();
    acc.Append();
    acc.FieldByName("IDENT").SetAsFloat(0.04);
    acc.FieldByName("FAM").SetAsString("Новикова");
    acc.Post();
    led.Append();
    led.FieldByName("IDENT").SetAsFloat(0.04);
    led.FieldByName("FAM").SetAsString("Новикова");
    led.Post();
    tx.Commit();
  };
  // The ledger rows whose account is missing.
  auto orphans = [](const std::filesystem::path& dir) {
    std::set<std::string> accounts;
    for (const auto& line : tx::Split(Snapshot(dir, "sps_ls.dbf"), '\n'))
      if (!line.empty()) accounts.insert(tx::Split(line, '|')[0]);
    std::string out;
    for (const auto& line : tx::Split(Snapshot(dir, "pn2010.dbf"), '\n'))
      if (line.find('|') != std::string::npos && !accounts.count(tx::Split(line, '|')[0])) out += line + ";";
    return out;
  };
  auto fresh = [](const std::filesystem::path& dir) {
    MakeTable(dir, "sps_ls.dbf", Accounts(), ThreeAccounts());
    MakeTable(dir, "pn2010.dbf", Accounts(), ThreeAccounts());
  };
  TempDir ref;
  fresh(ref.path());
  ASSERT_EQ(InChild([&] { change(ref.path()); }), 0);
  const std::string after = Snapshot(ref.path(), "sps_ls.dbf") + Snapshot(ref.path(), "pn2010.dbf");
  int recoveries = 0;
  for (long n = 1;; ++n) {
    TempDir dir;
    fresh(dir.path());
    const int rc = InChild([&] {
      dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + n);
      change(dir.path());
    });
    EXPECT_EQ(orphans(dir.path()), "") << "killed at write " << n;
    // The next program finishes the change; it is killed in turn at each of its writes.
    for (long k = 1;; ++k) {
      const int rrc = InChild([&] {
        dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + k);
        dbf::RecoverFolder(dir.path());
      });
      EXPECT_EQ(orphans(dir.path()), "") << "killed at write " << n << ", the recovery at write " << k;
      if (rrc == 0) break;
      ASSERT_EQ(rrc, 86);
      ++recoveries;
      ASSERT_LT(k, 60);
    }
    const std::string now = Snapshot(dir.path(), "sps_ls.dbf") + Snapshot(dir.path(), "pn2010.dbf");
    if (rc == 0) {
      EXPECT_EQ(now, after);
      break;
    }
    ASSERT_EQ(rc, 86);
    ASSERT_LT(n, 60);
  }
  EXPECT_GT(recoveries, 3) << "some kills leave a whole journal to finish";
}

// Another DBF tool reading the tables of a commit killed at any write (before the folder is
// recovered) reads them, and sees only rows their headers count: the new rows go in as a
// single append does.
TEST(DbfTransaction, ACommitKilledAtAnyWriteShowsOtherToolsNoRowTheHeaderDoesNotCount) {
  if (!HavePythonModule("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  TempDir scripts;
  testsupport::WriteFileBytes(scripts / "fams.py", R"(import dbfread, sys
for f in sys.argv[1:]:
    print(f.rsplit('/', 1)[-1] + ':' + ','.join(r['FAM'] for r in dbfread.DBF(f, encoding='cp866')))
)");
  // The surnames of the rows each table's header counts, as our reader shows them.
  auto counted = [](const std::filesystem::path& dir) {
    std::string out;
    for (const char* file : {"sps_ls.dbf", "pn2010.dbf"}) {
      std::string fams;
      for (const auto& line : tx::Split(Snapshot(dir, file), '\n')) {
        auto parts = tx::Split(line, '|');
        if (parts.size() == 3) fams += (fams.empty() ? "" : ",") + parts[1];
      }
      out += std::string(file) + ":" + fams + "\n";
    }
    return out;
  };
  int rows = 0;
  for (long n = 1;; ++n) {
    TempDir dir;
    MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
    MakeTable(dir.path(), "pn2010.dbf", Accounts(), ThreeAccounts());
    int rc = InChild([&] {
      dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + n);
      ChangeTwoTables(dir.path(), true);
    });
    auto r = RunCommand("/usr/bin/python3 " + (scripts / "fams.py").string() + " " + (dir / "sps_ls.dbf").string() +
                        " " + (dir / "pn2010.dbf").string() + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << "python3-dbfread cannot read the tables, killed at write " << n << ":\n" << r.output;
    EXPECT_EQ(r.output, counted(dir.path())) << "killed at write " << n;
    rows += r.output.find("слияние") != std::string::npos;
    if (rc == 0) break;
    ASSERT_EQ(rc, 86);
    ASSERT_LT(n, 60);
  }
  EXPECT_GT(rows, 0) << "the new row reaches the file";
}
