// The side files of the rate groups 30 %, 15 % and 15 % dividends.
#include "platform/dbf/sharing.h"
#include "platform/os/binary.h"
#include "platform/vcl/application.h"
#include "support/tempdir.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
namespace fs = std::filesystem;

TEST(SideFileName, FromTheTrimmedPersonnelNumberOnly) {
  struct Case {
    const char* tn;
    int group;
    const char* name;
  } cases[] = {
      {"    123", 3, "123.rez"}, {"    123", 4, "123.15"}, {"123", 5, "123.15d"}, {"123", 2, ""},
      {"", 3, ""},             {"  ..", 3, ""},          {"../12", 3, ""},     {"1\\2", 4, ""},
      {"A:1", 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(tax::SideFileName(c.tn, c.group), c.name) << '"' << c.tn << '"';
}

TEST(SideValues, FortyBytesOfFiveDoublesAndZerosBeyondAShortFile) {
  tax::RateSideValues v{1.5, 2.25, 3, 4, 5.75};
  const std::string bytes = tax::EncodeSideValues(v);
  ASSERT_EQ(bytes.size(), 40u);
  EXPECT_EQ(os::LoadDouble(bytes.data() + 8), 2.25);
  EXPECT_EQ(os::LoadDouble(bytes.data() + 32), 5.75);
  tax::RateSideValues back = tax::DecodeSideValues(bytes);
  EXPECT_EQ(back.Debt, 5.75);
  tax::RateSideValues cut = tax::DecodeSideValues(bytes.substr(0, 20));
  EXPECT_EQ(cut.Withheld, 1.5);
  EXPECT_EQ(cut.Transferred, 2.25);
  EXPECT_EQ(cut.OverWithheld, 0);
  EXPECT_EQ(cut.Debt, 0);
}

// A run reads what the folder holds, in any case of the name, and sees what it writes and
// deletes itself; after the run the disk is asked again.
TEST(SideFileRun, ReadsWhatTheFolderHoldsAndWhatTheRunChanges) {
  testsupport::TempDir dir;
  const fs::path folder = dir.path();
  os::WriteFile(folder / "1.rez", tax::EncodeSideValues({1, 0, 0, 0, 0}));
  os::WriteFile(folder / "2.15D", tax::EncodeSideValues({0, 0, 0, 0, 2}));
  fs::create_directory(folder / "3.15");  // not a file: zeros
  {
    tax::SideFileRun run;
    EXPECT_EQ(tax::ReadSideFile(folder, "1", 3).Withheld, 1);
    EXPECT_EQ(tax::ReadSideFile(folder, "  2", 5).Debt, 2);
    EXPECT_TRUE(tax::ReadSideFile(folder, "3", 4).AllZero());
    EXPECT_TRUE(tax::ReadSideFile(folder, "4", 3).AllZero());
    EXPECT_EQ(tax::ReadSideFile(folder, "1", 3).Withheld, 1);  // again, from what was read

    ASSERT_TRUE(tax::WriteSideFile(folder, "4", 3, {4, 0, 0, 0, 0}));
    EXPECT_EQ(tax::ReadSideFile(folder, "4", 3).Withheld, 4);
    ASSERT_TRUE(tax::WriteSideFile(folder, "1", 3, {5, 0, 0, 0, 0}));
    EXPECT_EQ(tax::ReadSideFile(folder, "1", 3).Withheld, 5);
    tax::DeleteSideFiles(folder, "1");
    EXPECT_TRUE(tax::ReadSideFile(folder, "1", 3).AllZero());
  }
  os::WriteFile(folder / "1.REZ", tax::EncodeSideValues({6, 0, 0, 0, 0}));
  EXPECT_EQ(tax::ReadSideFile(folder, "1", 3).Withheld, 6);
}

class SideFiles : public TaxFixture {
 protected:
  void Open(const std::string& tn = "    123") {
    WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("ИВАНОВ", tn, 0.01)});
    StartYear(2024);
    GoTo(0.01);
  }
  fs::path File(const char* name) { return YearFolder(2024) / name; }
  // The window shown and closed with these side values typed in ("Side<group>_<row>").
  void ShowAndClose(std::vector<std::pair<std::string, std::string>> sets) {
    H().QueueDialog("FormNal", vcl::DialogAnswer::Ok(std::move(sets)));
    FormNal->ShowModal();
  }
};

TEST_F(SideFiles, NothingEnteredLeavesNoFile) {
  Open();
  ShowAndClose({});
  EXPECT_EQ(LastBox(), "Данные сохранены!");
  EXPECT_EQ(LastCaption(), "Подтверждение");
  EXPECT_FALSE(fs::exists(File("123.rez")));
  EXPECT_FALSE(fs::exists(File("123.15")));
  EXPECT_FALSE(fs::exists(File("123.15d")));
}

