// Output files put under their name only when whole, the kill hook of the file layer, and
// the leftovers of killed runs.
#include "platform/os/atomic_file.h"

#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "platform/os/zip.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using ::testing::HasSubstr;

// Files of `dir` (not below it), sorted.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A forms folder of an earlier run: one page, "earlier".
fs::path EarlierForms(const fs::path& forms) {
  fs::create_directories(forms);
  WriteFileBytes(forms / "1.frp", "earlier");
  return forms;
}

// A text of several write buffers, every line numbered, ending in a closing line.
std::string LongXml() {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ЭДПФР>\n";
  for (int i = 0; i < 6000; ++i) s += "<ФИО><Фамилия>Ёлкина-О'Брайен &amp; Ко №" + std::to_string(i) + "</Фамилия></ФИО>\n";
  return s + "</ЭДПФР>\n";
}

void Age(const fs::path& p, std::chrono::seconds by) {
  fs::last_write_time(p, fs::last_write_time(p) - by);
}

TEST(OsAtomicOutputFile, TheTargetChangesOnlyAtClose) {
  TempDir dir;
  const fs::path target = dir / "СЗВ-М.XML";
  WriteFileBytes(target, "earlier file");
  os::AtomicOutputFile out;
  out.open(target);
  ASSERT_TRUE(out.is_open()) << out.error();
  const std::string text = LongXml();
  out << text;
  out.flush();
  // Written so far: in the hidden temporary file, not under the name the user sends.
  EXPECT_EQ(ReadFileBytes(target), "earlier file");
  ASSERT_FALSE(out.temp_path().empty());
  EXPECT_EQ(ReadFileBytes(out.temp_path()), text);
  EXPECT_TRUE(os::IsLeftoverName(out.temp_path().filename().string()));
  out.close();
  EXPECT_FALSE(out.fail()) << out.error();
  EXPECT_TRUE(out.committed());
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(ReadFileBytes(target), text);
  EXPECT_THAT(Names(dir.path()), ::testing::ElementsAre("СЗВ-М.XML"));
}

TEST(OsAtomicOutputFile, DiscardedAndAbandonedFilesLeaveTheTargetAsItWas) {
  TempDir dir;
  const fs::path target = dir / "packet.txt";
  WriteFileBytes(target, "earlier pack");
  {
    os::AtomicOutputFile out(target);
    out << LongXml();
    out.discard();
    EXPECT_FALSE(out.is_open());
    out.close();  // nothing open: fails like std::ofstream, commits nothing
    EXPECT_TRUE(out.fail());
  }
  {
    os::AtomicOutputFile out(target);
    out << "half a pack";
    // destroyed open, as by an exception unwinding a command
  }
  {
    os::AtomicOutputFile out(target);
    out << "first";
    out.open(dir / "other.txt");  // a file left open is discarded, not committed
    out << "other";
    out.close();
  }
  EXPECT_EQ(ReadFileBytes(target), "earlier pack");
  EXPECT_EQ(ReadFileBytes(dir / "other.txt"), "other");
  EXPECT_THAT(Names(dir.path()), ::testing::ElementsAre("other.txt", "packet.txt"));
}

TEST(OsAtomicOutputFile, AppendStartsFromTheEarlierContent) {
  TempDir dir;
  const fs::path target = dir / "02-2024.tmp";
  {
    os::AtomicOutputFile out(target, std::ios::out | std::ios::app);  // no file yet
    out << "first certificate\r\n";
    out.close();
  }
  os::AtomicOutputFile out(target, std::ios::out | std::ios::app);
  out << "second certificate\r\n";
  EXPECT_EQ(ReadFileBytes(target), "first certificate\r\n");
  out.close();
  EXPECT_EQ(ReadFileBytes(target), "first certificate\r\nsecond certificate\r\n");
}

