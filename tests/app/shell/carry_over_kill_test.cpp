// The carry-over into a new year killed at any write (of files and of table rows) leaves either
// no new year, and the next start offers the carry-over again, or a whole one, whose next
// start finishes the carry-over. Either way the year ends up with every account that stays,
// sums at zero, and python3-dbfread reads its account table at every moment.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "support/other_process.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::Row;

class CarryOverKill : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    WriteTable(YearFolder(2024), "sps_ls.dbf",
               {Account("УШЕДШИЙ", "      1", 0.01, {{"DATE_UVOL", *tx::Date::FromYmd(2024, 12, 31)}}),
                Account("Ёлкина-О'Нил", "      2", 0.02,
                        {{"DATE_UVOL", *tx::Date::FromYmd(2025, 1, 1)}, {"SUMMA3", 1500.0}, {"POZ", 7.0}}),
                Account("Smith & Co", "      3", 0.03, {{"SUM_B12", 10.0}, {"COUNT_STG", 2.0}}),
                Account("Ли", "      4", 0.04, {{"SUMMA12", 99.5}})});
    WriteTable(YearFolder(2024), "pdr2015.dbf", {});
  }

  // Runs a start of the program that opens 2025 in a child process, answering Yes to the
  // carry-over when asked; `arm` arms a kill first. Returns the wait status. The child ends
  // with 5 when it saw a message other than the carry-over question.
  int StartIn2025(const std::function<void()>& arm) {
    pid_t pid = fork();
    if (pid == 0) {
      dbf::testing::AfterFork();
      arm();
      Start();
      H().QueueReply(vcl::IDYES);
      OpenYear(2025);
      for (const auto& box : H().Boxes())
        if (box.text != "Перенести данные с предыдущего года? ") {
          fprintf(stderr, "box: %s\n", box.text.c_str());
          _exit(5);
        }
      _exit(Spisok_ls && Spisok_ls->AdsSpsLs->Active() ? 0 : 6);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  // The accounts of 2025 as the file holds them: surname and the sums the carry-over clears.
  std::vector<std::string> Accounts2025() {
    std::vector<std::string> out;
    for (const auto& r : ReadRows(YearFolder(2025), "sps_ls.dbf", {"FAM", "SUMMA3", "SUMMA12", "SUM_B12", "POZ", "COUNT_STG"})) {
      double sums = 0;
      for (const char* f : {"SUMMA3", "SUMMA12", "SUM_B12", "POZ", "COUNT_STG"}) sums += std::get<double>(r.at(f));
      out.push_back(tx::Trim(std::get<std::string>(r.at("FAM"))) + (sums == 0 ? "" : " (not cleared)"));
    }
    return out;
  }

  // python3-dbfread reads the year's account table; the number of its live rows, -1 when it fails.
  int PeerRows() {
    const fs::path file = os::ResolveName(YearFolder(2025), "sps_ls.dbf");
    auto r = testsupport::RunCommand(
        "/usr/bin/python3 -c \"import dbfread,sys; print(len(list(dbfread.DBF(sys.argv[1], encoding='cp866'))))\" " +
        file.string() + " 2>&1");
    return r.exitCode == 0 ? std::stoi(r.output) : -1;
  }

  // What killed runs leave that is no file of the program folder: temporary files and
  // folders, copies kept for a put-back, journals.
  std::string Leftovers() {
    std::string out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(Dir(), ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (os::IsLeftoverName(name) || name.ends_with(".undo~") || name.ends_with(".dbj") ||
          (name.starts_with(".") && name.find(".tmp-") != std::string::npos))
        out += fs::relative(it->path(), Dir()).string() + " ";
    }
    return out;
  }

  // Kills the first start at write n of one counter, then starts again; checks what each left.
  // Returns false once the kill came after the carry-over was done (or the start ran to its
  // end): the writes after it are no longer the carry-over's.
  bool KillAt(long n, bool tableWrites, bool peer) {
    const int status = StartIn2025([&] {
      if (tableWrites)
        dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + n);
      else
        os::DieAtWrite(n);
    });
    const std::string where = std::string(tableWrites ? "table" : "file") + " write " + std::to_string(n);
    const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(finished || WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 86))
        << "status " << status << " at " << where;
    const bool made = fs::exists(YearFolder(2025));
    const bool done = made && !fs::exists(YearFolder(2025) / "carry-over.pending");
    if (made) {
      EXPECT_TRUE(os::FileExists(os::ResolveName(YearFolder(2025), "sps_ls.dbf"))) << where;
      EXPECT_TRUE(fs::exists(YearFolder(2025) / "OLD" / "old_stg.dbf")) << where;
      if (peer) {
        EXPECT_GE(PeerRows(), 3) << "python3-dbfread after the kill at " << where;
      }
    }
    // The next start: asks again when there is no year, and ends with the whole carry-over.
    // Every kill before the new year takes its name leaves the same: no year (and a leftover
    // its next opening takes away); the next start is tried for the first of them.
    if (!made && !finished && sawNoYear_) {
      // The next start takes away what this one left.
      const int again = StartIn2025([] {});
      EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << "the start after the kill at " << where;
      EXPECT_EQ(Leftovers(), "") << "what the kill at " << where << " left, after the next start";
      fs::remove_all(YearFolder(2025));
      return true;
    }
    sawNoYear_ = sawNoYear_ || !made;
    const int again = StartIn2025([] {});
    EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << "the start after the kill at " << where;
    EXPECT_EQ(Leftovers(), "") << "what the kill at " << where << " left, after the next start";
    EXPECT_EQ(Accounts2025(), (std::vector<std::string>{"Ёлкина-О'Нил", "Smith & Co", "Ли"})) << where;
    EXPECT_FALSE(fs::exists(YearFolder(2025) / "carry-over.pending")) << where;
    if (peer && (finished || done)) {
      EXPECT_EQ(PeerRows(), 3) << where;
    }
    fs::remove_all(YearFolder(2025));
    return !finished && !done;
  }

 private:
  bool sawNoYear_ = false;
};

