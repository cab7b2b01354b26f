/*
 * Runs real child processes, mostly /bin/sh, to pin down how programs are started, waited for and
 * handed a document to open. Results of a child come back through its exit code or through files
 * it writes in a temporary folder. Detached children are polled for with a time limit, since their
 * start call returns before they finish. The ShellOpen tests put a script named xdg-open on a
 * replaced PATH, so what it receives and how it ends are under the test's control.
 */
#include "platform/os/process.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/os/files.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using ::testing::HasSubstr;

// Waits until a detached child has written `lines` lines into `p`; the bound only keeps a
// broken test from hanging.
bool WaitForLines(const fs::path& p, std::size_t lines) {
  // 1000 rounds of 10 ms give up after roughly ten seconds.
  for (int i = 0; i < 1000; ++i) {
    if (fs::exists(p)) {
      std::string text = ReadFileBytes(p);
      // Counting newlines instead of testing for the file matters: the shell creates the file on
      // redirection, before the text is in it.
      if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A program on PATH for the duration of one test.
class FakePath {
 public:
  // Replaces the whole PATH, not just its front, so a real xdg-open elsewhere cannot be found. The
  // environment belongs to the process, so the change reaches whatever runs while the object
  // lives.
  explicit FakePath(const fs::path& dir) {
    const char* old = std::getenv("PATH");
    had_ = old != nullptr;
    // Copied because setenv may invalidate the pointer getenv returned.
    if (had_) saved_ = old;
    setenv("PATH", dir.c_str(), 1);
  }
  ~FakePath() {
    // An unset PATH is put back as unset, which is not the same as an empty one.
    if (had_)
      setenv("PATH", saved_.c_str(), 1);
    else
      unsetenv("PATH");
  }

 private:
  bool had_ = false;
  std::string saved_;
};

void WriteScript(const fs::path& p, const std::string& body) {
  WriteFileBytes(p, "#!/bin/sh\n" + body);
  // Replaces the mode with rwx for the owner; without the execute bit the script could not be
  // started.
  fs::permissions(p, fs::perms::owner_all);
}

TEST(OsRunAndWait, ArgumentsArriveUnchanged) {
  TempDir dir;
  const std::vector<std::string> args = {
      "file name with blanks.xml", "it's \"quoted\"", "; rm -rf / ; $HOME `id` *", "", "Проверка"};
  // With sh -c the first argument after the command text becomes $0, so the output path stays out
  // of "$@" and only the tested arguments are printed.
  std::vector<std::string> argv = {"-c", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0\"",
                                   (dir / "out.txt").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  EXPECT_EQ(os::RunAndWait("/bin/sh", argv), 0);
  std::string expected;
  // The brackets make the empty argument visible, as a line "[]".
  for (const auto& a : args) expected += "[" + a + "]\n";
  EXPECT_EQ(ReadFileBytes(dir / "out.txt"), expected);
}

TEST(OsRunAndWait, ExitCodesAndSignals) {
  EXPECT_EQ(os::RunAndWait("sh", {"-c", "exit 7"}), 7);  // found through PATH
  // The shell kills itself with SIGTERM, number 15, so 143 is expected.
  EXPECT_EQ(os::RunAndWait("/bin/sh", {"-c", "kill -TERM $$"}), 128 + 15);
}

TEST(OsRunAndWait, RunsInTheGivenFolder) {
  TempDir dir;
  fs::create_directory(dir / "str");
  os::ProcessOptions o;
  o.working_folder = dir / "str";
  EXPECT_EQ(os::RunAndWait("/bin/sh", {"-c", "pwd > here.txt"}, o), 0);
  // Compared in canonical form because pwd may print the path with symbolic links resolved.
  EXPECT_EQ(ReadFileBytes(dir / "str" / "here.txt"), fs::canonical(dir / "str").string() + "\n");

  // The program itself can run, so the folder is the only reason to fail.
  o.working_folder = dir / "missing";
  EXPECT_THROW(os::RunAndWait("/bin/sh", {"-c", "true"}, o), os::Error);
}

TEST(OsRunAndWait, StartFailuresAreReported) {
  TempDir dir;
  WriteFileBytes(dir / "not_executable.exe", "data");
  struct Case {
    // In turn: a path that does not exist, a file without execute permission, a bare name to look
    // up, and an empty name.
    fs::path program;
  } cases[] = {{dir / "Верилон.exe"}, {dir / "not_executable.exe"}, {"no-such-program-tolmarix"}, {""}};
  for (const Case& c : cases) {
    try {
      os::RunAndWait(c.program, {});
      ADD_FAILURE() << "started " << c.program;
    } catch (const os::Error& e) {
      EXPECT_THAT(e.what(), HasSubstr("cannot start")) << c.program;
    }
  }
}

TEST(OsStart, ReturnsAtOnceAndTheChildRuns) {
  TempDir dir;
  fs::path out = dir / "done.txt";
  int pid = os::Start("/bin/sh", {"-c", "echo started > \"$0\"", out.string()});
  EXPECT_GT(pid, 0);
  EXPECT_TRUE(WaitForLines(out, 1));
  EXPECT_EQ(ReadFileBytes(out), "started\n");
}

TEST(OsShellOpen, HandsOneArgumentToXdgOpen) {
  TempDir dir;
  fs::create_directory(dir / "bin");
  // Logs the argument count before the first argument, so a URL split at its blank would not give
  // "1|". Appending keeps both calls in one log.
  WriteScript(dir / "bin" / "xdg-open", "printf '%s|%s\\n' \"$#\" \"$1\" >> \"" + (dir / "log").string() + "\"\n");
  WriteFileBytes(dir / "-help file.chm", "x");
  FakePath path(dir / "bin");

  os::ShellOpen("https://example.org/a b?x=1&y='2'");
  // Waiting here fixes the order of the log lines before the second call adds its own.
  ASSERT_TRUE(WaitForLines(dir / "log", 1));
  {
    os::CurrentFolderGuard guard;
    os::SetCurrentFolder(dir.path());
    // A file whose name starts with "-" must never reach xdg-open as an option.
    os::ShellOpen("-help file.chm");
  }
  ASSERT_TRUE(WaitForLines(dir / "log", 2));
  EXPECT_EQ(ReadFileBytes(dir / "log"), "1|https://example.org/a b?x=1&y='2'\n1|" +
                                            fs::canonical(dir.path()).string() + "/-help file.chm\n");
}

TEST(OsShellOpen, RefusesWhatItCannotOpen) {
  TempDir dir;
  fs::create_directory(dir / "bin");
  // The script would succeed if started, so the exceptions below cannot come from its exit code.
  WriteScript(dir / "bin" / "xdg-open", "exit 0\n");
  {
    FakePath path(dir / "bin");
    EXPECT_THROW(os::ShellOpen("javascript:alert(1)"), os::Error);
    EXPECT_THROW(os::ShellOpen(""), os::Error);
    EXPECT_THROW(os::ShellOpen((dir / "missing.chm").string()), os::Error);
  }
  FakePath empty(dir.path());  // no xdg-open anywhere on PATH
  try {
    os::ShellOpen("https://example.org/");
    FAIL() << "opened without xdg-open";
  } catch (const os::Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("xdg-open is not installed"));
  }
}

// xdg-open without a browser starts and then fails: the caller learns it from the end of
// the process, so that the user can be told; one that shows the page ends with 0.
TEST(OsShellOpen, TellsHowXdgOpenEnded) {
  TempDir dir;
  fs::create_directory(dir / "bin");
  WriteFileBytes(dir / "guide.html", "<html></html>");
  auto waitEnd = [](const std::shared_ptr<const os::ProcessEnd>& end) {
    // Gives up after about five seconds; the result is then still empty and the comparison fails
    // instead of hanging.
    for (int i = 0; i < 500 && !end->ExitCode(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return end->ExitCode();
  };
  {
    // As xdg-utils does when it finds no program for the page.
    WriteScript(dir / "bin" / "xdg-open", "echo 'xdg-open: no method available for opening' >&2\nexit 3\n");
    FakePath path(dir / "bin");
    auto end = os::ShellOpen((dir / "guide.html").string());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(waitEnd(end), std::optional<int>(3));
  }
  {
    WriteScript(dir / "bin" / "xdg-open", "exit 0\n");
    FakePath path(dir / "bin");
    EXPECT_EQ(waitEnd(os::ShellOpen((dir / "guide.html").string())), std::optional<int>(0));
  }
  // A program that runs on (a browser) is not waited for.
  auto running = os::StartWatched("/bin/sh", {"-c", "sleep 2"});
  // Relies on being reached within the child's two seconds of sleep.
  EXPECT_FALSE(running->ExitCode().has_value());
}

}  // namespace
