// The program killed at every table write of a merge of duplicates, of an account deletion
// and of a payroll import, the same commands failing at every table write (a full disk) and
// when a table's memory cannot grow, two programs adding accounts in one year at once, and
// damaged tables at the opening of a year. Every run of the program is a child process
// (fork) of the test, so that the test itself never holds a table and reads the files as
// they are.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "ledgers/Pens2017.h"
#include "payroll/Import.h"
#include "platform/dbf/sharing.h"
#include "platform/vcl/application.h"
#include "platform/text/strings.h"
#include "records/FormUnLs.h"
#include "platform/vcl/menus.h"
#include "service_fixture.h"
#include "support/disk_table.h"

namespace {

using namespace servicetest;
using vcl::DialogAnswer;

const std::string kSnils = "123-456-789 64";

// Runs `body` in a child process; its exit status (86: stopped by the fault hook, 3: an
// expectation failed in the child).
int InChild(const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    dbf::testing::AfterFork();
    int rc = 0;
    try {
      const bool failedBefore = ::testing::Test::HasFailure();
      body();
      if (!failedBefore && ::testing::Test::HasFailure()) rc = 3;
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

class Crash : public ServiceFixture {
 protected:
  Row Person(const std::string& fam, const std::string& tn, double ident) {
    return Account(fam, tn, ident, {{"STR_NOM", kSnils}});
  }
  void WriteYear() {
    WriteTable(YearFolder(2024), "sps_ls.dbf",
               {Person("ПЕРВЫЙ", "      1", 0.01), Person("Базовый-Ёлкин", "      2", 0.02),
                Person("О'ТРЕТИЙ", "      3", 0.03), Account("ЧУЖОЙ", "      4", 0.04)});
    WriteTable(YearFolder(2024), "bs2017.dbf",
               {{{"IDENT", 0.01}, {"NS4", 100.0}, {"SUM6", 10.5}}, {{"IDENT", 0.02}, {"NS4", 200.0}},
                {{"IDENT", 0.03}, {"NS4", 0.25}, {"NS7", 9.0}}});
    WriteTable(YearFolder(2024), "lg2014.dbf", {{{"IDENT", 0.01}, {"S415", 40.0}}, {{"IDENT", 0.03}, {"S3416", 2.0}}});
    WriteTable(YearFolder(2024), "ml2020.dbf", {{{"IDENT", 0.03}, {"NLS4", 11.0}}});
    WriteTable(YearFolder(2024), "SPS_STG.DBF",
               {Period(0.01, 1, D(2024, 1, 1), D(2024, 6, 30)), Period(0.03, 1, D(2024, 1, 1), D(2024, 12, 31))});
  }
  // The live rows of the year's tables that the commands change, as text.
  std::string State() {
    std::string out;
    std::vector<std::pair<std::string, std::vector<std::string>>> tables{
        {"sps_ls.dbf", {"IDENT", "FAM", "PRIZ"}},
        {"bs2017.dbf", {"IDENT", "NS4", "SUM6", "NS7"}},
        {"lg2014.dbf", {"IDENT", "S415", "S3416"}},
        {"ml2020.dbf", {"IDENT", "NLS4"}},
        {"SPS_STG.DBF", {"IDENT", "POZ"}}};
    tables.insert(tables.end(), extraState.begin(), extraState.end());
    for (auto [file, cols] : tables) {
      out += file + ":";
      for (auto& r : ReadRows(2024, file, cols)) {
        for (auto& c : cols) {
          const dbf::Value& v = r[c];
          if (auto* d = std::get_if<double>(&v)) out += " " + std::to_string(*d);
          else if (auto* s = std::get_if<std::string>(&v)) out += " " + *s;
          else if (auto* b = std::get_if<bool>(&v)) out += *b ? " T" : " F";
          else out += " -";
        }
        out += ";";
      }
      out += "\n";
    }
    return out;
  }
  // Further tables State() reads, for a command that changes them.
  std::vector<std::pair<std::string, std::vector<std::string>>> extraState;
  // The rows of the year's per-account tables whose account is not in sps_ls.dbf, as a
  // reader sees the files (another DBF tool, or the next program before it opens the year).
  std::string Orphans() {
    std::set<long> accounts;
    for (auto& r : ReadRows(2024, "sps_ls.dbf", {"IDENT"})) accounts.insert(std::lround(Num(r["IDENT"]) * 100));
    std::string out;
    for (const char* file : {"bs2017.dbf", "pn2012.dbf", "lg2014.dbf", "lg2017.dbf", "ml2020.dbf", "sps_kr.dbf",
                             "SPS_STG.DBF", "SPS_LGOT.DBF"}) {
      if (!fs::exists(YearFolder(2024) / file)) continue;
      for (auto& r : ReadRows(2024, file, {"IDENT"}))
        if (!accounts.count(std::lround(Num(r["IDENT"]) * 100)))
          out += std::string(file) + " " + std::to_string(Num(r["IDENT"])) + "; ";
    }
    return out;
  }
  // Lays out the year and what `prepare` adds (besides the year), keeps a copy of the year
  // and the import folder in `pristine`, and returns what lays the copy out again.
  std::function<void()> PristineYear(const std::function<void()>& prepare, const fs::path& pristine) {
    WriteYear();
    if (prepare) prepare();
    const fs::path import = Dir() / "import";
    fs::create_directories(pristine);
    fs::copy(YearFolder(2024), pristine / "year", fs::copy_options::recursive);
    if (fs::exists(import)) fs::copy(import, pristine / "import", fs::copy_options::recursive);
    return [this, pristine, import] {
      fs::remove_all(YearFolder(2024));
      fs::copy(pristine / "year", YearFolder(2024), fs::copy_options::recursive);
      if (fs::exists(pristine / "import")) {
        fs::remove_all(import);
        fs::copy(pristine / "import", import, fs::copy_options::recursive);
      }
    };
  }
  // Kills a run of `command` at its 1st, 2nd, ... table write until it runs through. At every
  // kill no reader of the files sees a row of a per-account table without its account; then
  // the year is opened again (which finishes or drops the journal) and every table must be
  // as before the command or as after it. `prepare` lays out what the command needs besides
  // the year (kept, like the year, for every run).
  // `allowed` judges the state after a kill when the command's whole is not one change
  // (before or after, by default).
  void KillAtEveryWrite(const std::function<void()>& command, const std::function<void()>& prepare = nullptr,
                        const std::function<bool(const std::string& before, const std::string& after,
                                                 const std::string& now)>& allowed = nullptr) {
    const fs::path pristine = Dir().parent_path() / (Dir().filename().string() + "-pristine");
    const auto restore = PristineYear(prepare, pristine);
    auto run = [&](long dieAt) {
      return InChild([&] {
        StartYear(2024);
        Select({0.01, 0.03});
        if (dieAt > 0) dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + dieAt);
        command();
        dbf::EndCommand();
      });
    };
    // Before: the year opened and the selection made, nothing else.
    ASSERT_EQ(InChild([&] {
                StartYear(2024);
                Select({0.01, 0.03});
              }),
              0);
    const std::string before = State();
    restore();
    ASSERT_EQ(run(0), 0);
    const std::string after = State();
    ASSERT_NE(before, after);
    EXPECT_EQ(Orphans(), "");
    int kills = 0, finished = 0;
    for (long n = 1;; ++n) {
      restore();
      int rc = run(n);
      EXPECT_EQ(Orphans(), "") << "killed at write " << n << ", rows without their account";
      dbf::RecoverFolder(YearFolder(2024));
      const std::string now = State();
      EXPECT_TRUE(now == before || now == after || (allowed && allowed(before, after, now)))
          << "killed at write " << n << ":\n" << now;
      EXPECT_EQ(Orphans(), "") << "killed at write " << n << ", the year opened again";
      for (auto& e : fs::directory_iterator(YearFolder(2024)))
        EXPECT_NE(e.path().extension(), ".dbj") << "a journal stayed after the year was opened again";
      finished += now == after;
      if (rc == 0) break;
      ASSERT_EQ(rc, 86) << "the run failed otherwise at write " << n;
      ++kills;
      ASSERT_LT(n, 400);
    }
    EXPECT_GT(kills, 3);
    EXPECT_GT(finished, 1) << "some kills come after the journal was complete";
    fs::remove_all(pristine);
  }

  // The tables of State() as their files hold them, read from the bytes: a program that
  // runs the command reads its own files so, not through the rows it keeps in memory.
  std::string DiskState() {
    std::string out;
    for (auto [file, cols] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"sps_ls.dbf", {"IDENT", "FAM", "PRIZ", "TN"}},
             {"bs2017.dbf", {"IDENT", "NS4", "SUM6", "NS7"}},
             {"lg2014.dbf", {"IDENT", "S415", "S3416"}},
             {"ml2020.dbf", {"IDENT", "NLS4"}},
             {"SPS_STG.DBF", {"IDENT", "POZ"}}}) {
      const testsupport::DiskTable t = testsupport::ReadDiskTable(os::ResolveName(YearFolder(2024), file));
      out += file + ":";
      for (const auto& r : t.rows) {
        if (r.deleted) continue;
        for (auto& c : cols) out += " " + tx::Trim(r.fields.at(c));
        out += ";";
      }
      out += "\n";
    }
    return out;
  }

