// A statutory file is never found truncated under its name: the СЗВ-М command runs in a
// child process that the file layer kills before its first, second, third ... write, until
// one run completes. After every kill each file under a final name in the output and
// archive folders is whole, and what the kill left is only leftovers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pfr_fixture.h"
#include "platform/os/files.h"
#include "platform/report/prepared.h"
#include "platform/report/value.h"

namespace {

namespace fs = std::filesystem;
using pfr_test::PfrFixture;
using pfr_test::ValidateSzvm;

class StatutoryFileKill : public PfrFixture {
 protected:
  void SetUp() override {
    PfrFixture::SetUp();
    tx::Date::SetToday(tx::Date::FromYmd(2021, 4, 5));
    out = Dir() / "out";
    fs::create_directories(out);
    WriteCard();
    InstallTemplate();
    std::vector<testsupport::Row> rows;
    const char* names[] = {"Ёлкин-О'Брайен", "Григорьев", "Андреев \"Младший\"", "Дмитриев", "Борисов & Сыновья"};
    for (int i = 1; i <= 5; ++i)
      rows.push_back(Account(names[i - 1], Tn(i), i * 0.01,
                             {{"PRIZ", i != 2}, {"IMA", "Имя"}, {"STR_NOM", Snils(i)}}));
    WriteTable(YearFolder(2021), "sps_ls.dbf", rows);
    StartYear(2021);
  }

  // Runs the command in a child killed before its n-th write (0: not killed); true when
  // the child was killed.
  bool RunKilledAt(long n) {
    pid_t pid = fork();
    if (pid == 0) {
      os::DieAtWrite(n);
      H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                            {"ComboBox2.ItemIndex", "2"},
                                                            {"DirectoryEdit1.Text", out.string()},
                                                            {"CheckBox1.Checked", "True"}}));
      MainWindow->N120Click();
      // A whole run says only where its file went.
      const auto& boxes = H().Boxes();
      _exit(boxes.size() == 1 && boxes[0].text.rfind("Сформирован файл:\n", 0) == 0 ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), SIGKILL) << "at write " << n;
      return true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run at write " << n << " failed";
    return false;
  }

  // Every file under a final name is whole; returns the number of СЗВ-М files found.
  int CheckFinalFiles(long n) {
    int xmlFiles = 0;
    for (const fs::path& root : {out, YearFolder(2021) / "szvm"}) {
      if (!fs::exists(root)) continue;
      for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string name = e.path().filename().string();
        if (os::IsLeftoverName(name)) continue;
        const std::string bytes = os::ReadFile(e.path());
        if (e.path().extension() == ".XML") {
          ++xmlFiles;
          EXPECT_TRUE(tx::EndsWith(bytes, "</ЭДПФР>\r\n")) << name << " cut at write " << n;
          auto v = ValidateSzvm(e.path());
          EXPECT_TRUE(v.valid) << name << " at write " << n << ": " << v.errors;
        } else if (name == "1.frp") {
          EXPECT_NO_THROW(report::PreparedReport::Load(e.path())) << "1.frp at write " << n;
        } else if (name == "1.amb") {
          EXPECT_EQ(bytes, "      1\r\n      3\r\n      4\r\n      5\r\n") << "1.amb at write " << n;
        } else {
          ADD_FAILURE() << "unexpected file " << e.path() << " at write " << n;
        }
      }
    }
    return xmlFiles;
  }

  fs::path out;
};

TEST_F(StatutoryFileKill, NoFileIsEverFoundCutUnderItsName) {
  long n = 1;
  int killed = 0;
  for (; n < 200 && RunKilledAt(n); ++n) {
    ++killed;
    CheckFinalFiles(n);
  }
  ASSERT_LT(n, 200) << "the command never completed";
  EXPECT_GE(killed, 3) << "the file, its archive copy and the print form are written";
  EXPECT_GE(CheckFinalFiles(n), 2) << "the completed run left its file and its archive copy";

  // What the kills left is removed when a year is opened, once no writer holds it.
  for (const auto& e : fs::recursive_directory_iterator(Dir()))
    if (e.is_regular_file() && os::IsLeftoverName(e.path().filename().string()))
      fs::last_write_time(e.path(), fs::last_write_time(e.path()) - std::chrono::hours(1));
  vcl::App().DestroyForms();
  fs::current_path(Dir());
  StartYear(2021);
  for (const auto& e : fs::recursive_directory_iterator(Dir()))
    EXPECT_FALSE(e.is_regular_file() && os::IsLeftoverName(e.path().filename().string())) << e.path();
}

}  // namespace