// Large files start their writeback every few MiB while written: every byte still lands,
// also in an append that begins past the first step and in a copy.
TEST(OsAtomicOutputFile, LargeFilesKeepEveryByte) {
  TempDir dir;
  std::string big;
  for (int i = 0; big.size() < (9u << 20); ++i) big += "<Фамилия>Ёлкина " + std::to_string(i) + "</Фамилия>\n";
  const fs::path target = dir / "big.frp";
  {
    os::AtomicOutputFile out(target);
    out.write(big.data(), static_cast<std::streamsize>(big.size()));
    out.close();
    ASSERT_TRUE(out.committed()) << out.error();
  }
  os::AtomicOutputFile out(target, std::ios::out | std::ios::app);
  for (std::size_t at = 0; at < big.size(); at += 1000) out << big.substr(at, 1000);
  out.close();
  ASSERT_TRUE(out.committed()) << out.error();
  EXPECT_TRUE(ReadFileBytes(target) == big + big);
  os::CopyFile(target, dir / "copy.frp");
  EXPECT_TRUE(ReadFileBytes(dir / "copy.frp") == big + big);
}

TEST(OsAtomicOutputFile, FailuresAreToldAndCommitNothing) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  struct Case {
    const char* what;
    fs::path target;
  } cases[] = {{"missing folder", dir / "none" / "a.xml"}, {"a folder in the way", dir / "folder"}};
  for (const Case& c : cases) {
    os::AtomicOutputFile out;
    out.open(c.target);
    EXPECT_FALSE(out.is_open()) << c.what;
    EXPECT_TRUE(out.fail()) << c.what;
    EXPECT_THAT(out.error(), HasSubstr(c.target.string())) << c.what;
    out << "lost";
    out.close();
    EXPECT_FALSE(out.committed()) << c.what;
  }
  // A stream that failed while writing is never committed.
  os::AtomicOutputFile out(dir / "bad.xml");
  out << "<a>";
  out.setstate(std::ios::badbit);
  out.close();
  EXPECT_TRUE(out.fail());
  EXPECT_FALSE(fs::exists(dir / "bad.xml"));
  EXPECT_THAT(Names(dir.path()), ::testing::ElementsAre("folder"));
}

// A child killed before each write of the layer in turn: the file under its name is
// always the earlier one or the whole new one, and what the kill left is a leftover that
// the cleanup removes.
TEST(OsAtomicOutputFile, AKillAtAnyWriteLeavesNoHalfFile) {
  TempDir dir;
  const fs::path target = dir / "ПФР_087-001-012345_СЗВ-М.XML";
  const std::string earlier = "<?xml version=\"1.0\"?><ЭДПФР>earlier</ЭДПФР>\n";
  const std::string text = LongXml();
  ASSERT_GT(text.size(), 3u * 65536u);  // several buffer writes, then fsync and rename
  WriteFileBytes(target, earlier);
  int killedAt = 0;
  for (int n = 1; n < 100; ++n) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      os::DieAtWrite(n);
      os::AtomicOutputFile out(target);
      out << text;
      out.close();
      _exit(out.fail() ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string now = ReadFileBytes(target);
    EXPECT_TRUE(now == earlier || now == text) << "kill at write " << n << " left " << now.size() << " bytes";
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(now, text);
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "at write " << n;
    EXPECT_EQ(now, earlier) << "the kill at write " << n << " came after the rename";
    killedAt = n;
    // The temporary file of the dead writer is a leftover, no longer locked.
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path() != target) Age(e.path(), std::chrono::seconds(60));
    os::RemoveLeftovers(dir.path(), false);
    EXPECT_THAT(Names(dir.path()), ::testing::ElementsAre(target.filename().string())) << "at write " << n;
  }
  EXPECT_GE(killedAt, 4) << "the content writes, the sync and the rename are all kill points";
}