  // The size of every file of the year folder: a command put back leaves no byte past a
  // table's rows.
  std::string Sizes() {
    std::map<std::string, std::uintmax_t> sizes;
    for (auto& e : fs::directory_iterator(YearFolder(2024)))
      if (e.is_regular_file() && e.path().extension() != ".dbj") sizes[e.path().filename().string()] = e.file_size();
    std::string out;
    for (auto& [name, size] : sizes) out += name + " " + std::to_string(size) + "\n";
    return out;
  }
  // Another program that opens `file` and holds its write lock until Release (a long write of
  // its own); false when it could not.
  struct Writer {
    pid_t pid = -1;
    int release = -1;
    bool Hold(const fs::path& file) {
      int ready[2], go[2];
      if (pipe(ready) != 0 || pipe(go) != 0) return false;
      pid = fork();
      if (pid == 0) {
        dbf::testing::AfterFork();
        close(ready[0]);
        close(go[1]);
        try {
          dbf::Table t;
          t.SetDatabaseName(file.parent_path());
          t.SetTableName(file.filename().string());
          t.Open();
          dbf::WriteLock lock(t);
          char c = 'r';
          if (write(ready[1], &c, 1) != 1) _exit(3);
          if (read(go[0], &c, 1) < 0) _exit(4);
        } catch (...) {
          _exit(2);
        }
        _exit(0);
      }
      close(ready[1]);
      close(go[0]);
      release = go[1];
      char c;
      const bool held = read(ready[0], &c, 1) == 1;
      close(ready[0]);
      if (!held) Release();
      return held;
    }
    void Release() {
      if (pid < 0) return;
      close(release);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    ~Writer() { Release(); }
  };

