// The grounds of preferential work: the two text files of the year folder and the dialog
// that edits them.
#include <gtest/gtest.h>

#include "book_fixture.h"
#include "platform/text/codepage.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "records/FormOdv.h"
#include "support/file_limit.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Row;
using vcl::DialogAnswer;

class Grounds : public booktest::BookFixture {
 protected:
  void SetUp() override {
    BookFixture::SetUp();
    WriteTable(YearFolder(2022), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
    StartYear(2022);
  }
  fs::path GroundsFile() { return YearFolder(2022) / "sps_odv.amb"; }
  fs::path CodesFile() { return YearFolder(2022) / "sps_odv1.amb"; }
  void WriteText(const fs::path& p, const std::string& utf8) { testsupport::WriteFileBytes(p, tx::ToCp1251(utf8)); }
  std::string ReadText(const fs::path& p) { return tx::FromCp1251(testsupport::ReadFileBytes(p)); }
  dbf::Table& G() { return *FormOdv->OdvData; }
  dbf::Table& C() { return *FormOdv->DataOs; }
  std::vector<std::string> ShownCodes() {
    std::vector<std::string> out;
    for (C().First(); !C().Eof(); C().Next()) out.push_back(C().FieldByName("KOD").AsString());
    return out;
  }
};

TEST_F(Grounds, TypedGroundIsWrittenInTheFileFormat) {
  H().QueueDialog("FormOdv", DialogAnswer::Click("Button3"));
  H().QueueDialog("FormOdv", DialogAnswer{DialogAnswer::Kind::None, "",
                                          {{"DBGridEh1.Cell[0,PODR]", "  Цех N1"},
                                           {"DBGridEh1.Cell[0,PROF]", "Слесарь"},
                                           {"DBGridEh1.Cell[0,SHTAT]", "2.5"},
                                           {"DBGridEh1.Cell[0,FACT]", "3"},
                                           {"DBGridEh1.Cell[0,NAME]", "Ремонт; наладка"},
                                           {"DBGridEh1.Cell[0,DOC]", "Табель"}}});
  H().QueueDialog("FormOdv", DialogAnswer::Click("Button5"));
  H().QueueDialog("FormOdv", DialogAnswer::Ok({{"DBGridEh2.Cell[0,KOD]", "27-1"},
                                               {"DBGridEh2.Cell[0,POZ_SPS]", "1010100а-1753а"},
                                               {"DBGridEh2.Cell[0,KODOUT]", "3.1"}}));
  MainWindow->N136Click();
  // Two decimals left-aligned in twelve places; leading blanks gone; the separator, which the
  // format cannot escape, is not written inside a text.
  EXPECT_EQ(ReadText(GroundsFile()), "1;Цех N1;Слесарь;2.50        ;3;Ремонт, наладка;Табель\r\n");
  EXPECT_EQ(ReadText(CodesFile()), "1;27-1;1010100а-1753а;3.1\r\n");
  // The tables the reports read hold what the files hold.
  G().First();
  EXPECT_EQ(G().FieldByName("PODR").AsString(), "Цех N1");
  EXPECT_EQ(G().FieldByName("NAME").AsString(), "Ремонт, наладка");

  H().QueueDialog("FormOdv", DialogAnswer::Cancel());
  FormOdv->ShowModal();
  G().First();
  EXPECT_DOUBLE_EQ(G().FieldByName("SHTAT").AsFloat(), 2.5);
  EXPECT_EQ(G().FieldByName("FACT").AsInteger(), 3);
  EXPECT_EQ(ShownCodes(), (std::vector<std::string>{"27-1"}));
}

TEST_F(Grounds, FilesAreReadLineByLine) {
  std::string longDoc;  // the line is longer than 400 characters
  for (int i = 0; i < 380; ++i) longDoc += "д";
  WriteText(GroundsFile(), "1;Цех;Токарь;1.00        ;1;Работа;" + longDoc + "\r\n" +
                               "2;Склад;Кладовщик;не число;x;Хранение;Накладные; акты\n" +
                               "\r\n" + "5;Гараж;Водитель;0.5;2;Перевозки;Путевые листы");
  WriteText(CodesFile(), "1;27-1;2130100;\r\n2;27-2;;\r\n5;27-3;;2\r\n");
  FormOdv->LoadGrounds();
  ASSERT_EQ(G().RecordCount(), 3);
  struct Expect {
    int poz;
    double shtat;
    int fact;
    std::string doc;
  };
  // The field keeps its first 100 characters (two bytes each here).
  const Expect expect[] = {{1, 1.0, 1, longDoc.substr(0, 200)}, {2, 0, 0, "Накладные; акты"}, {5, 0.5, 2, "Путевые листы"}};
  G().First();
  for (const Expect& e : expect) {
    EXPECT_EQ(G().FieldByName("POZ").AsInteger(), e.poz);
    EXPECT_DOUBLE_EQ(G().FieldByName("SHTAT").AsFloat(), e.shtat);
    EXPECT_EQ(G().FieldByName("FACT").AsInteger(), e.fact);
    EXPECT_EQ(G().FieldByName("DOC").AsString(), e.doc);
    G().Next();
  }
  // Each move shows the codes of the ground; the count is of all codes.
  G().First();
  EXPECT_EQ(ShownCodes(), (std::vector<std::string>{"27-1"}));
  G().Last();
  EXPECT_EQ(ShownCodes(), (std::vector<std::string>{"27-3"}));
  EXPECT_EQ(C().RecordCount(), 3);

  EXPECT_EQ(records::SplitGroundLine("1;a;b", 4), (std::vector<std::string>{"1", "a", "b", ""}));
}

TEST_F(Grounds, DeletingAGroundTakesItsCodesOnly) {
  WriteText(GroundsFile(), "1;A;a;1.00        ;1;;\r\n2;B;b;1.00        ;1;;\r\n");
  WriteText(CodesFile(), "1;27-1;;\r\n2;27-2;;\r\n2;27-3;;\r\n1;27-4;;\r\n");
  H().QueueDialog("FormOdv", DialogAnswer::Click("Button4", {{"DBGridEh1.Row", "0"}}));
  H().QueueDialog("FormOdv", DialogAnswer::Ok());
  MainWindow->N136Click();
  EXPECT_EQ(ReadText(GroundsFile()), "2;B;b;1.00        ;1;;\r\n");
  EXPECT_EQ(ReadText(CodesFile()), "2;27-2;;\r\n2;27-3;;\r\n");
}

// The two files go together: when the codes cannot be written (a full disk: files may not
// grow past a limit the list of codes passes), the grounds stay as they were too, and the
// dialog reads both back as they are.
TEST_F(Grounds, GroundsWhoseCodesCannotBeWrittenStayAsTheyWere) {
  const std::string grounds = "1;A;a;1.00        ;1;;\r\n2;B;b;1.00        ;1;;\r\n";
  std::string codes = "1;27-1;;\r\n";
  for (int i = 0; i < 400; ++i) codes += "2;27-" + std::to_string(i % 9 + 1) + ";" + std::to_string(2130100 + i) + ";\r\n";
  WriteText(GroundsFile(), grounds);
  WriteText(CodesFile(), codes);
  ASSERT_GT(fs::file_size(CodesFile()), 4096u);
  const testsupport::LimitedRun run = testsupport::InChildWithFileLimit(4096, [&] {
    H().QueueDialog("FormOdv", DialogAnswer::Click("Button4", {{"DBGridEh1.Row", "0"}}));
    H().QueueDialog("FormOdv", DialogAnswer::Ok());
    H().QueueDialog("FormOdv", DialogAnswer::Cancel());
    MainWindow->Find<vcl::MenuItem>("N136")->UserClick();
    int errors = 0;
    for (const auto& b : H().Boxes()) errors += b.IsError();
    return std::to_string(errors) + "|" + std::to_string(G().RecordCount());
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.output, "1|2");
  EXPECT_EQ(ReadText(GroundsFile()), grounds);
  EXPECT_EQ(ReadText(CodesFile()), codes);
}

TEST_F(Grounds, NoGroundsWriteTwoEmptyFiles) {
  WriteText(GroundsFile(), "1;A;a;1.00        ;1;;\r\n");
  WriteText(CodesFile(), "1;27-1;;\r\n");
  H().QueueDialog("FormOdv", DialogAnswer::Click("Button4"));
  H().QueueDialog("FormOdv", DialogAnswer::Ok());
  MainWindow->N136Click();
  EXPECT_EQ(fs::file_size(GroundsFile()), 0u);
  EXPECT_EQ(fs::file_size(CodesFile()), 0u);
  H().QueueDialog("FormOdv", DialogAnswer::Click("Button5"));  // no ground: no code either
  H().QueueDialog("FormOdv", DialogAnswer::Cancel());
  MainWindow->N136Click();
  EXPECT_EQ(FormOdv->DBGridEh1->RowCount(), 0);
  EXPECT_EQ(C().RecordCount(), 0);
}

TEST_F(Grounds, CancelKeepsTheFilesAndTheirContentComesBack) {
  const std::string grounds = "1;Цех;Токарь;1.00        ;1;Работа;Табель\r\n";
  WriteText(GroundsFile(), grounds);
  H().QueueDialog("FormOdv", DialogAnswer::Click("Button3", {{"DBGridEh1.Cell[0,PODR]", "Другой"}}));
  H().QueueDialog("FormOdv", DialogAnswer::Cancel());
  MainWindow->N136Click();
  EXPECT_EQ(ReadText(GroundsFile()), grounds);
  EXPECT_FALSE(fs::exists(CodesFile()));
  // What was not confirmed is not left for the reports either.
  ASSERT_EQ(G().RecordCount(), 1);
  G().First();
  EXPECT_EQ(G().FieldByName("PODR").AsString(), "Цех");
}

// A new ground is numbered above every number in use, so it never takes over other codes.
TEST_F(Grounds, NewGroundNumberIsAboveAllOthers) {
  WriteText(GroundsFile(), "3;A;a;1.00        ;1;;\r\n1;B;b;1.00        ;1;;\r\n");
  WriteText(CodesFile(), "3;27-1;;\r\n");
  FormOdv->LoadGrounds();
  FormOdv->AddGround();
  EXPECT_EQ(G().FieldByName("POZ").AsInteger(), 4);
  EXPECT_TRUE(ShownCodes().empty());
  G().Last();
  FormOdv->DeleteGround();
  FormOdv->AddGround();
  EXPECT_EQ(G().FieldByName("POZ").AsInteger(), 4);
}

TEST(GroundText, StorableText) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"  Цех  ", "Цех"},
      {"\t\r\nЦех\x01", "Цех"},
      {"a;b", "a,b"},
      {"строка\r\nвторая", "строка  вторая"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(records::GroundText(c.in), c.out) << c.in;
}

}  // namespace