TEST(OsLeftovers, NamesOfKilledRuns) {
  struct Case {
    const char* name;
    bool leftover;
  } cases[] = {
      {".СЗВ-М.XML.tmp-0a1b2c3d", true},   // this layer's temporary file
      {"sps_ls.dbf.tmp~", true},           // a table rewrite
      {".1.frp.tmp~", true},               // a print form or PDF being written
      {"24240305.zip.Ab3xY9", true},       // an archive being written
      {"24240305.ZIP.Ab3xY9", true},
      {".aside-lock", true},               // a folder's lock left before it was set aside
      {"02-2019.tmp", false},              // a fragment of the tax report, a real file
      {"bak.txt", false},
      {"24240305.zip", false},
      {"24240305.zip.Ab3xY", false},
      {".profile.tmp-short", false},
      {"report.tmp-0a1b2c3d", false},      // not hidden: not ours
      {"tmp~", false},
  };
  for (const Case& c : cases) EXPECT_EQ(os::IsLeftoverName(c.name), c.leftover) << c.name;
}

TEST(OsLeftovers, OnlyDeadWritersFilesGo) {
  TempDir dir;
  fs::create_directories(dir / "2024" / "szvm" / "03");
  const fs::path deepOld = dir / "2024" / "szvm" / "03" / ".1.amb.tmp-abcdefgh";
  const fs::path tableOld = dir / "2024" / "sps_ls.dbf.tmp~";
  const fs::path tableFresh = dir / "2024" / "sps_stg.dbf.tmp~";
  const fs::path zipOld = dir / "24240305.zip.Qw3rt7";
  const fs::path keep = dir / "2024" / "02-2019.tmp";
  for (const fs::path& p : {deepOld, tableOld, tableFresh, zipOld, keep}) WriteFileBytes(p, "x");
  Age(deepOld, std::chrono::seconds(60));
  Age(tableOld, std::chrono::hours(1));
  Age(zipOld, std::chrono::hours(1));
  Age(keep, std::chrono::hours(1));

  // A writer at work: its temporary file is locked, however old.
  os::AtomicOutputFile live(dir / "2024" / "live.xml");
  live << "in progress";
  live.flush();
  Age(live.temp_path(), std::chrono::hours(1));

  EXPECT_EQ(os::RemoveLeftovers(dir.path(), false), 1);  // the archive's, at the top only
  EXPECT_FALSE(fs::exists(zipOld));
  EXPECT_EQ(os::RemoveLeftovers(dir.path(), true), 2);
  EXPECT_FALSE(fs::exists(deepOld));
  EXPECT_FALSE(fs::exists(tableOld));
  EXPECT_TRUE(fs::exists(tableFresh));  // may belong to a rewrite running now
  EXPECT_TRUE(fs::exists(keep));
  EXPECT_TRUE(fs::exists(live.temp_path()));
  live.close();
  EXPECT_EQ(ReadFileBytes(dir / "2024" / "live.xml"), "in progress");
}

TEST(OsLeftovers, YearArchivesLeaveThemOut) {
  TempDir dir;
  fs::create_directories(dir / "2024" / "BAK");
  WriteFileBytes(dir / "2024" / "sps_ls.dbf", "table");
  WriteFileBytes(dir / "2024" / "sps_ls.dbf.tmp~", "half table");
  WriteFileBytes(dir / "2024" / "BAK" / ".sps_ls.dbf.tmp-12345678", "half copy");
  fs::create_directories(dir / "arc");
  os::ZipArchive zip(dir / "arc" / "24240305.zip", os::ZipNames::Oem);
  zip.AddFolder(dir / "2024", dir.path());
  EXPECT_THAT(zip.EntryNames(), ::testing::UnorderedElementsAre("2024/", "2024/BAK/", "2024/sps_ls.dbf"));
  zip.Close();
}

TEST(OsReplaceFile, PutsTheNewFileInPlaceWithoutAGap) {
  TempDir dir;
  WriteFileBytes(dir / "SPS_LS.DBF", "old table");
  WriteFileBytes(dir / "bak.dbf", "new table");
  os::ReplaceFile(dir / "bak.dbf", dir / "SPS_LS.DBF");
  EXPECT_EQ(ReadFileBytes(dir / "SPS_LS.DBF"), "new table");
  EXPECT_FALSE(fs::exists(dir / "bak.dbf"));
  EXPECT_THROW(os::ReplaceFile(dir / "bak.dbf", dir / "SPS_LS.DBF"), os::Error);
  EXPECT_EQ(ReadFileBytes(dir / "SPS_LS.DBF"), "new table");
}

