// The packet register: its file in each year folder, the pack numbers it suggests and
// checks, and its window.
#include "app/Banners.h"
#include "packets/FormSpsPchk.h"
#include "packets/PacketRegister.h"
#include "packets/TotalsPass.h"
#include "packets_fixture.h"
#include "support/header_faults.h"
#include "support/tempdir.h"

namespace {

using namespace packetstest;
using namespace packets;

TEST(RegisterFileName, ChosenByTheYearFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"/prog/2013", "sps_pch.dbf"}, {"/prog/2014", "pch2014.dbf"}, {"/prog/2099/", "pch2014.dbf"},
      {"/prog/2100", "sps_pch.dbf"}, {"/prog/2015_old", "pch2014.dbf"}, {"/prog/archive", "sps_pch.dbf"},
      {"/prog/201", "sps_pch.dbf"}};
  for (auto [folder, name] : cases) EXPECT_EQ(RegisterFileName(folder), name) << folder;
}

class Register : public PacketsFixture {
 protected:
  void OpenYear(int year) { Open(year, {Person("АНДРЕЕВ", 1)}); }
  dbf::Table& Reg() { return *FormSpsPchk->TableSpsPchk; }
  // Pack 5 of 2012 for the second quarter, of the given kind of form.
  static PackRegisterEntry PackFive(const char* formKind) {
    PackRegisterEntry e;
    e.packNumber = 5;
    e.year = 2012;
    e.periodCode = 5;
    e.formKind = formKind;
    e.fileName = "PFR-700-Y-2012-ORG-087-001-012345-DCK-00005-DPT-000000-DCK-00000.XML";
    e.category = "НР";
    e.created = D(2012, 4, 10);
    return e;
  }
  // Rows of (period code, pack number) in this record order.
  void AddRows(const std::vector<std::pair<int, int>>& rows) {
    for (auto [code, pack] : rows) {
      Reg().Append();
      Reg().FieldByName("KVART").SetAsInteger(code);
      Reg().FieldByName("PCHK").SetAsInteger(pack);
      Reg().Post();
    }
  }
};

TEST_F(Register, EachYearFolderGetsItsOwnFile) {
  OpenYear(2013);
  EXPECT_TRUE(fs::exists(YearFolder(2013) / "sps_pch.dbf"));
  EXPECT_TRUE(Reg().Active());
  EXPECT_EQ(Reg().TableName(), "sps_pch.dbf");
  // The tag exists but the register is walked in the order the rows came.
  bool tagged = false;
  for (const auto& d : Reg().IndexDefs()) tagged |= d.name == "sps_pch" && d.expression == "STR(KVART)+TYPE";
  EXPECT_TRUE(tagged);
  EXPECT_EQ(Reg().IndexName(), "");
}

// A register that cannot be made as the year opens (here its new copy cannot be written; on
// a full disk the same) is refused by its name, and the year opens once it can be made.
TEST_F(Register, ARegisterThatCannotBeMadeIsRefusedByItsName) {
  const fs::path blocked = YearFolder(2015) / "pch2014.dbf.tmp~";
  fs::create_directories(blocked);
  OpenYear(2015);
  EXPECT_EQ(Spisok_ls, nullptr);
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
  EXPECT_NE(H().Boxes().back().text.find("pch2014.dbf"), std::string::npos) << H().Boxes().back().text;
  EXPECT_FALSE(fs::exists(YearFolder(2015) / "pch2014.dbf"));
  H().ClearBoxes();
  fs::remove(blocked);
  ProgramFixture::OpenYear(2015);
  ASSERT_NE(Spisok_ls, nullptr);
  EXPECT_TRUE(H().Boxes().empty());
  EXPECT_TRUE(Reg().Active());
  EXPECT_TRUE(fs::exists(YearFolder(2015) / "pch2014.dbf"));
}

TEST_F(Register, From2014TheFileOfTheNewerYears) {
  OpenYear(2014);
  EXPECT_TRUE(fs::exists(YearFolder(2014) / "pch2014.dbf"));
  EXPECT_FALSE(fs::exists(YearFolder(2014) / "sps_pch.dbf"));
}

