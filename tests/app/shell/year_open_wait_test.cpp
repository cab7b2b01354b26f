// A year opened while another program writes its account table for a long while (an import of
// thousands of accounts): the opening waits under the wait panel and opens the year with every
// account; when the write does not end within the bound, it opens nothing, says why, and the
// start window stays. Never a main window without accounts.
#include <gtest/gtest.h>

#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "platform/dbf/sharing.h"
#include "platform/vcl/application.h"
#include "support/other_process.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;

// Another program holding the write lock of the year's account table, for `holdMs` or until
// released.
class Writer : public testsupport::OtherProcess {
 public:
  Writer(const fs::path& yearDir, int holdMs)
      : OtherProcess(
            [yearDir](const std::function<void()>& holdOn) {
              dbf::testing::AfterFork();
              dbf::Table t("Other");
              t.SetDatabaseName(yearDir);
              t.SetTableName("sps_ls.dbf");
              t.Open();
              dbf::WriteLock lock(t);
              holdOn();
            },
            holdMs) {}
};

class YearOpenWait : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    WriteTable(YearFolder(2024), "sps_ls.dbf",
               {Account("Ёлкина-О'Нил", "      1", 0.01), Account("Smith & Co", "      2", 0.02),
                Account("Ли", "      3", 0.03, {{"DATE_UVOL", *tx::Date::FromYmd(2024, 12, 31)}})});
  }
  void TearDown() override {
    SetYearOpenWait(10 * 60 * 1000);
    ProgramFixture::TearDown();
  }
};

TEST_F(YearOpenWait, TheOpeningWaitsForAnotherProgramsWriteUnderTheWaitPanel) {
  Start();
  Writer other(YearFolder(2024), 1200);
  OpenYear(2024);
  EXPECT_TRUE(H().Boxes().empty());
  ASSERT_NE(Spisok_ls, nullptr);
  EXPECT_EQ(Spisok_ls->AdsSpsLs->RecordCount(), 3);
  EXPECT_FALSE(Period->Visible());
  ASSERT_FALSE(H().SplashTexts().empty());
  EXPECT_EQ(H().SplashTexts()[0], "Подождите!Другая программа записывает таблицу sps_ls.dbf!");
  EXPECT_TRUE(vcl::ActiveSplashes().empty());
}

TEST_F(YearOpenWait, AWriteLongerThanTheBoundOpensNothingAndSaysWhy) {
  SetYearOpenWait(400);
  Start();
  {
    Writer other(YearFolder(2024), 60000);
    OpenYear(2024);
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
    EXPECT_NE(H().Boxes()[0].text.find("записывает другая программа"), std::string::npos) << H().Boxes()[0].text;
    EXPECT_EQ(Spisok_ls, nullptr) << "no main window without accounts";
    EXPECT_TRUE(Period->Visible());
    EXPECT_EQ(fs::current_path(), fs::canonical(Dir()));
  }
  // Once the other program is done, the year opens.
  OpenYear(2024);
  ASSERT_NE(Spisok_ls, nullptr);
  EXPECT_EQ(Spisok_ls->AdsSpsLs->RecordCount(), 3);
  EXPECT_EQ(H().Boxes().size(), 1u);
}

}  // namespace