// A folder made under a temporary name takes its name whole, or not at all.
TEST(OsStagingFolder, AFolderTakesItsNameWholeOrNotAtAll) {
  TempDir dir;
  {
    os::StagingFolder year(dir.path(), "2025");
    WriteFileBytes(year.Path() / "sps_ls.dbf", "accounts");
    EXPECT_FALSE(fs::exists(dir / "2025"));
    // Its maker is at work: RemoveLeftovers leaves it alone, however old.
    Age(year.Path(), std::chrono::hours(1));
    EXPECT_EQ(os::RemoveLeftovers(dir.path(), true), 0);
    EXPECT_TRUE(year.Commit());
    EXPECT_EQ(year.Path(), dir / "2025");
  }
  EXPECT_THAT(Names(dir.path()), ::testing::ElementsAre("2025"));
  EXPECT_THAT(Names(dir / "2025"), ::testing::ElementsAre("sps_ls.dbf"));
  {
    // Another program made the folder meanwhile: its folder stays, ours goes.
    os::StagingFolder late(dir.path(), "2025");
    WriteFileBytes(late.Path() / "sps_ls.dbf", "other accounts");
    EXPECT_FALSE(late.Commit());
    // Dropped without Commit: nothing of it stays.
    os::StagingFolder dropped(dir.path(), "2026");
    WriteFileBytes(dropped.Path() / "sps_ls.dbf", "accounts");
  }
  EXPECT_THAT(Names(dir.path()), ::testing::ElementsAre("2025"));
  EXPECT_EQ(ReadFileBytes(dir / "2025" / "sps_ls.dbf"), "accounts");
  EXPECT_THROW(os::StagingFolder(dir.path(), "../2027"), os::Error);
}

TEST(OsStagingFolder, AKilledMakersFolderIsALeftover) {
  TempDir dir;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    os::StagingFolder year(dir.path(), "2025");
    WriteFileBytes(year.Path() / "sps_ls.dbf", "half a year");
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  const auto names = Names(dir.path());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(os::IsLeftoverName(names[0])) << names[0];
  // A living maker holds its folder from birth: it stays, however old.
  os::StagingFolder live(dir.path(), "2026");
  WriteFileBytes(live.Path() / "sps_ls.dbf", "a year being made");
  Age(live.Path(), std::chrono::hours(1));
  // The killed maker's lock is free: its folder goes at once, fresh as it is.
  EXPECT_EQ(os::RemoveLeftovers(dir.path(), true), 1);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{live.Path().filename().string()});
  ASSERT_TRUE(live.Commit());
  EXPECT_EQ(ReadFileBytes(dir / "2026" / "sps_ls.dbf"), "a year being made");
}

// A killed writer's temporary file goes at the next cleanup, however fresh.
TEST(OsLeftovers, AKilledWritersFreshTemporaryFileGoesAtOnce) {
  TempDir dir;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    os::AtomicOutputFile out(dir / "ПФР_1.XML");
    out << "half";
    out.flush();
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_EQ(Names(dir.path()).size(), 1u);
  EXPECT_EQ(os::RemoveLeftovers(dir.path(), false), 1);
  EXPECT_TRUE(Names(dir.path()).empty());
}