  // Runs `command` (through the window layer, as a user gives it) in a fresh program with a
  // fault armed by `arm` (n: the n-th write or memory growth of the command), once for each
  // n until the command runs through. Whenever the command fails, its box says it was not
  // done and nothing changed, the files read back are as before the command, the window
  // shows as many accounts as before, and the same command given again makes exactly what
  // a run without the fault makes (one new account, not two). `peer`: python3-dbfread reads
  // the account table after each failure and counts the accounts of before.
  //
  // With `hold`, another program writes to the account table while the failed command is put
  // back: nothing of the command is then put back, every table stays as the command left
  // it (no row without its account), and the one box names the tables left changed.
  void FailAtEveryStep(const std::function<void()>& command, const std::function<void(long)>& arm,
                       const std::function<void()>& prepare = nullptr, bool peer = false, bool putBackSaid = true,
                       bool hold = false) {
    const fs::path pristine = Dir().parent_path() / (Dir().filename().string() + "-pristine");
    const auto restore = PristineYear(prepare, pristine);
    auto open = [&] {
      StartYear(2024);
      Select({0.01, 0.03});
      H().ClearBoxes();
    };
    ASSERT_EQ(InChild(open), 0);
    const std::string before = State(), beforeDisk = DiskState(), beforeSizes = Sizes();
    const std::size_t accountsBefore = ReadRows(2024, "sps_ls.dbf", {"IDENT"}).size();
    restore();
    // A run without a fault: what it makes, and how many writes it takes.
    const fs::path steps = Dir().parent_path() / (Dir().filename().string() + "-steps");
    ASSERT_EQ(InChild([&] {
                open();
                const long writes = dbf::testing::WritesSoFar();
                command();
                for (auto& b : H().Boxes())
                  if (b.IsError()) ADD_FAILURE() << "the command without a fault: " << b.text;
                testsupport::WriteFileBytes(steps, std::to_string(dbf::testing::WritesSoFar() - writes));
              }),
              0);
    const long writes = std::stol(testsupport::ReadFileBytes(steps));
    fs::remove(steps);
    const std::string after = State();
    ASSERT_NE(before, after);
    int failed = 0, putBack = 0, heldBack = 0;
    for (long n = 1;; ++n) {
      restore();
      const int rc = InChild([&] {
        open();
        const std::int64_t shown = Accounts().RecordCount();
        Spisok_ls->ShowAccountCount();
        const std::string counts = Spisok_ls->StatusBar1->PanelText(1);
        std::string left;
        Writer writer;
        bool held = false, putting = false;
        if (hold) {
          dbf::testing::PutBackLockWait(100);
          dbf::testing::BeforePutBack([&] {
            putting = true;
            left = DiskState();
            held = writer.Hold(os::ResolveName(YearFolder(2024), "sps_ls.dbf"));
          });
        }
        arm(n);
        command();
        dbf::testing::FailAtWrite(0);
        dbf::testing::RefuseMemoryAt(0);
        dbf::testing::BeforePutBack(nullptr);
        writer.Release();
        const vcl::BoxRecord* error = nullptr;
        int errors = 0;
        for (auto& b : H().Boxes())
          if (b.IsError()) error = &b, ++errors;
        if (!error) _exit(20);  // the fault came after the command's last write
        EXPECT_EQ(errors, 1) << "one box for one failure: " << error->text;
        if (putting && error->text.find("Действие не выполнено, данные не изменены.") == std::string::npos) {
          // The account table was held: nothing is put back.
          EXPECT_TRUE(held);
          EXPECT_NE(error->text.find("Таблица " + os::ResolveName(YearFolder(2024), "sps_ls.dbf").string() +
                                     " занята другой программой"),
                    std::string::npos)
              << error->text;
          EXPECT_NE(error->text.find("таблицы остались такими, какими их оставило действие"), std::string::npos)
              << error->text;
          EXPECT_EQ(DiskState(), left) << error->text;
          EXPECT_EQ(Orphans(), "");
          _exit(::testing::Test::HasFailure() ? 3 : 12);
        }
        // Said when the command had written something (and then put back); a command
        // that failed before it wrote says only its fault.
        const std::string tail = "\n\nДействие не выполнено, данные не изменены.";
        const bool said = error->text.size() > tail.size() &&
                          error->text.compare(error->text.size() - tail.size(), tail.size(), tail) == 0;
        EXPECT_EQ(error->text.find("Действие не выполнено"), said ? error->text.size() - tail.size() + 2 : std::string::npos)
            << error->text;
        EXPECT_EQ(DiskState(), beforeDisk) << error->text;
        if (said) {
          EXPECT_EQ(Sizes(), beforeSizes) << "nothing past the rows: " << error->text;
        }
        EXPECT_EQ(Accounts().RecordCount(), shown) << "the window";
        EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), counts) << "the status bar";
        if (peer) {
          const auto r = testsupport::RunCommand(
              "/usr/bin/python3 -c \"import dbfread,sys; print(len(list(dbfread.DBF(sys.argv[1], encoding='cp866'))))\" " +
              os::ResolveName(YearFolder(2024), "sps_ls.dbf").string() + " 2>&1");
          EXPECT_EQ(tx::Trim(r.output), std::to_string(accountsBefore)) << "python3-dbfread";
        }
        // Given again.
        H().ClearBoxes();
        H().ClearQueues();
        command();
        for (auto& b : H().Boxes())
          if (b.IsError()) ADD_FAILURE() << "given again: " << b.text;
        _exit(::testing::Test::HasFailure() ? 3 : said ? 11 : 10);
      });
      if (rc == 20) {
        // No failure to see: the fault missed the command, or hit a write whose failure
        // changes nothing (it is then as made without a fault).
        EXPECT_EQ(State(), after) << "a fault at step " << n << " that the command did not say";
        if (n > writes) break;
        continue;
      }
      if (rc == 12) {
        ++failed;
        ++heldBack;
        EXPECT_EQ(Orphans(), "") << "at step " << n;
        ASSERT_LT(n, 400);
        continue;
      }
      ASSERT_TRUE(rc == 10 || rc == 11) << "at step " << n << ": " << rc;
      EXPECT_EQ(State(), after) << "the command given again after the fault at step " << n;
      EXPECT_EQ(Orphans(), "") << "at step " << n;
      ++failed;
      putBack += rc == 11;
      ASSERT_LT(n, 400);
    }
    EXPECT_GT(failed, 0);
    if (hold) {
      EXPECT_GT(heldBack, 0) << "no fault came after the command wrote the account table";
    } else if (putBackSaid) {
      EXPECT_GT(putBack, 0) << "no fault came after a write the command had made";
    }
    fs::remove_all(pristine);
  }
  void FailAtEveryWrite(const std::function<void()>& command, const std::function<void()>& prepare = nullptr,
                        bool peer = false, bool hold = false) {
    FailAtEveryStep(command, [](long n) { dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + n); }, prepare, peer,
                    true, hold);
  }

  void AddByCard() {
    H().QueueDialog("KadrPn", DialogAnswer::Ok({{"DBEdit1.Text", "НОВИКОВА-ЁЛКИНА"}, {"DBEdit7.Text", "77"}}));
    MainWindow->DBGridEh1->UserKey(vcl::ParseShortCut("F7"));
  }
  void ImportQuarter() {
    H().QueueReply(vcl::IDOK);  // "Принять данные для Персонифицированный учет РСВ за 2 квартал!"
    H().QueueReply(vcl::IDOK);  // the periods rebuilt from the export
    MainWindow->Find<vcl::MenuItem>("N19")->UserClick();
  }
  // The quarter's export of the payroll program: one known person and two new ones.
  void QuarterExport() {
    WriteTable(Dir() / "spr", "TUNING.DBF", {{{"IMPORT", (Dir() / "import").string()}, {"INN", std::string("7701234567")}}});
    auto person = [](const std::string& tn, const std::string& fam, const std::string& snils, Row more) {
      Row r{{"YEAR", 2024.0},        {"KVRT", 2.0},          {"INNO", std::string("7701234567")},
            {"TN", tn},              {"STR_NOM", snils},     {"FAM", fam},
            {"SEX", std::string("м")}, {"MON", std::string("РУБ")}, {"KAT_PAY", std::string("НР")},
            {"DATA_POST", D(2020, 1, 1)}};
      for (int m = 4; m <= 6; ++m) {
        r["TP" + std::to_string(m)] = std::string("НР");
        r["SUM" + std::to_string(m)] = 50000.0;
        r["NS" + std::to_string(m)] = 50000.0;
      }
      for (auto& [k, v] : more) r[k] = v;
      return r;
    };
    WriteTable(Dir() / "import", "pf.dbf",
               {person("      1", "ПЕРВЫЙ", kSnils, {}),
                person("      5", "НОВИКОВА", Snils(5), {{"IMA", std::string("ЁЛКА")}, {"DATA_N", D(2024, 5, 1)},
                                                          {"DATA_F", D(2024, 5, 31)}, {"TP_BL", std::string("ДЕТИ")}}),
                person("      6", "О'НОВЫЙ", Snils(6), {{"IMA", std::string("ПЁТР")}})});
  }
};

