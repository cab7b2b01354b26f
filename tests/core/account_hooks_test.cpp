// The account table's per-row hooks taken off for a walk that reads the accounts' own
// fields: silent during the walk, back afterwards and run once for the row the table
// stands on, whether the walk ends or fails.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/account_list.h"

namespace {

class AccountHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    t.SetInMemory({{"FAM", dbf::FieldType::Character, 20, 0}, {"PRIZ", dbf::FieldType::Logical, 1, 0}});
    t.Open();
    for (const char* fam : {"Ёлкин", "О'Брайен", "Петров-Водкин"}) {
      t.Append();
      t.FieldByName("FAM").SetAsString(fam);
      t.FieldByName("PRIZ").SetAsBoolean(true);
      t.Post();
    }
    t.First();
    t.AfterScroll = [this](dbf::Table& s) { scrolled.push_back(s.FieldByName("FAM").AsString()); };
    t.OnCalcFields = [this](dbf::Table&) { ++calculated; };
  }
  dbf::Table t{"AdsSpsLs"};
  std::vector<std::string> scrolled;
  int calculated = 0;
};

TEST_F(AccountHooks, SilentDuringTheWalkAndRunOnceForTheRowItEndsOn) {
  {
    core::AccountHooksHeld quiet(t);
    for (t.First(); !t.Eof(); t.Next()) {
    }
    t.Last();
    EXPECT_TRUE(scrolled.empty());
    EXPECT_EQ(calculated, 0);
  }
  EXPECT_EQ(scrolled, std::vector<std::string>{"Петров-Водкин"});
  EXPECT_EQ(calculated, 1);
  // The hooks are back for what follows.
  t.First();
  EXPECT_EQ(scrolled.back(), "Ёлкин");
}

TEST_F(AccountHooks, BackAfterAFailedWalk) {
  EXPECT_THROW(
      {
        core::AccountHooksHeld quiet(t);
        t.Next();
        throw std::runtime_error("walk failed");
      },
      std::runtime_error);
  EXPECT_EQ(scrolled, std::vector<std::string>{"О'Брайен"});
  ASSERT_TRUE(t.AfterScroll);
  ASSERT_TRUE(t.OnCalcFields);
}

TEST_F(AccountHooks, AnEmptyTableRunsNoHookAtTheEnd) {
  dbf::Table empty("AdsSpsLs");
  empty.SetInMemory({{"FAM", dbf::FieldType::Character, 20, 0}});
  empty.Open();
  int runs = 0;
  empty.AfterScroll = [&runs](dbf::Table&) { ++runs; };
  { core::AccountHooksHeld quiet(empty); }
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(empty.AfterScroll);
}

}  // namespace