// A folder set aside while a run makes it anew: the run's end drops or puts it back; a run
// killed on the way leaves it to the next cleanup, or to the next run of that folder, which
// put it back in place of the killed run's half; a living run's aside stays, however old.
TEST(OsFolderAside, AKilledRunsEarlierFolderComesBack) {
  for (const bool byCleanup : {true, false}) {
    SCOPED_TRACE(byCleanup ? "the cleanup" : "the next run");
    TempDir dir;
    const fs::path forms = dir / "ПФР_Ёлка & Ко";
    fs::create_directories(forms);
    WriteFileBytes(forms / "1.frp", "the earlier run's page 1");
    WriteFileBytes(forms / "2.frp", "the earlier run's page 2");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      os::FolderAside aside(forms);
      fs::create_directories(forms);
      WriteFileBytes(forms / "1.frp", "half of a run");
      ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(Names(dir.path()).size(), 2u);
    if (byCleanup) {
      EXPECT_EQ(os::RemoveLeftovers(dir.path(), true), 1);
    } else {
      os::FolderAside next(forms);
      ASSERT_FALSE(next.Path().empty());
      EXPECT_EQ(ReadFileBytes(next.Path() / "1.frp"), "the earlier run's page 1");
      next.PutBack();
    }
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{forms.filename().string()});
    EXPECT_EQ(Names(forms), (std::vector<std::string>{"1.frp", "2.frp"}));
    EXPECT_EQ(ReadFileBytes(forms / "1.frp"), "the earlier run's page 1");
  }
}

TEST(OsFolderAside, ARunsEndDropsOrPutsBackAndALivingRunsAsideStays) {
  TempDir dir;
  const fs::path forms = EarlierForms(dir / "ndfl6");
  {
    os::FolderAside aside(forms);
    ASSERT_FALSE(fs::exists(forms));
    fs::create_directories(forms);
    WriteFileBytes(forms / "1.frp", "new");
    Age(aside.Path(), std::chrono::hours(1));
    EXPECT_EQ(os::RemoveLeftovers(dir.path(), true), 0);
    EXPECT_TRUE(fs::exists(aside.Path()));
    aside.PutBack();
  }
  EXPECT_EQ(ReadFileBytes(forms / "1.frp"), "earlier");
  EXPECT_EQ(Names(forms), std::vector<std::string>{"1.frp"});
  {
    os::FolderAside aside(forms);
    fs::create_directories(forms);
    WriteFileBytes(forms / "1.frp", "kept");
    aside.Drop();
  }
  EXPECT_EQ(os::RemoveLeftovers(dir.path(), true), 0);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"ndfl6"});
  EXPECT_EQ(ReadFileBytes(forms / "1.frp"), "kept");
  // No earlier folder: a put-back takes away what the run made.
  fs::remove_all(forms);
  {
    os::FolderAside aside(forms);
    EXPECT_TRUE(aside.Path().empty());
    fs::create_directories(forms);
    aside.PutBack();
  }
  EXPECT_FALSE(fs::exists(forms));
}

// A folder made anew beside the earlier one: nothing of the run shows before its commit, and
// a commit that fails half way (the run's folder gone: here taken away by hand) puts the
// earlier folder back at once instead of leaving it to the next cleanup.
TEST(OsReplacingFolder, TheEarlierFolderStaysUntilTheCommitAndComesBackWhenItFails) {
  TempDir dir;
  const fs::path forms = EarlierForms(dir / "ПФР_Ёлка & Ко");
  {
    os::ReplacingFolder run(forms);
    WriteFileBytes(run.Path() / "1.frp", "new");
    WriteFileBytes(run.Path() / "2.frp", "new 2");
    EXPECT_EQ(Names(forms), std::vector<std::string>{"1.frp"});
    run.Commit();
    EXPECT_EQ(Names(forms), (std::vector<std::string>{"1.frp", "2.frp"}));
    run.Empty();  // the run starts its forms again
    WriteFileBytes(run.Path() / "1.frp", "new again");
    run.Keep();
  }
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{forms.filename().string()});
  EXPECT_EQ(Names(forms), std::vector<std::string>{"1.frp"});
  EXPECT_EQ(ReadFileBytes(forms / "1.frp"), "new again");
  {
    os::ReplacingFolder run(forms);
    WriteFileBytes(run.Path() / "1.frp", "lost");
    fs::remove_all(run.Path());
    EXPECT_THROW(run.Commit(), os::Error);
    run.TakeBack();
  }
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{forms.filename().string()});
  EXPECT_EQ(ReadFileBytes(forms / "1.frp"), "new again");
}

}  // namespace