TEST_F(Crash, AMergeKilledAtAnyWriteLeavesEveryTableBeforeOrAfter) {
  KillAtEveryWrite([&] {
    H().QueueDialog("FormUnLs", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"}, {"RadioGroup1.ItemIndex", "1"}}));
    MainWindow->N144Click();
  });
}

TEST_F(Crash, AnAccountDeletionKilledAtAnyWriteLeavesEveryTableBeforeOrAfter) {
  KillAtEveryWrite([&] {
    GoToAccount(0.03);
    Spisok_ls->DeleteAccount();
  });
}

// "Суммы ПФ" saved for an account: its bases (bs2017.dbf) and tariffs (lg2014.dbf) reach
// their files together.
TEST_F(Crash, TheSumsOfAnAccountSavedKilledAtAnyWriteLeaveEveryTableBeforeOrAfter) {
  KillAtEveryWrite([&] {
    GoToAccount(0.01);
    H().QueueDialog("Pens2017", DialogAnswer::Click("Button5", {{"EditSum6.Value", "123.45"}, {"EditS41_5.Value", "45"}}));
    ASSERT_TRUE(MainWindow->Find<vcl::MenuItem>("N2")->UserClick());
    for (const auto& b : H().Boxes()) ADD_FAILURE() << b.text;
  },
  // The account's rows are there already: the editor adds none before it shows.
  [&] {
    WriteTable(YearFolder(2024), "ml2020.dbf", {{{"IDENT", 0.03}, {"NLS4", 11.0}}, {{"IDENT", 0.01}}});
    for (const char* file : {"pn2012.dbf", "lg2017.dbf", "kr2014.dbf"}) WriteTable(YearFolder(2024), file, {{{"IDENT", 0.01}}});
  });
}

// "Стаж": the first of three periods deleted, with its preferential item; the other two are
// numbered 1 and 2 in the same change.
TEST_F(Crash, AServicePeriodDeletedKilledAtAnyWriteLeavesThePeriodsBeforeOrAfter) {
  KillAtEveryWrite(
      [&] {
        GoToAccount(0.01);
        H().QueueReply(vcl::IDOK);  // "Вы действительно хотите удалить запись о стаже?"
        H().QueueDialog("FrmStg1", DialogAnswer::Click("N2", {{"DBGridEh1.Row", "0"}}));
        H().QueueDialog("FrmStg1", DialogAnswer::Ok());
        ASSERT_TRUE(MainWindow->Find<vcl::MenuItem>("N3")->UserClick());
        ASSERT_EQ(H().Boxes().size(), 1u);
      },
      [&] {
        WriteTable(YearFolder(2024), "SPS_STG.DBF",
                   {Period(0.01, 1, D(2024, 1, 1), D(2024, 3, 31)), Period(0.01, 2, D(2024, 4, 1), D(2024, 6, 30)),
                    Period(0.01, 3, D(2024, 7, 1), D(2024, 12, 31)), Period(0.03, 1, D(2024, 1, 1), D(2024, 12, 31))});
        WriteTable(YearFolder(2024), "SPS_LGOT.DBF",
                   {{{"IDENT", 0.01}, {"IDENT_STG", 1.0}, {"POZ", 1.0}, {"USL_WORK", std::string("27-1")}},
                    {{"IDENT", 0.01}, {"IDENT_STG", 3.0}, {"POZ", 1.0}, {"USL_WORK", std::string("27-5")}}});
      });
}

// "Исправить отриц.суммы НДФЛ": the reversals of both selected accounts are zeroed and taken
// off their income; an account's rows change together.
TEST_F(Crash, NegativeIncomeOffsetKilledAtAnyWriteLeavesEachAccountsRowsBeforeOrAfter) {
  extraState = {{"NAL_SUM.DBF", {"IDENT", "MES", "DOXOD", "SUM_DOX"}}};
  const std::string code = "2000";
  auto income = [&](double ident, int month, double sum) {
    return Row{{"IDENT", ident}, {"PRZ", 0.0}, {"MES", double(month)}, {"DOXOD", code}, {"SUM_DOX", sum}};
  };
  // The accounts are done one after the other: a kill may fall between them, so the
  // states allowed are each account before or after.
  KillAtEveryWrite(
      [&] {
        H().QueueReply(vcl::IDOK);  // "Вы действительно хотите откорректировать ЛС?..."
        ASSERT_TRUE(MainWindow->MainMenu1->FindItem("Массовая работа /Исправить отриц.суммы НДФЛ у выделенных ЛС")
                        ->UserClick());
        ASSERT_EQ(H().Boxes().size(), 1u);
      },
      [&] {
        WriteTable(YearFolder(2024), "NAL_SUM.DBF",
                   {income(0.01, 1, 10000), income(0.01, 2, 10000), income(0.01, 3, -15000), income(0.03, 1, 800),
                    income(0.03, 5, -300)});
      },
      [&](const std::string& before, const std::string& after, const std::string& now) {
        // NAL_SUM rows of each account as before or as after, whatever the other's.
        auto of = [](const std::string& state, const char* ident) {
          std::string rows;
          const auto at = state.find("NAL_SUM.DBF:");
          for (const auto& r : tx::Split(state.substr(at), ';'))
            if (r.find(ident) != std::string::npos) rows += r + ";";
          return rows;
        };
        for (const char* ident : {" 0.010000", " 0.030000"})
          if (of(now, ident) != of(before, ident) && of(now, ident) != of(after, ident)) return false;
        return true;
      });
}

// The quarter's export of the payroll program brings two new persons and one known: the
// new accounts reach sps_ls.dbf before their ledger rows and periods reach theirs.
TEST_F(Crash, APayrollImportKilledAtAnyWriteNeverShowsARowWithoutItsAccount) {
  KillAtEveryWrite(
      [&] {
        H().QueueReply(vcl::IDOK);  // "Принять данные для Персонифицированный учет РСВ за 2 квартал!"
        H().QueueReply(vcl::IDOK);  // the periods rebuilt from the export
        ASSERT_TRUE(payroll::AcceptPensionFundExport());
        EXPECT_EQ(H().Boxes().size(), 2u) << "no box but the two questions";
      },
      [&] { QuarterExport(); });
}

// A full disk at any write of a command, as the user gives it: adding an account by the card
// (F7), the quarter's import of two new persons, the deletion of an account, the merge of
// duplicates.
TEST_F(Crash, TheCardFailingAtAnyWriteLeavesTheTablesAndAddsOneAccountWhenGivenAgain) {
  FailAtEveryWrite([&] { AddByCard(); }, nullptr, testsupport::HavePythonModule("dbfread"));
}

TEST_F(Crash, AnImportFailingAtAnyWriteLeavesTheTablesAndTakesTheQuarterOnceWhenGivenAgain) {
  FailAtEveryWrite([&] { ImportQuarter(); }, [&] { QuarterExport(); });
}

TEST_F(Crash, ADeletionFailingAtAnyWriteLeavesTheAccountWithItsRows) {
  FailAtEveryWrite([&] {
    GoToAccount(0.03);
    H().QueueReply(vcl::IDOK);  // "Вы действительно хотите удалить ЛС?"
    MainWindow->MainMenu1->FindItem("Лицевой счет/Удалить")->UserClick();
  });
}

TEST_F(Crash, AMergeFailingAtAnyWriteLeavesTheDuplicatesAndTheirSums) {
  FailAtEveryWrite([&] {
    GoToAccount(0.01);
    H().QueueDialog("FormUnLs", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"}, {"RadioGroup1.ItemIndex", "1"}}));
    MainWindow->Find<vcl::MenuItem>("N144")->UserClick();
  });
}

// The same faults while another program writes to the account table during the put-back:
// every table stays as the command left it, and the box says which.
TEST_F(Crash, ACommandFailingWhileAnotherProgramHoldsATableLeavesEveryTableAsItLeftThem) {
  FailAtEveryWrite([&] { AddByCard(); }, nullptr, false, true);
  fs::remove_all(YearFolder(2024));
  FailAtEveryWrite([&] { ImportQuarter(); }, [&] { QuarterExport(); }, false, true);
  fs::remove_all(YearFolder(2024));
  FailAtEveryWrite(
      [&] {
        GoToAccount(0.03);
        H().QueueReply(vcl::IDOK);  // "Вы действительно хотите удалить ЛС?"
        MainWindow->MainMenu1->FindItem("Лицевой счет/Удалить")->UserClick();
      },
      nullptr, false, true);
}

// The memory of a table refused as it must grow (the fault the huge-page hint caused at some
// sizes): the card and the import say so and leave the files as they were.
TEST_F(Crash, ACommandWhoseTableCannotGrowInMemoryWritesNothing) {
  auto arm = [](long n) { dbf::testing::RefuseMemoryAt(n); };
  FailAtEveryStep([&] { AddByCard(); }, arm, nullptr, false, false);
  fs::remove_all(YearFolder(2024));
  FailAtEveryStep([&] { ImportQuarter(); }, arm, [&] { QuarterExport(); }, false, false);
}

TEST_F(Crash, TwoProgramsAddingAccountsInOneYearGiveEachItsOwnIdent) {
  WriteYear();
  ASSERT_EQ(InChild([&] { StartYear(2024); }), 0);  // the year's set-up done once
  constexpr int kEach = 8;
  auto adder = [&](const char* fam) {
    StartYear(2024);
    for (int i = 0; i < kEach; ++i) {
      H().QueueDialog("KadrPn", DialogAnswer::Ok({}));
      MainWindow->N17Click();
      Accounts().Edit();
      Accounts().FieldByName("FAM").SetAsString(fam);
      Accounts().Post();
    }
    for (auto& b : H().Boxes()) ADD_FAILURE() << "unexpected box: " << b.text;
  };
  pid_t other = fork();
  if (other == 0) {
    dbf::testing::AfterFork();
    try {
      adder("Второй");
    } catch (const std::exception& e) {
      fprintf(stderr, "child: %s\n", e.what());
      _exit(2);
    }
    _exit(::testing::Test::HasFailure() ? 3 : 0);
  }
  int rc = InChild([&] { adder("Первая"); });
  int status = 0;
  waitpid(other, &status, 0);
  ASSERT_EQ(rc, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto rows = ReadRows(2024, "sps_ls.dbf", {"IDENT", "FAM"});
  ASSERT_EQ(rows.size(), 4u + 2 * kEach) << "no account is lost";
  std::set<long> idents;
  for (auto& r : rows) idents.insert(std::lround(Num(r["IDENT"]) * 100));
  EXPECT_EQ(idents.size(), rows.size()) << "every account has an Ident of its own";
}

// Two programs deleting accounts in one year at once, one of them adding accounts meanwhile:
// a deletion asks once whether it can pack the service tables and leaves that for later while
// the other program has them, so every deletion takes its account's rows with it and no other
// row is lost.
TEST_F(Crash, TwoProgramsDeletingAccountsInOneYearTakeOnlyTheirAccountsRows) {
  std::vector<Row> accounts, periods, items;
  for (int i = 1; i <= 12; ++i) {
    const double ident = i * 0.01;
    accounts.push_back(Account("Лицо-" + std::to_string(i), std::to_string(i), ident));
    periods.push_back(Period(ident, 1, D(2024, 1, 1), D(2024, 6, 30)));
    periods.push_back(Period(ident, 2, D(2024, 7, 1), D(2024, 12, 31)));
    items.push_back(Item(ident, 2, 1, "27-1"));
  }
  WriteTable(YearFolder(2024), "sps_ls.dbf", accounts);
  WriteTable(YearFolder(2024), "SPS_STG.DBF", periods);
  WriteTable(YearFolder(2024), "SPS_LGOT.DBF", items);
  ASSERT_EQ(InChild([&] { StartYear(2024); }), 0);  // the year's set-up done once

  auto worker = [&](std::vector<double> deleted, int adds) {
    StartYear(2024);
    for (std::size_t k = 0; k < deleted.size(); ++k) {
      GoToAccount(deleted[k]);
      vcl::Guarded([&] { Spisok_ls->DeleteAccount(); });
      if (static_cast<int>(k) < adds) {
        H().QueueDialog("KadrPn", DialogAnswer::Ok({}));
        vcl::Guarded([&] { MainWindow->N17Click(); });
      }
    }
    for (auto& b : H().Boxes()) ADD_FAILURE() << "unexpected box: " << b.text;
  };
  pid_t other = fork();
  if (other == 0) {
    dbf::testing::AfterFork();
    try {
      worker({0.07, 0.08, 0.09, 0.10}, 3);
    } catch (const std::exception& e) {
      fprintf(stderr, "child: %s\n", e.what());
      _exit(2);
    }
    _exit(::testing::Test::HasFailure() ? 3 : 0);
  }
  int rc = InChild([&] { worker({0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, 0); });
  int status = 0;
  waitpid(other, &status, 0);
  ASSERT_EQ(rc, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::set<long> live;
  for (auto& r : ReadRows(2024, "sps_ls.dbf", {"IDENT"})) live.insert(std::lround(Num(r["IDENT"]) * 100));
  EXPECT_EQ(live, (std::set<long>{11, 12, 13, 14, 15})) << "two kept, three added";
  for (const char* table : {"SPS_STG.DBF", "SPS_LGOT.DBF"}) {
    std::multiset<long> owners;
    for (auto& r : ReadRows(2024, table, {"IDENT"})) owners.insert(std::lround(Num(r["IDENT"]) * 100));
    const std::size_t each = std::string(table) == "SPS_STG.DBF" ? 2 : 1;
    EXPECT_EQ(owners.size(), 2 * each) << table;
    EXPECT_EQ(owners.count(11), each) << table;
    EXPECT_EQ(owners.count(12), each) << table;
  }
}

// Every table the opening of a year reads, damaged in three ways: the opening tells which
// file is damaged.
TEST_F(Crash, EveryTableOpenedAtYearStartThatIsDamagedIsNamed) {
  WriteYear();
  // The files a year's opening reads.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(InChild([&] {
              StartYear(2024);
              std::string list;
              for (const auto& p : dbf::testing::OpenFiles()) list += p.string() + "\n";
              if (write(fds[1], list.data(), list.size()) < 0) _exit(4);
            }),
            0);
  close(fds[1]);
  std::string list;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) list.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  std::vector<fs::path> files;
  for (const auto& line : tx::Split(list, '\n'))
    if (!line.empty()) files.emplace_back(line);
  ASSERT_GT(files.size(), 10u);

  const fs::path pristine = Dir().parent_path() / (Dir().filename().string() + "-pristine");
  fs::copy(Dir(), pristine, fs::copy_options::recursive);
  auto restore = [&] {
    for (auto& e : fs::directory_iterator(Dir())) fs::remove_all(e.path());
    fs::copy(pristine, Dir(), fs::copy_options::recursive);
  };
  enum Damage { FieldMissing, WrongType, Truncated };
  int checked = 0;
  for (const fs::path& file : files) {
    const std::string bytes = testsupport::ReadFileBytes(file);
    for (Damage d : {FieldMissing, WrongType, Truncated}) {
      restore();
      std::string b = bytes;
      if (d == Truncated) {
        b.resize(b.size() > 40 ? b.size() - 1 - (b.size() - 40) / 2 : b.size());
        // A table without rows cannot be cut inside them: claim one row it lacks.
        b[4] = static_cast<char>(b[4] + 1);
      } else {
        const std::size_t fieldsEnd = b.find('\x0D', 32);
        const std::size_t n = (fieldsEnd - 32) / 32;
        if (d == FieldMissing) {
          // Renaming the last field makes the declared one missing.
          std::memcpy(&b[32 + 32 * (n - 1)], "ZZZ_GONE\0\0\0", 11);
        } else {
          // The first field's type letter changes (to D, or to C for a date).
          char& type = b[32 + 11];
          const bool date = type == 'D';
          type = date ? 'C' : 'D';
          b[32 + 16] = 8;
        }
      }
      testsupport::WriteFileBytes(file, b);
      const std::string name = file.filename().string();
      int rc = InChild([&] {
        StartYear(2024);
        bool named = false;
        for (auto& box : H().Boxes()) named = named || box.text.find(name) != std::string::npos;
        if (!named) _exit(5);
      });
      EXPECT_EQ(rc, 0) << name << " damaged (" << int(d) << ") is not named (5) or the run failed";
      ++checked;
    }
  }
  EXPECT_EQ(checked, static_cast<int>(files.size()) * 3);
  fs::remove_all(pristine);
}

}  // namespace