TEST_F(Register, SuggestedPackNumbers) {
  OpenYear(2012);
  for (int q = 0; q <= 4; ++q) EXPECT_EQ(packets::SuggestPackNumber(Reg(), q), 2) << "empty register, quarter " << q;
  AddRows({{6, 7}, {6, 9}, {6, 8}});
  EXPECT_EQ(packets::SuggestPackNumber(Reg(), 3), 10);  // the last of quarter 2 plus two
  EXPECT_EQ(packets::SuggestPackNumber(Reg(), 2), 7);   // the first of the quarter itself
  EXPECT_EQ(packets::SuggestPackNumber(Reg(), 1), 2);
  EXPECT_EQ(Reg().RecNo(), 1);
  // The work panel asks the register through its window.
  EXPECT_EQ(FormSpsPchk->SuggestPackNumber(4), 10);
}

TEST_F(Register, TheFirstQuarterFallsBackToTheYear) {
  OpenYear(2012);
  AddRows({{0, 4}, {0, 6}});
  EXPECT_EQ(packets::SuggestPackNumber(Reg(), 1), 8);
  EXPECT_EQ(packets::SuggestPackNumber(Reg(), 0), 4);
}

TEST_F(Register, ReuseOfANumberOfAnotherPeriodIsAsked) {
  OpenYear(2014);
  AddRows({{6, 12}});
  EXPECT_TRUE(packets::ConfirmPackNumberReuse(Reg(), 12, "РСВ-1", 6));
  EXPECT_TRUE(packets::ConfirmPackNumberReuse(Reg(), 13, "РСВ-1", 7));
  EXPECT_TRUE(H().Boxes().empty());
  H().QueueReply(vcl::IDCANCEL);
  EXPECT_FALSE(FormSpsPchk->ConfirmPackNumberReuse(12, "РСВ-1", 7));
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "С номером пачки 12 уже создавалась форма РСВ-1 за квартал 6!Продолжить?");
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  H().QueueReply(vcl::IDOK);
  EXPECT_TRUE(FormSpsPchk->ConfirmPackNumberReuse(12, "РСВ-1", 7));
}

// Given the kind of the pack to be made, a number held by a pack of the other kind is asked
// about within one period too, naming that pack's form.
TEST_F(Register, ReuseOfANumberOfAnotherKindOfPackIsAsked) {
  OpenYear(2014);
  for (auto [pack, correction] : {std::pair{12, false}, std::pair{14, true}}) {
    Reg().Append();
    Reg().FieldByName("PCHK").SetAsInteger(pack);
    Reg().FieldByName("KVART").SetAsInteger(6);
    Reg().FieldByName("PR_OTM").SetAsBoolean(correction);
    Reg().FieldByName("TP_FORM").SetAsString(correction ? "КОРР" : "ИСХД");
    Reg().Post();
  }
  struct Case {
    int pack, code;
    std::optional<bool> correction;
    const char* question;  // "" none
  } cases[] = {
      {12, 6, false, ""},
      {12, 6, std::nullopt, ""},
      {13, 6, true, ""},
      {14, 6, true, ""},
      {12, 6, true, "С номером пачки 12 уже создавалась форма ИСХД за квартал 6!Продолжить?"},
      {14, 6, false, "С номером пачки 14 уже создавалась форма КОРР за квартал 6!Продолжить?"},
      {14, 7, false, "С номером пачки 14 уже создавалась форма КОРР за квартал 6!Продолжить?"},
      {14, 7, true, "С номером пачки 14 уже создавалась форма РСВ-1 за квартал 6!Продолжить?"},
  };
  for (const Case& c : cases) {
    H().ClearBoxes();
    if (*c.question) H().QueueReply(vcl::IDCANCEL);
    EXPECT_EQ(ConfirmPackNumberReuse(Reg(), c.pack, "РСВ-1", c.code, c.correction), !*c.question) << c.pack;
    std::vector<std::string> asked;
    for (const auto& b : H().Boxes()) asked.push_back(b.text);
    EXPECT_EQ(asked, *c.question ? std::vector<std::string>{c.question} : std::vector<std::string>{}) << c.pack;
  }
}

TEST_F(Register, RowOfAPackIsAddedThenUpdatedKeepingItsMark) {
  OpenYear(2012);
  PackRegisterEntry e = PackFive("ИСХД");
  e.str = 100.5;
  e.count = 3;
  WritePackRegisterRow(Reg(), e);
  FormSpsPchk->TogglePackMark();
  Reg().Post();
  e.periodCode = 6;
  e.str = 200;
  WritePackRegisterRow(Reg(), e);
  auto rows = FileRows(YearFolder(2012), "sps_pch.dbf", {"PCHK", "KVART", "TP_FORM", "TYPE", "STR", "CNT", "DATA_CR", "PRZ"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"5", "6", "ИСХД", "НР", "200.00", "3", "10.04.2012", "True"}));
}

