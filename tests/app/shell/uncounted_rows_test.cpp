// Rows past the count of a table's header are no part of the table, but they may be a user's:
// another DBF tool stopped in the middle of an append leaves whole rows its header does not
// count yet. Opening the year keeps such a file whole in BAK, cuts the table after its counted
// rows and says so; the engine's own appends stopped half way leave nothing to keep, so a
// year after a killed append opens without a word.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "core/tables.h"
#include "platform/dbf/sharing.h"
#include "platform/dbf/store.h"
#include "platform/os/files.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::ReadFileBytes;
using testsupport::Row;

std::uint32_t CountOf(const std::string& bytes) {
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  return u[4] | (u[5] << 8) | (u[6] << 16) | (static_cast<std::uint32_t>(u[7]) << 24);
}

void SetCount(std::string& bytes, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

std::size_t CountedEnd(const std::string& bytes) {
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t header = u[8] | (u[9] << 8), rec = u[10] | (u[11] << 8);
  return header + CountOf(bytes) * rec;
}

Row Period(double ident, int poz) {
  return {{"IDENT", ident}, {"POZ", static_cast<double>(poz)}, {"DATA_N", *tx::Date::FromYmd(2024, 1, 1)},
          {"DATA_E", *tx::Date::FromYmd(2024, 12, 31)}};
}

class UncountedRows : public ProgramFixture {
 protected:
  void WriteYear() {
    WriteTable(YearFolder(2024), "sps_ls.dbf",
               {Account("Ёлкин-О'Нил", "      1", 0.01), Account("Smith", "      2", 0.02)});
    WriteTable(YearFolder(2024), "SPS_STG.DBF", {Period(0.01, 1), Period(0.02, 1)});
  }
};

TEST_F(UncountedRows, RowsAnotherToolLeftPastTheCountAreKeptInBakAndTold) {
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null").exitCode != 0)
    GTEST_SKIP() << "python3-dbf is not installed";
  WriteYear();
  const fs::path stg = YearFolder(2024) / "SPS_STG.DBF";
  // python3-dbf appends a period; stopped before it counted the row, it leaves the row past
  // the header's count.
  testsupport::WriteFileBytes(YearFolder(2024) / "add.py",
                              "import dbf, sys\n"
                              "t = dbf.Table(sys.argv[1])\n"
                              "t.open(dbf.READ_WRITE)\n"
                              "t.append({'ident': 0.02, 'poz': 2, 'data_n': dbf.Date(2024, 3, 1), 'os_usl': 'РКС'})\n"
                              "t.close()\n");
  auto r = testsupport::RunCommand("/usr/bin/python3 " + (YearFolder(2024) / "add.py").string() + " " + stg.string() + " 2>&1");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  fs::remove(YearFolder(2024) / "add.py");
  std::string stgBytes = ReadFileBytes(stg);
  ASSERT_EQ(CountOf(stgBytes), 3u);
  SetCount(stgBytes, 2);
  testsupport::WriteFileBytes(stg, stgBytes);
  // A tail after the end mark of the account list.
  const fs::path ls = YearFolder(2024) / "sps_ls.dbf";
  std::string lsBytes = ReadFileBytes(ls) + "черновик строки";
  testsupport::WriteFileBytes(ls, lsBytes);

  StartYear(2024);
  ASSERT_EQ(H().Boxes().size(), 1u) << H().Boxes().back().text;
  const auto& box = H().Boxes()[0];
  EXPECT_EQ(box.caption, "Предупреждение");
  const fs::path stgCopy = YearFolder(2024) / "BAK" / "SPS_STG-20250301.dbf";
  const fs::path lsCopy = YearFolder(2024) / "BAK" / "sps_ls-20250301.dbf";
  EXPECT_NE(box.text.find("2024/SPS_STG.DBF: строк 1 (байт "), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(stgCopy.string()), std::string::npos) << box.text;
  const std::size_t lsTail = lsBytes.size() - CountedEnd(lsBytes) - 1;  // without the end mark
  EXPECT_NE(box.text.find("2024/sps_ls.dbf: байт " + std::to_string(lsTail)), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(lsCopy.string()), std::string::npos) << box.text;

  // The whole files are kept, the tables end after their counted rows.
  EXPECT_EQ(ReadFileBytes(stgCopy), stgBytes);
  EXPECT_EQ(ReadFileBytes(lsCopy), lsBytes);
  const std::string stgNow = ReadFileBytes(stg);
  EXPECT_EQ(stgNow.size(), CountedEnd(stgBytes) + 1);
  EXPECT_EQ(stgNow.substr(0, 4), stgBytes.substr(0, 4));
  EXPECT_EQ(stgNow.substr(32, CountedEnd(stgBytes) - 32), stgBytes.substr(32, CountedEnd(stgBytes) - 32));
  EXPECT_EQ(ReadFileBytes(ls).size(), CountedEnd(lsBytes) + 1);
  EXPECT_EQ(Spisok_ls->AdsSpsLs->RecordCount(), 2);

  // The row python3-dbf wrote is in the copy, readable as a table.
  dbf::Table copy("copy");
  copy.SetDatabaseName(stgCopy.parent_path());
  copy.SetTableName(stgCopy.filename().string());
  copy.Open();
  EXPECT_EQ(copy.RecordCount(), 2);  // its header still counts two

  // The next opening finds nothing more to set aside.
  vcl::App().DestroyForms();
  fs::current_path(Dir());
  H().ClearBoxes();
  StartYear(2024);
  EXPECT_TRUE(H().Boxes().empty());
}

// A header the opening refuses as damaged makes its bytes past a wrong count no rows: the
// table gets one answer, the refusal, and is left byte for byte as it was, with no copy in
// BAK and nothing cut.
TEST_F(UncountedRows, ADamagedHeaderIsRefusedOnceAndLeftWhole) {
  struct Case {
    const char* what;
    const char* table;
    std::function<void(std::string&)> damage;
    const char* told;
  };
  const Case cases[] = {
      {"record length one byte short", "SPS_STG.DBF",
       [](std::string& b) {
         const int rec = static_cast<unsigned char>(b[10]) | (static_cast<unsigned char>(b[11]) << 8);
         b[10] = static_cast<char>((rec - 1) & 0xFF), b[11] = static_cast<char>((rec - 1) >> 8);
       },
       "повреждена"},
      {"header length 33", "SPS_STG.DBF", [](std::string& b) { b[8] = 33, b[9] = 0; }, "не является таблицей DBF"},
      {"account list, record length one byte short", "sps_ls.dbf",
       [](std::string& b) {
         const int rec = static_cast<unsigned char>(b[10]) | (static_cast<unsigned char>(b[11]) << 8);
         b[10] = static_cast<char>((rec - 1) & 0xFF), b[11] = static_cast<char>((rec - 1) >> 8);
       },
       "повреждена"},
      {"account list, header length 33", "sps_ls.dbf", [](std::string& b) { b[8] = 33, b[9] = 0; },
       "не является таблицей DBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(YearFolder(2024));
    WriteYear();
    const fs::path file = YearFolder(2024) / c.table;
    std::string bytes = ReadFileBytes(file);
    c.damage(bytes);
    testsupport::WriteFileBytes(file, bytes);
    ASSERT_TRUE(!dbf::FindUncountedTail(file));

    StartYear(2024);
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_NE(H().Boxes()[0].text.find(c.told), std::string::npos) << H().Boxes()[0].text;
    EXPECT_NE(H().Boxes()[0].text.find(c.table), std::string::npos) << H().Boxes()[0].text;
    EXPECT_EQ(ReadFileBytes(file), bytes);
    EXPECT_FALSE(fs::exists(YearFolder(2024) / "BAK"));
    H().ClearBoxes();
    vcl::App().DestroyForms();
    fs::current_path(Dir());
  }
}

// Rows another tool left past the count of the account list while another program has the
// year open: the whole file is kept in BAK before anything else, the table is left as it is
// (the other program may be reading it) and the user is told; an account added then is
// written over rows that are kept. With the other program gone the next opening finds
// nothing more to keep.
TEST_F(UncountedRows, RowsPastTheCountOfATableAnotherProgramHasAreKeptBeforeAnAdd) {
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null").exitCode != 0)
    GTEST_SKIP() << "python3-dbf is not installed";
  WriteYear();
  const fs::path ls = YearFolder(2024) / "sps_ls.dbf";
  testsupport::WriteFileBytes(YearFolder(2024) / "add.py",
                              "import dbf, sys\n"
                              "t = dbf.Table(sys.argv[1])\n"
                              "t.open(dbf.READ_WRITE)\n"
                              "t.append({'fam': 'ДВЕСТИ', 'tn': '     200', 'ident': 0.03})\n"
                              "t.append({'fam': 'ДВЕСТИ ОДИН', 'tn': '     201', 'ident': 0.04})\n"
                              "t.close()\n");
  auto r = testsupport::RunCommand("/usr/bin/python3 " + (YearFolder(2024) / "add.py").string() + " " + ls.string() + " 2>&1");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  fs::remove(YearFolder(2024) / "add.py");
  std::string bytes = ReadFileBytes(ls);
  ASSERT_EQ(CountOf(bytes), 4u);
  SetCount(bytes, 2);
  testsupport::WriteFileBytes(ls, bytes);

  {
    // Another program has the year open.
    dbf::Table other("OtherProgram");
    core::PointAt(other, YearFolder(2024), "sps_ls.dbf");
    other.Open();

    StartYear(2024);
    ASSERT_EQ(H().Boxes().size(), 1u);
    const std::string text = H().Boxes()[0].text;
    const fs::path copy = YearFolder(2024) / "BAK" / "sps_ls-20250301.dbf";
    EXPECT_NE(text.find("2024/sps_ls.dbf: строк 2"), std::string::npos) << text;
    EXPECT_NE(text.find(copy.string()), std::string::npos) << text;
    EXPECT_NE(text.find("открыта в другой программе"), std::string::npos) << text;
    EXPECT_TRUE(ReadFileBytes(copy) == bytes);
    // The rows past the count are left to the other program as they are.
    EXPECT_TRUE(ReadFileBytes(ls).substr(CountedEnd(bytes)) == bytes.substr(CountedEnd(bytes)));
    H().ClearBoxes();

    // An account added now is written where the rows of ТН 200 and 201 lay: they are kept.
    H().QueueDialog("KadrPn", vcl::DialogAnswer::Ok({}));
    MainWindow->N17Click();
    EXPECT_EQ(Spisok_ls->AdsSpsLs->RecordCount(), 3);
    const std::string kept = ReadFileBytes(copy);
    EXPECT_NE(kept.find("     200"), std::string::npos);
    EXPECT_NE(kept.find("     201"), std::string::npos);
    for (const auto& b : H().Boxes()) ADD_FAILURE() << b.text;
    vcl::App().DestroyForms();
    fs::current_path(Dir());
  }
}

// Nothing to keep (another program kept writing to the table until the wait was over): no
// BAK folder is left behind.
TEST_F(UncountedRows, NothingKeptLeavesNoFolder) {
  WriteYear();
  const fs::path stg = YearFolder(2024) / "SPS_STG.DBF";
  std::string bytes = ReadFileBytes(stg);
  SetCount(bytes, 1);
  testsupport::WriteFileBytes(stg, bytes);
  ASSERT_TRUE(dbf::FindUncountedTail(stg));
  // Another program writing the table holds its write lock.
  const int writer = ::open(stg.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(dbf::detail::TryLock(writer, dbf::detail::kWriteLock, true), 0);
  dbf::PatientWait brief(50, {});
  EXPECT_TRUE(core::SetAsideUncountedRows(YearFolder(2024)).empty());
  EXPECT_FALSE(fs::exists(YearFolder(2024) / "BAK"));
  EXPECT_EQ(ReadFileBytes(stg), bytes);
  ::close(writer);
}

// The engine's own append killed at each of its writes leaves a row marked deleted or hidden
// behind the old end mark: nothing a user wrote, so the year opens without a word and the
// table is left as it is.
TEST_F(UncountedRows, TheEnginesOwnStoppedAppendIsNoUsersRow) {
  WriteYear();
  for (long die = 1; die <= 4; ++die) {
    SCOPED_TRACE("killed before write " + std::to_string(die));
    WriteYear();
    const fs::path stg = YearFolder(2024) / "SPS_STG.DBF";
    pid_t pid = fork();
    if (pid == 0) {
      dbf::testing::AfterFork();
      dbf::Table t("AdsStag");
      core::PointAt(t, YearFolder(2024), "SPS_STG.DBF");
      t.Open();
      dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + die);
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(0.02);
      t.FieldByName("POZ").SetAsInteger(2);
      t.Post();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string before = ReadFileBytes(stg);

    StartYear(2024);
    EXPECT_TRUE(H().Boxes().empty()) << H().Boxes().front().text;
    EXPECT_FALSE(fs::exists(YearFolder(2024) / "BAK"));
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    EXPECT_EQ(ReadFileBytes(stg).substr(32), before.substr(32));
  }
}

}  // namespace