TEST_F(CarryOverKill, EveryWriteOfTheCarryOverLeavesNoYearOrAWholeOne) {
  const bool peer = testsupport::RunCommand("/usr/bin/python3 -c 'import dbfread' 2>/dev/null").exitCode == 0;
  long files = 1, rows = 1;
  while (KillAt(files, false, peer)) ASSERT_LT(++files, 300);
  while (KillAt(rows, true, peer)) ASSERT_LT(++rows, 300);
  // The tables copied into the new year (last year's accounts and subdivisions, the
  // templates, those of OLD) are written as tables are, the mark and the renames as files.
  EXPECT_GE(files, 4) << "the mark, OLD and the renames are kill points";
  EXPECT_GE(rows, 12) << "every table copied and every account the carry-over changes is a kill point";
}

// A full disk at any table write of the start that carries the year over: the start says
// so, and the next one ends with the whole carry-over (the rows the failed start had
// written in the new year were put back, and the carry-over is done again from them).
TEST_F(CarryOverKill, AFullDiskAtAnyWriteOfTheCarryOverLeavesItForTheNextStart) {
  int faults = 0;
  for (long n = 1;; ++n) {
    const int status = StartIn2025([&] { dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + n); });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << " at write " << n;
    const bool failed = WEXITSTATUS(status) == 5;  // a box: the fault's
    ASSERT_TRUE(failed || WEXITSTATUS(status) == 0) << "status " << status << " at write " << n;
    const int again = StartIn2025([] {});
    EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << "the start after the fault at write " << n;
    EXPECT_EQ(Leftovers(), "") << "write " << n;
    EXPECT_EQ(Accounts2025(), (std::vector<std::string>{"Ёлкина-О'Нил", "Smith & Co", "Ли"})) << "write " << n;
    EXPECT_FALSE(fs::exists(YearFolder(2025) / "carry-over.pending")) << "write " << n;
    fs::remove_all(YearFolder(2025));
    if (!failed) break;
    ++faults;
    ASSERT_LT(n, 300);
  }
  EXPECT_GE(faults, 5) << "every account the carry-over changes is a write that can fail";
}

// Another program that holds the carry-over's mark (it carries the accounts over at this
// moment) is waited for under the wait panel, and once it lets go the accounts are carried
// over; when it takes longer than the bound, nothing opens and the box says why. Never last
// year's list shown as the new year's.
TEST_F(CarryOverKill, AnOpeningWaitsForTheCarryOverAnotherProgramHolds) {
  long n = 1;
  for (;; ++n) {
    ASSERT_LT(n, 300) << "no kill left the carry-over pending";
    StartIn2025([&] { os::DieAtWrite(n); });
    if (fs::exists(YearFolder(2025) / "carry-over.pending")) break;
    fs::remove_all(YearFolder(2025));
  }
  const fs::path mark = YearFolder(2025) / "carry-over.pending";
  // The other program: holds the mark for `ms`, or until released.
  auto other = [&mark](int ms) {
    return std::make_unique<testsupport::OtherProcess>(
        [&mark](const std::function<void()>& holdOn) {
          os::HeldFile held;
          if (!held.TryHold(mark)) _exit(3);
          holdOn();
        },
        ms);
  };

  Start();
  {
    SetYearOpenWait(400);
    auto holder = other(60000);
    OpenYear(2025);
    SetYearOpenWait(10 * 60 * 1000);
    holder->Release();
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
    EXPECT_NE(H().Boxes()[0].text.find("переносит в год 2025 другая программа"), std::string::npos)
        << H().Boxes()[0].text;
    EXPECT_EQ(Spisok_ls, nullptr) << "no main window with last year's accounts";
    EXPECT_TRUE(fs::exists(mark));
    H().ClearBoxes();
  }
  auto holder = other(800);
  OpenYear(2025);
  holder->Release();
  EXPECT_TRUE(H().Boxes().empty());
  ASSERT_NE(Spisok_ls, nullptr);
  EXPECT_EQ(Spisok_ls->AdsSpsLs->RecordCount(), 3);
  EXPECT_EQ(Accounts2025(), (std::vector<std::string>{"Ёлкина-О'Нил", "Smith & Co", "Ли"}));
  EXPECT_FALSE(fs::exists(mark));
  ASSERT_FALSE(H().SplashTexts().empty());
  EXPECT_EQ(H().SplashTexts()[0], "Подождите!Другая программа переносит лицевые счета прошлого года!");
}

TEST_F(CarryOverKill, AYearFolderLeftEmptyByAnEarlierVersionIsMadeAgain) {
  fs::create_directories(YearFolder(2025));
  ASSERT_EQ(StartIn2025([] {}), 0);
  EXPECT_EQ(Accounts2025(), (std::vector<std::string>{"Ёлкина-О'Нил", "Smith & Co", "Ли"}));
  EXPECT_TRUE(os::FileExists(os::ResolveName(YearFolder(2025), "pdr2015.dbf")));
}

}  // namespace