// A correction filed in another year adds its row to that year's register, which the opening
// of this year did not look at: a row another tool left past its count there is kept whole in
// that year's BAK first, and the user is told, rather than written over.
TEST_F(Register, AnotherYearsRowPastItsCountIsKeptBeforeARowGoesOverIt) {
  OpenYear(2011);
  const fs::path reg = YearFolder(2012) / "sps_pch.dbf";
  WriteTable(YearFolder(2012), "sps_pch.dbf",
             {{{"PCHK", 3.0}, {"KVART", 5.0}, {"IMA", std::string("pack3-ЁЛКИН.XML")}},
              {{"PCHK", 4.0}, {"KVART", 5.0}, {"IMA", std::string("pack4.XML")}}});
  std::string bytes = testsupport::ReadFileBytes(reg);
  testsupport::SetHeaderCount(bytes, 1);
  testsupport::WriteFileBytes(reg, bytes);
  const PackRegisterEntry e = PackFive("КОРР");
  H().ClearBoxes();
  ASSERT_TRUE(WritePackRegisterEntry(2012, e));
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
  EXPECT_NE(H().Boxes()[0].text.find("2012/sps_pch.dbf: строк 1 "), std::string::npos) << H().Boxes()[0].text;
  std::vector<fs::path> kept;
  for (const auto& f : fs::directory_iterator(YearFolder(2012) / "BAK")) kept.push_back(f.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(testsupport::ReadFileBytes(kept[0]) == bytes);
  EXPECT_EQ(FileRows(YearFolder(2012), "sps_pch.dbf", {"PCHK"}),
            (std::vector<std::vector<std::string>>{{"3"}, {"5"}}));
}

TEST_F(Register, WindowMarksAndDeletesRows) {
  OpenYear(2012);
  AddRows({{5, 1}, {5, 2}});
  H().QueueDialog("FormSpsPchk", vcl::DialogAnswer::Cancel());
  MainWindow->N622Click();
  auto& w = *FormSpsPchk;
  EXPECT_TRUE(w.DBGridEh1->Visible());
  EXPECT_FALSE(w.DBGridEh2->Visible());
  EXPECT_EQ(w.Button1->Caption(), "Сброс в файл");
  EXPECT_EQ(w.DBGridEh1->FrozenCols(), 7);
  EXPECT_EQ(w.DBGridEh1->ColumnByField("KVART")->TitleLevels(), (std::vector<std::string>{"Период", "Квартал"}));
  EXPECT_TRUE(w.DBGridEh1->ColumnByField("PCHK")->readOnly);
  EXPECT_FALSE(w.DBGridEh1->ColumnByField("U_STR")->readOnly);

  // Insert on the last row marks it and stays there.
  Reg().Last();
  vcl::Word key = vcl::VK_INSERT;
  w.DBGridEh1KeyDown(key, vcl::ssNone);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Reg().FieldByName("PCHK").AsInteger(), 2);
  EXPECT_TRUE(Reg().FieldByName("PRZ").AsBoolean());
  EXPECT_EQ(w.DBGridEh1->CellStyle(1, 0).background, 0x808080u);
  EXPECT_EQ(w.DBGridEh1->CellStyle(0, 0).background, vcl::clDefault);

  // Deleting asks first.
  Reg().First();
  H().QueueReply(vcl::IDCANCEL);
  w.Button3Click();
  EXPECT_EQ(Reg().RecordCount(), 2);
  H().QueueReply(vcl::IDOK);
  w.Button3Click();
  EXPECT_EQ(LastBox(), "Вы действительно хотите удалить запись о пачке?");
  EXPECT_EQ(FileRows(YearFolder(2012), "sps_pch.dbf", {"PCHK", "PRZ"}),
            (std::vector<std::vector<std::string>>{{"2", "True"}}));
}

TEST_F(Register, From2014TheWindowPrintsInsteadOfListing) {
  OpenYear(2015);
  H().QueueDialog("FormSpsPchk", vcl::DialogAnswer::Cancel());
  MainWindow->N622Click();
  auto& w = *FormSpsPchk;
  EXPECT_FALSE(w.DBGridEh1->Visible());
  EXPECT_TRUE(w.DBGridEh2->Visible());
  EXPECT_EQ(w.Button1->Caption(), "Печать пачки");
  EXPECT_FALSE(w.CSpinEdit1->Visible());
  EXPECT_FALSE(w.Label1->Visible());
  EXPECT_FALSE(w.DBGridEh2->ColumnByField("BASE")->readOnly);
}

}  // namespace