// "Данные сохранены!" is said once everything is written: when the account's row cannot be
// written (a full disk), the window's command fails with one box, and no box says it saved.
TEST_F(SideFiles, SavedIsNotSaidOfARowThatCannotBeWritten) {
  Open();
  H().ClearBoxes();
  dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + 1);
  vcl::Guarded([&] { ShowAndClose({{"DBAVANS_PL1.Value", "1200"}, {"Side3_1.Value", "300"}}); });
  dbf::testing::FailAtWrite(0);
  std::vector<std::string> boxes;
  for (const auto& b : H().Boxes()) boxes.push_back(b.caption);
  EXPECT_EQ(boxes, std::vector<std::string>{"Ошибка"});
  EXPECT_FALSE(fs::exists(File("123.rez")));
}

TEST_F(SideFiles, ValuesOfTheWindowGoToTheirGroupsFiles) {
  Open();
  // Rows: 1 withheld, 2 transferred, 5 debt (group 3 from 2021), 6 not withheld, 7 over-withheld.
  ShowAndClose({{"Side3_1.Value", "300"}, {"Side3_2.Value", "290"}, {"Side3_5.Value", "1000"},
                {"Side3_6.Value", "10"}, {"Side3_7.Value", "0"}, {"Side5_1.Value", "150"}});
  ASSERT_TRUE(fs::exists(File("123.rez")));
  const std::string rez = os::ReadFile(File("123.rez"));
  ASSERT_EQ(rez.size(), 40u);
  tax::RateSideValues v = tax::DecodeSideValues(rez);
  EXPECT_EQ(v.Withheld, 300);
  EXPECT_EQ(v.Transferred, 290);
  EXPECT_EQ(v.OverWithheld, 0);
  EXPECT_EQ(v.NotWithheld, 10);
  EXPECT_EQ(v.Debt, 1000);
  EXPECT_FALSE(fs::exists(File("123.15")));
  EXPECT_EQ(tax::DecodeSideValues(os::ReadFile(File("123.15d"))).Withheld, 150);

  // Shown again: the values come back into the edits (the paid tax of groups 5 and 3
  // without income asks twice).
  H().QueueReply(vcl::IDCANCEL);
  H().QueueReply(vcl::IDCANCEL);
  H().QueueDialog("FormNal", vcl::DialogAnswer::Ok());
  FormNal->ShowModal();
  EXPECT_EQ(FormNal->SideEdit[0][0]->Value(), 300);
  EXPECT_EQ(FormNal->SideEdit[2][0]->Value(), 150);
}

TEST_F(SideFiles, ADebtAloneKeepsItsFile) {
  // Only the fifth value of the 30 % group: kept, so it is there when the window opens again.
  Open();
  ShowAndClose({{"Side3_5.Value", "2500"}});
  ASSERT_TRUE(fs::exists(File("123.rez")));
  LoadRate30SideFile(FormNal);
  EXPECT_EQ(FormNal->Rate30Values.Debt, 2500);
  EXPECT_EQ(FormNal->Rate30Values.Withheld, 0);
}

TEST_F(SideFiles, ClearingAllValuesRemovesTheFileAndDeleteRemovesAll) {
  Open();
  os::WriteFile(File("123.rez"), tax::EncodeSideValues({1, 0, 0, 0, 0}));
  os::WriteFile(File("123.15"), tax::EncodeSideValues({2, 0, 0, 0, 0}));
  H().QueueReply(vcl::IDCANCEL);
  H().QueueReply(vcl::IDCANCEL);
  ShowAndClose({{"Side3_1.Value", "0"}});
  EXPECT_FALSE(fs::exists(File("123.rez")));
  EXPECT_TRUE(fs::exists(File("123.15")));
  os::WriteFile(File("123.15d"), tax::EncodeSideValues({3, 0, 0, 0, 0}));
  DeleteRateSideFiles(FormNal);
  EXPECT_FALSE(fs::exists(File("123.15")));
  EXPECT_FALSE(fs::exists(File("123.15d")));
  DeleteRateSideFiles(FormNal);  // nothing left: no error
}

TEST_F(SideFiles, LoadedFromAFileWhoseNameDiffersInCase) {
  Open();
  os::WriteFile(File("123.REZ"), tax::EncodeSideValues({7, 0, 0, 0, 0}));
  LoadRate30SideFile(FormNal);
  EXPECT_EQ(FormNal->Rate30Values.Withheld, 7);
  FormNal->Rate30Values.Withheld = 8;
  SaveRate30SideFile(FormNal);
  EXPECT_EQ(tax::DecodeSideValues(os::ReadFile(File("123.REZ"))).Withheld, 8);
  EXPECT_FALSE(fs::exists(File("123.rez")));
}

TEST_F(SideFiles, APersonnelNumberThatCannotNameAFileWritesNothing) {
  Open("../../x");
  ShowAndClose({{"Side3_1.Value", "300"}});
  EXPECT_EQ(LastCaption(), "Ошибка");
  EXPECT_NE(LastBox().find("не годится для имени файла"), std::string::npos);
  EXPECT_FALSE(fs::exists(Dir() / "x.rez"));
  EXPECT_FALSE(fs::exists(YearFolder(2024) / "../../x.rez"));
  LoadRate30SideFile(FormNal);
  EXPECT_EQ(FormNal->Rate30Values.Withheld, 0);
}

}  // namespace
