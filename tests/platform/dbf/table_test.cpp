// The table component on real DBF files in temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "platform/dbf/sharing.h"
#include "platform/dbf/table.h"
#include "platform/os/threads.h"
#include "platform/dbf/fixtures.h"
#include "platform/text/format.h"
#include "support/header_faults.h"

using namespace dbftest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

std::uint32_t U32At(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8) |
         (static_cast<unsigned char>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}

void OpenAt(dbf::Table& t, const std::filesystem::path& dir, const std::string& file) {
  t.SetDatabaseName(dir);
  t.SetTableName(file);
  t.Open();
}

std::vector<FieldDef> People() { return {N("IDENT", 10, 2), C("TN", 8), C("FAM", 20), L("PRIZ"), D("DAT_BORN")}; }

std::vector<Row> FivePeople() {
  return {
      {{"IDENT", 0.01}, {"TN", "100"}, {"FAM", "Петров"}, {"PRIZ", true}, {"DAT_BORN", Ymd(1980, 2, 29)}},
      {{"IDENT", 0.02}, {"TN", "20"}, {"FAM", "Андреев"}, {"PRIZ", false}},
      {{"IDENT", 0.03}, {"TN", "3"}, {"FAM", "Яковлев"}, {"PRIZ", true}},
      {{"IDENT", 0.04}, {"TN", "1000"}, {"FAM", "Борисов"}, {"PRIZ", false}},
      {{"IDENT", 0.05}, {"TN", "21"}, {"FAM", "Ёлкин"}, {"PRIZ", true}},
  };
}

TEST(DbfTable, EveryFieldTypeRoundTripsThroughTheFile) {
  TempDir dir;
  std::vector<FieldDef> fields = {C("NAME", 12),
                                  N("SUMMA", 10, 2),
                                  {"RATE", FieldType::Float, 8, 3},
                                  D("DATA_N"),
                                  L("PRIZ"),
                                  I("NM_PCHK"),
                                  {"COUNT_STG", FieldType::ShortInt, 0, 0},
                                  {"KOEF", FieldType::Double, 8, 2},
                                  {"STAMP", FieldType::DateTime, 8, 0}};
  MakeTable(dir.path(), "all.dbf", fields,
            {{{"NAME", "Ёжиков №1 длинное имя"}, {"SUMMA", -1234.5}, {"RATE", 0.125}, {"DATA_N", Ymd(2024, 12, 31)},
              {"PRIZ", true}, {"NM_PCHK", -70000.0}, {"COUNT_STG", 90.0}, {"KOEF", 1.0 / 3}},
             {}});
  std::string bytes = ReadFileBytes(dir / "all.dbf");
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x30) << "I, B and T fields need the FoxPro header";
  EXPECT_EQ(U32At(bytes, 4), 2u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x65) << "cp866 mark";
  const std::size_t headerLen = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  const std::size_t recLen = static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
  EXPECT_EQ(bytes.size(), headerLen + 2 * recLen + 1);
  EXPECT_EQ(bytes.back(), '\x1A');

  dbf::Table t;
  OpenAt(t, dir.path(), "ALL.DBF");
  EXPECT_EQ(t.FieldByName("name").AsString(), "Ёжиков №1 дл") << "cut to 12 characters";
  EXPECT_EQ(t.FieldByName("NAME").AsRawString(), "Ёжиков №1 дл");
  EXPECT_EQ(t.FieldByName("SUMMA").AsString(), "-1234.50");
  EXPECT_DOUBLE_EQ(t.FieldByName("SUMMA").AsFloat(), -1234.5);
  EXPECT_EQ(t.FieldByName("RATE").AsString(), "0.125");
  EXPECT_EQ(t.FieldByName("DATA_N").AsDate(), Ymd(2024, 12, 31));
  EXPECT_EQ(t.FieldByName("DATA_N").AsString(), "31.12.2024");
  EXPECT_TRUE(t.FieldByName("PRIZ").AsBoolean());
  EXPECT_EQ(t.FieldByName("PRIZ").AsString(), "True");
  EXPECT_EQ(t.FieldByName("NM_PCHK").AsInteger(), -70000);
  EXPECT_EQ(t.FieldByName("COUNT_STG").AsInteger(), 90);
  EXPECT_EQ(t.FieldByName("COUNT_STG").Type(), FieldType::Integer) << "a file reports its 'I' fields as Integer";
  EXPECT_DOUBLE_EQ(t.FieldByName("KOEF").AsFloat(), 1.0 / 3);
  EXPECT_EQ(t.FieldByName("SUMMA").AsNumber(), std::optional<double>(-1234.5));
  EXPECT_EQ(t.FieldByName("NM_PCHK").AsNumber(), std::optional<double>(-70000));
  EXPECT_EQ(t.FieldByName("KOEF").AsNumber(), std::optional<double>(1.0 / 3));
  EXPECT_TRUE(t.FieldByName("STAMP").IsNull());
  t.Edit();
  t.FieldByName("STAMP").SetAsDateTime(Ymd(2021, 3, 4).Serial() + 0.5);
  t.Post();
  EXPECT_EQ(t.FieldByName("STAMP").AsString(), "04.03.2021 12:00:00");
  EXPECT_EQ(t.FieldByName("STAMP").AsDate(), Ymd(2021, 3, 4));
  // The blank second row.
  t.Next();
  EXPECT_TRUE(t.FieldByName("SUMMA").IsNull());
  EXPECT_EQ(t.FieldByName("SUMMA").AsFloat(), 0);
  EXPECT_EQ(t.FieldByName("SUMMA").AsNumber(), std::nullopt);
  EXPECT_EQ(t.FieldByName("RATE").AsNumber(), std::nullopt);
  EXPECT_TRUE(t.FieldByName("DATA_N").AsDate().IsEmpty());
  EXPECT_EQ(t.FieldByName("DATA_N").AsString(), "");
  EXPECT_FALSE(t.FieldByName("PRIZ").AsBoolean());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(t.FieldByName("SUMMA").AsValue()));
  // Values that do not fit.
  t.Edit();
  EXPECT_THROW(t.FieldByName("SUMMA").SetAsFloat(123456789.0), dbf::Error);
  EXPECT_THROW(t.FieldByName("NM_PCHK").SetAsFloat(3e9), dbf::Error);
  EXPECT_THROW(t.FieldByName("DATA_N").SetAsString("31.02.2020"), dbf::Error);
  EXPECT_THROW(t.FieldByName("SUMMA").SetAsString("12,5x"), dbf::Error);
  t.FieldByName("SUMMA").SetAsString("12,5");
  t.FieldByName("DATA_N").SetAsString("01/02/2003");
  t.Post();
  EXPECT_EQ(t.FieldByName("SUMMA").AsString(), "12.50");
  EXPECT_EQ(t.FieldByName("DATA_N").AsDate(), Ymd(2003, 2, 1));
  EXPECT_THROW(t.FieldByName("NOPE"), dbf::Error);
  EXPECT_EQ(t.FindField("NOPE"), nullptr);

  auto defs = dbf::Table::ReadFieldDefs(dir / "all.dbf");
  ASSERT_EQ(defs.size(), fields.size());
  EXPECT_EQ(defs[1].width, 10);
  EXPECT_EQ(defs[1].decimals, 2);
  EXPECT_EQ(defs[6].type, FieldType::Integer);
}

TEST(DbfTable, EditingRules) {
  TempDir dir;
  MakeTable(dir.path(), "p.dbf", People(), FivePeople());
  dbf::Table t;
  OpenAt(t, dir.path(), "p.dbf");
  EXPECT_THROW(t.FieldByName("FAM").SetAsString("x"), dbf::Error) << "browse state";
  // Moving posts the edit.
  t.Edit();
  t.FieldByName("FAM").SetAsString("Петров-Водкин");
  EXPECT_TRUE(t.Modified());
  t.Next();
  EXPECT_EQ(t.State(), dbf::TableState::Browse);
  t.First();
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Петров-Водкин");
  // Edit without a change is not "modified".
  t.Edit();
  t.FieldByName("TN").SetAsString("100");
  EXPECT_FALSE(t.Modified());
  t.Cancel();
  // Cancel of a new row returns to the row before.
  t.SetRecNo(3);
  t.Append();
  EXPECT_EQ(t.RecNo(), 0);
  t.FieldByName("TN").SetAsString("999");
  t.Cancel();
  EXPECT_EQ(t.RecNo(), 3);
  EXPECT_EQ(t.PhysicalRecordCount(), 5);
  // Delete hides the row and moves to the next; at the end, to the one before.
  t.SetRecNo(2);
  t.Delete();
  EXPECT_EQ(t.RecNo(), 3);
  t.Last();
  t.Delete();
  EXPECT_EQ(t.RecNo(), 4);
  EXPECT_EQ(Walk(t), (std::vector<long>{1, 3, 4}));
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_EQ(t.PhysicalRecordCount(), 5);
  t.SetShowDeleted(true);
  EXPECT_EQ(Walk(t), (std::vector<long>{1, 2, 3, 4, 5}));
  t.SetRecNo(2);
  EXPECT_TRUE(t.IsDeleted());
  t.Recall();
  t.SetShowDeleted(false);
  EXPECT_EQ(Walk(t), (std::vector<long>{1, 2, 3, 4}));
  // Edit on an empty view starts a new row.
  t.SetFilter("TN=='none'");
  t.SetFiltered(true);
  EXPECT_TRUE(t.IsEmpty());
  t.Edit();
  EXPECT_EQ(t.State(), dbf::TableState::Insert);
  t.Cancel();
  EXPECT_THROW(t.Delete(), dbf::Error);
  // Close posts a pending row instead of losing it.
  t.SetFiltered(false);
  t.Append();
  t.FieldByName("TN").SetAsString("777");
  t.Close();
  OpenAt(t, dir.path(), "p.dbf");
  EXPECT_TRUE(t.Locate("TN", {std::string("777")}));
}

TEST(DbfTable, PostsAreWrittenInPlaceWithTheHeaderCountRight) {
  TempDir dir;
  auto path = MakeTable(dir.path(), "p.dbf", People(), FivePeople());
  std::string before = ReadFileBytes(path);
  dbf::Table t;
  OpenAt(t, dir.path(), "p.dbf");
  t.SetRecNo(2);
  t.Edit();
  t.FieldByName("TN").SetAsString("22");
  t.Post();
  std::string after = ReadFileBytes(path);
  ASSERT_EQ(after.size(), before.size());
  std::size_t diffs = 0;
  // Bytes 16-19 of the header count changes for other programs on the file.
  for (std::size_t i = 0; i < after.size(); ++i) diffs += after[i] != before[i] && (i < 16 || i >= 20);
  EXPECT_EQ(diffs, 1u) << "only the changed byte of row 2 differs";
  EXPECT_EQ(U32At(after, 16), U32At(before, 16) + 1) << "the change counter moved on";
  t.Append();
  t.FieldByName("TN").SetAsString("6");
  t.Post();
  after = ReadFileBytes(path);
  EXPECT_EQ(U32At(after, 4), 6u);
  EXPECT_EQ(after.back(), '\x1A');
  // A second component on the same file sees the rows at once.
  dbf::Table other;
  OpenAt(other, dir.path(), "P.DBF");
  EXPECT_EQ(other.RecordCount(), 6);
  other.Last();
  EXPECT_EQ(other.FieldByName("TN").AsString(), "6");
}

TEST(DbfTable, NavigationEdges) {
  TempDir dir;
  MakeTable(dir.path(), "p.dbf", People(), FivePeople());
  MakeTable(dir.path(), "empty.dbf", People(), {});
  dbf::Table t;
  OpenAt(t, dir.path(), "p.dbf");
  EXPECT_TRUE(t.Bof());
  EXPECT_FALSE(t.Eof());
  t.Last();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecNo(), 5);
  t.Next();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecNo(), 5) << "the last row stays current at the end";
  t.MoveBy(-2);
  EXPECT_EQ(t.RecNo(), 3);
  t.MoveBy(-10);
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.RecNo(), 1);
  t.MoveBy(3);
  EXPECT_EQ(t.RecNo(), 4);
  dbf::Bookmark b = t.GetBookmark();
  t.First();
  EXPECT_TRUE(t.BookmarkValid(b));
  t.GotoBookmark(b);
  EXPECT_EQ(t.RecNo(), 4);
  EXPECT_FALSE(t.BookmarkValid(dbf::Bookmark{99}));
  EXPECT_THROW(t.GotoBookmark(dbf::Bookmark{99}), dbf::Error);

  dbf::Table e;
  OpenAt(e, dir.path(), "empty.dbf");
  EXPECT_TRUE(e.Eof());
  EXPECT_TRUE(e.Bof());
  EXPECT_TRUE(e.IsEmpty());
  EXPECT_EQ(e.RecNo(), 0);
  EXPECT_EQ(e.FieldByName("FAM").AsString(), "");
  EXPECT_EQ(e.FieldByName("IDENT").AsFloat(), 0);
  e.Next();
  e.Prior();
  EXPECT_TRUE(e.Eof() && e.Bof());
}

TEST(DbfTable, TagsStayCurrentAndAreSharedAcrossComponents) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", People(), FivePeople());
  dbf::Table t("AdsSpsLs");
  t.AddIndex({"tag_fam", "FAM", "Deleted()!=true", false});  // declared before opening
  t.SetIndexName("tag_fam");
  OpenAt(t, dir.path(), "sps_ls.dbf");
  // Андреев, Борисов, Петров, Яковлев; Ё (0xF0) sorts after Я in the OEM code page.
  EXPECT_EQ(Walk(t), (std::vector<long>{2, 4, 1, 3, 5}));
  t.SetRecNo(3);
  t.Edit();
  t.FieldByName("FAM").SetAsString("Абрамов");
  t.Post();
  EXPECT_EQ(Walk(t), (std::vector<long>{3, 2, 4, 1, 5}));
  t.Append();
  t.FieldByName("FAM").SetAsString("Бобров");
  t.Post();
  EXPECT_EQ(Walk(t), (std::vector<long>{3, 2, 6, 4, 1, 5}));
  t.SetRecNo(4);
  t.Delete();
  EXPECT_EQ(t.RecNo(), 1) << "after a delete the next row in tag order";
  EXPECT_EQ(Walk(t), (std::vector<long>{3, 2, 6, 1, 5}));
  // Switching the tag keeps the row.
  t.AddIndex({"tag_insert", "Priz", "Deleted()!=true", true});
  t.SetRecNo(6);
  t.SetIndexName("TAG_INSERT");
  EXPECT_EQ(t.RecNo(), 6);
  EXPECT_EQ(t.IndexName(), "tag_insert");
  EXPECT_EQ(Walk(t), (std::vector<long>{1, 3, 5, 2, 6}));
  EXPECT_THROW(t.SetIndexName("tag_none"), dbf::Error);
  t.SetIndexName("");
  EXPECT_EQ(Walk(t), (std::vector<long>{1, 2, 3, 5, 6}));
  // Another component on the file sees the tags while they are there, as it would see a CDX.
  dbf::Table other("ConvTable");
  OpenAt(other, dir.path(), "SPS_LS.DBF");
  other.SetIndexName("tag_fam");
  EXPECT_EQ(Walk(other), (std::vector<long>{3, 2, 6, 1, 5}));
  other.SetIndexName("tag_insert");
  EXPECT_EQ(Walk(other), (std::vector<long>{1, 3, 5, 2, 6}));
  other.Close();
  t.Close();
  // The declared tag is the file's for the rest of the run; the one added to the open table
  // went with its close.
  dbf::Table later("Later");
  later.SetIndexName("tag_fam");
  OpenAt(later, dir.path(), "sps_ls.dbf");
  EXPECT_EQ(Walk(later), (std::vector<long>{3, 2, 6, 1, 5}));
  EXPECT_THROW(later.SetIndexName("tag_insert"), dbf::Error);
  later.DeleteIndex("tag_fam");
  EXPECT_EQ(later.IndexName(), "");
  EXPECT_TRUE(later.IndexDefs().empty());
}

// Each declared tag is filled at its own first use (an opening pays only for the tags it
// walks), so one left unread while rows change must still come out in the rows' order.
TEST(DbfTable, ADeclaredTagFirstUsedAfterEditsHasTheirOrder) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", People(), FivePeople());
  dbf::Table t("AdsSpsLs");
  t.AddIndex({"tag_fam", "FAM", "Deleted()!=true", false});
  t.AddIndex({"tag_tn", "TN", "Deleted()!=true", false});
  t.SetIndexName("tag_fam");
  OpenAt(t, dir.path(), "sps_ls.dbf");
  t.SetRecNo(3);
  t.Edit();
  t.FieldByName("TN").SetAsString("10");
  t.Post();
  t.Append();
  t.FieldByName("TN").SetAsString("2");
  t.FieldByName("FAM").SetAsString("Бобров");
  t.Post();
  t.SetRecNo(1);
  t.Delete();
  dbf::Table other("ConvTable");  // another component on the same file edits too
  OpenAt(other, dir.path(), "sps_ls.dbf");
  other.SetRecNo(5);
  other.Edit();
  other.FieldByName("FAM").SetAsString("Абрамов");
  other.Post();
  other.Close();
  t.SetIndexName("tag_tn");
  EXPECT_EQ(Walk(t), (std::vector<long>{3, 4, 6, 2, 5})) << "10, 1000, 2, 20, 21";
  t.SetRecNo(4);
  t.Edit();
  t.FieldByName("FAM").SetAsString("Яблоков");
  t.Post();
  t.SetIndexName("tag_fam");
  EXPECT_EQ(Walk(t), (std::vector<long>{5, 2, 6, 4, 3})) << "Абрамов, Андреев, Бобров, Яблоков, Яковлев";
}

// A tag a command adds to an open table is for its run: the close takes it off the file, so
// neither the next command on that file nor the same component on another file meets it.
TEST(DbfTable, TagsAddedToAnOpenTableGoWhenItCloses) {
  TempDir dir;
  MakeTable(dir.path(), "forma_3.dbf", {N("PROC", 2), N("NOM_POZ", 4), C("TN", 8)},
            {{{"PROC", 13.0}, {"NOM_POZ", 2.0}, {"TN", "2"}}, {{"PROC", 13.0}, {"NOM_POZ", 1.0}, {"TN", "1"}}});
  MakeTable(dir.path(), "psv.dbf", {C("FAM", 20)}, {{{"FAM", "Ёлкина"}}});
  dbf::Table print("IndsTable");
  OpenAt(print, dir.path(), "forma_3.dbf");
  print.AddIndex({"tag_ndfl_6", "STR(PROC)+STR(NOM_POZ)+TN", "Deleted()!=true"});
  print.SetIndexName("tag_ndfl_6");
  EXPECT_EQ(Walk(print), (std::vector<long>{2, 1}));
  print.Close();
  EXPECT_EQ(print.IndexName(), "") << "the active tag went with the close";
  EXPECT_TRUE(print.IndexDefs().empty());
  // The same component on a file without those fields: nothing of the tag is left to fail.
  OpenAt(print, dir.path(), "psv.dbf");
  EXPECT_EQ(Walk(print), (std::vector<long>{1}));
  print.Close();
  OpenAt(print, dir.path(), "forma_3.dbf");
  EXPECT_TRUE(print.IndexDefs().empty());
  EXPECT_EQ(Walk(print), (std::vector<long>{1, 2})) << "natural order again";
  print.Close();
}

// A field asked for by name is the field of that name however the name comes: the same
// buffer holding another name by now, another case, the same component open on a file whose
// fields stand in another order, a calculated field, a name the table lacks.
TEST(DbfTable, AFieldAskedForByNameIsTheOneOfThatName) {
  TempDir dir;
  MakeTable(dir.path(), "a.dbf", {C("FAM", 20), C("IMA", 20), N("SUM", 8, 2)},
            {{{"FAM", "Ёлкина"}, {"IMA", "Анна-Мария"}, {"SUM", 12.5}}});
  MakeTable(dir.path(), "b.dbf", {N("SUM", 8, 2), C("IMA", 20), C("FAM", 20)},
            {{{"FAM", "О'Нил"}, {"IMA", "Jean & <Luc>"}, {"SUM", -3.0}}});
  dbf::Table t("Names");
  t.AddCalcField({"SHOWN", dbf::FieldType::Character, 20, 0});
  OpenAt(t, dir.path(), "a.dbf");
  std::string name = "FAM";
  EXPECT_EQ(t.FieldByName(name).AsString(), "Ёлкина");
  name.replace(0, 3, "IMA");  // the same address, the same length
  EXPECT_EQ(t.FieldByName(name).AsString(), "Анна-Мария");
  EXPECT_EQ(t.FieldByName("ima").AsString(), "Анна-Мария");
  EXPECT_EQ(t.FieldByName("SHOWN").Name(), "SHOWN");
  EXPECT_EQ(t.FindField("NOPE"), nullptr);
  EXPECT_EQ(t.FindField("NOPE"), nullptr);
  for (int round = 0; round < 2; ++round) {
    t.Close();
    OpenAt(t, dir.path(), round == 0 ? "b.dbf" : "a.dbf");
    EXPECT_EQ(t.FieldByName("FAM").AsString(), round == 0 ? "О'Нил" : "Ёлкина");
    EXPECT_EQ(t.FieldByName(name).AsString(), round == 0 ? "Jean & <Luc>" : "Анна-Мария");
    EXPECT_DOUBLE_EQ(t.FieldByName("SUM").AsFloat(), round == 0 ? -3.0 : 12.5);
  }
  t.Close();
}

TEST(DbfTable, ARunTagOverADeclaredOneGivesItBackAtClose) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", People(), FivePeople());
  dbf::Table list("AdsSpsLs");
  list.AddIndex({"tag_fam", "FAM", "Deleted()!=true"});
  list.AddIndex({"tag_TN", "TN", "Deleted()!=true"});
  list.SetIndexName("tag_fam");
  OpenAt(list, dir.path(), "sps_ls.dbf");
  // Declared tags stay over a close and an open, as the shell reopens the account list.
  list.Close();
  list.Open();
  EXPECT_EQ(list.IndexName(), "tag_fam");
  EXPECT_EQ(Walk(list), (std::vector<long>{2, 4, 1, 3, 5}));
  // Given again with the same definition while open: the tag stays the file's.
  list.AddIndex({"tag_TN", "TN", "Deleted()!=true"});
  // Under the same name with another key: for this run only.
  list.AddIndex({"tag_fam", "IDENT", "Deleted()!=true", true});
  EXPECT_EQ(Walk(list), (std::vector<long>{5, 4, 3, 2, 1}));
  dbf::Table other("ConvTable");
  OpenAt(other, dir.path(), "sps_ls.dbf");
  list.Close();
  other.SetIndexName("tag_fam");
  EXPECT_EQ(Walk(other), (std::vector<long>{2, 4, 1, 3, 5})) << "the declared key is back for the others";
  other.SetIndexName("tag_TN");
  EXPECT_EQ(other.IndexDefs().size(), 2u);
  other.Close();
  list.Open();
  EXPECT_EQ(list.IndexName(), "tag_fam");
  EXPECT_EQ(Walk(list), (std::vector<long>{2, 4, 1, 3, 5}));
}

TEST(DbfTable, FilterCountsAndTheRespectOption) {
  TempDir dir;
  MakeTable(dir.path(), "SPS_STG.DBF", {N("IDENT", 10, 2), N("POZ", 3), D("DATA_N")},
            {{{"IDENT", 0.01}, {"POZ", 2.0}}, {{"IDENT", 0.02}, {"POZ", 1.0}}, {{"IDENT", 0.01}, {"POZ", 1.0}},
             {{"IDENT", 0.01}, {"POZ", 3.0}}});
  dbf::Table t("AdsStag");
  t.AddIndex({"sps_stg", "Poz", "Deleted()!=true", false});
  t.SetIndexName("sps_stg");
  OpenAt(t, dir.path(), "sps_stg.dbf");
  t.SetFilter(tx::Format("Ident==%15.2f", 0.01));
  t.SetFiltered(true);
  EXPECT_EQ(Walk(t), (std::vector<long>{3, 1, 4}));
  EXPECT_EQ(t.RecordCount(), 3);
  t.SetFilterCountsRows(false);
  EXPECT_EQ(t.RecordCount(), 4);
  t.SetFilterCountsRows(true);
  // A row edited out of the filter leaves the view; the cursor still moves on from it.
  t.First();
  t.Edit();
  t.FieldByName("IDENT").SetAsFloat(0.02);
  t.Post();
  t.Next();
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_EQ(t.RecordCount(), 2);
  t.SetFiltered(false);
  EXPECT_EQ(t.RecordCount(), 4);
}

// The count of an unfiltered table under a tag is taken from the tag when no deleted row is to
// be left out: it agrees with the view through appends, edits out of a tag's condition,
// deletions and shown deletions, with and without a condition.
TEST(DbfTable, TheCountUnderATagAgreesWithTheView) {
  for (const char* cond : {"", "Deleted()!=true", "POZ>1"}) {
    SCOPED_TRACE(cond);
    TempDir dir;
    MakeTable(dir.path(), "SPS_STG.DBF", {N("IDENT", 10, 2), N("POZ", 3)},
              {{{"IDENT", 0.01}, {"POZ", 2.0}}, {{"IDENT", 0.02}, {"POZ", 1.0}}, {{"IDENT", 0.03}, {"POZ", 3.0}}});
    dbf::Table t("AdsStag");
    t.AddIndex({"by_poz", "Poz", cond, false});
    t.SetIndexName("by_poz");
    OpenAt(t, dir.path(), "sps_stg.dbf");
    auto agree = [&](const char* step) {
      for (bool shown : {false, true}) {
        t.SetShowDeleted(shown);
        EXPECT_EQ(t.RecordCount(), t.ViewCount()) << step << (shown ? ", deleted shown" : "");
      }
      t.SetShowDeleted(false);
    };
    agree("opened");
    t.Append();
    t.FieldByName("IDENT").SetAsFloat(0.04);
    t.FieldByName("POZ").SetAsInteger(5);
    t.Post();
    agree("appended");
    ASSERT_TRUE(t.Locate("IDENT", {dbf::Value(0.01)}));
    t.Edit();
    t.FieldByName("POZ").SetAsInteger(0);
    t.Post();
    agree("edited out of the condition");
    ASSERT_TRUE(t.Locate("IDENT", {dbf::Value(0.03)}));
    t.Delete();
    agree("deleted");
  }
}

// The largest value of a field, as the next Ident is taken: deleted rows count, the view
// does not, and it follows every edit, append, deletion and put-back, also the edit that
// lowers the row holding it; a row not yet posted is not in it.
TEST(DbfTable, TheLargestStoredValueFollowsEveryChange) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", People(), FivePeople());
  dbf::Table t("AdsSpsLs"), other("Probe");
  OpenAt(t, dir.path(), "sps_ls.dbf");
  OpenAt(other, dir.path(), "sps_ls.dbf");
  EXPECT_DOUBLE_EQ(t.LargestStored("IDENT"), 0.05);
  t.SetFilter("PRIZ==.F.");
  t.SetFiltered(true);
  EXPECT_DOUBLE_EQ(t.LargestStored("IDENT"), 0.05) << "the view does not count";
  t.SetFiltered(false);

  t.Last();
  t.Delete();
  EXPECT_DOUBLE_EQ(other.LargestStored("IDENT"), 0.05) << "a deleted row counts";
  t.Append();
  t.FieldByName("IDENT").SetAsFloat(0.07);
  EXPECT_DOUBLE_EQ(t.LargestStored("IDENT"), 0.05) << "a row not yet posted";
  t.Post();
  EXPECT_DOUBLE_EQ(other.LargestStored("IDENT"), 0.07);
  t.Edit();
  t.FieldByName("IDENT").SetAsFloat(0.06);
  t.Post();
  EXPECT_DOUBLE_EQ(t.LargestStored("IDENT"), 0.06) << "the row that held it now holds less";
  t.Edit();
  t.FieldByName("IDENT").SetAsFloat(0.2);
  t.Post();
  EXPECT_DOUBLE_EQ(other.LargestStored("IDENT"), 0.2);
  {
    dbf::Transaction tx(dir.path());
    t.Append();
    t.FieldByName("IDENT").SetAsFloat(9.99);
    t.Post();
    EXPECT_DOUBLE_EQ(t.LargestStored("IDENT"), 9.99);
  }  // not committed: the rows as they were
  EXPECT_DOUBLE_EQ(t.LargestStored("IDENT"), 0.2);
  EXPECT_THROW(t.LargestStored("NO_SUCH"), dbf::Error);
  t.Close();
  t.SetExclusive(true);
  other.Close();
  t.Open();
  t.Zap();
  EXPECT_DOUBLE_EQ(t.LargestStored("IDENT"), 0);
}

// A tag keyed on the field alone gives the largest value without a walk over the rows:
// the same value as the walk, a deleted row and a row the tag's condition leaves out
// counted, a negative one not (the largest is never below 0).
TEST(DbfTable, TheLargestStoredValueFromAKeyedTagCountsEveryRow) {
  struct Case {
    const char* way;
    std::vector<Row> rows;
    bool moreRows;  // 0.7 and 0.9 appended, 0.9 then deleted
    double largest;
  };
  const std::vector<Case> cases = {
      {"several", FivePeople(), true, 0.9},
      {"several, none added", FivePeople(), false, 0.05},
      {"only negative", {{{"IDENT", -0.5}}, {{"IDENT", -12.25}}}, false, 0},
      {"none", {}, false, 0},
  };
  for (const Case& c : cases) {
    for (int how = 0; how < 3; ++how) {
      TempDir dir;
      MakeTable(dir.path(), "sps_ls.dbf", People(), c.rows);
      dbf::Table t("AdsSpsLs");
      if (how == 1) {
        t.AddIndex({"tag_sps_ls", "Ident", "Deleted()!=true and Ident<0.5", false});
        t.SetIndexName("tag_sps_ls");
      }
      OpenAt(t, dir.path(), "sps_ls.dbf");
      if (c.moreRows) {
        // 0.9 deleted, 0.7 out of the tag's condition.
        for (double ident : {0.7, 0.9}) {
          t.Append();
          t.FieldByName("IDENT").SetAsFloat(ident);
          t.Post();
        }
        t.Delete();
      }
      if (how == 2) {
        // A filter on the field has the engine index it.
        t.SetFilter("IDENT==0.01");
        t.SetFiltered(true);
        t.First();
      }
      const char* kind[] = {"walk", "tag", "filter index"};
      EXPECT_DOUBLE_EQ(t.LargestStored("IDENT"), c.largest) << c.way << ", " << kind[how];
    }
  }
}

TEST(DbfTable, EventsAndObservers) {
  TempDir dir;
  MakeTable(dir.path(), "pay.dbf", {C("KOD", 4), C("PR", 1), N("PROC1", 6, 2), N("BS2", 12, 2)},
            {{{"KOD", "НР"}, {"PROC1", 22.0}}, {{"KOD", "ВЖНР"}, {"PROC1", 10.0}}});
  dbf::Table t("AdsPlat");
  int scrolls = 0, inserts = 0, dataChanged = 0, fieldEvents = 0;
  std::vector<std::string> changed;
  t.BeforeOpen = [&](dbf::Table& self) {
    self.SetDatabaseName(dir.path());
    self.SetTableName("PAY.dbf");
  };
  t.AfterScroll = [&](dbf::Table&) { ++scrolls; };
  t.AfterInsert = [&](dbf::Table& self) { ++inserts, self.FieldByName("PR").SetAsString("3"); };
  t.OnFieldChange = [&](dbf::Table& self, dbf::Field& f) {
    changed.push_back(f.Name());
    if (f.Name() == "PROC1") self.FieldByName("BS2").SetAsFloat(f.AsFloat() * 280000 * 0.01);
  };
  t.AddCalcField({"ITOG", FieldType::Numeric, 12, 2});
  t.OnCalcFields = [&](dbf::Table& self) {
    self.FieldByName("ITOG").SetAsFloat(self.FieldByName("PROC1").AsFloat() + self.FieldByName("BS2").AsFloat());
  };
  int id = t.Subscribe([&](dbf::TableEvent e, int field) {
    if (e == dbf::TableEvent::DataChanged) ++dataChanged;
    if (e == dbf::TableEvent::FieldChanged) ++fieldEvents;
  });
  t.Open();
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(t.FieldCount(), 5);
  EXPECT_EQ(t.DataFieldCount(), 4);
  EXPECT_DOUBLE_EQ(t.FieldByName("itog").AsFloat(), 22.0);
  t.Next();
  EXPECT_EQ(scrolls, 2);
  EXPECT_DOUBLE_EQ(t.FieldByName("ITOG").AsFloat(), 10.0);
  EXPECT_EQ(t.ViewCellText(0, 4), "22");
  EXPECT_EQ(t.RecNo(), 2) << "reading another row's cells does not move";
  t.Append();
  EXPECT_EQ(inserts, 1);
  EXPECT_EQ(t.FieldByName("PR").AsString(), "3");
  t.FieldByName("PROC1").SetAsFloat(1.5);
  EXPECT_DOUBLE_EQ(t.FieldByName("BS2").AsFloat(), 4200.0);
  EXPECT_DOUBLE_EQ(t.FieldByName("ITOG").AsFloat(), 4201.5) << "recalculated while editing";
  EXPECT_EQ(changed, (std::vector<std::string>{"PR", "PROC1", "BS2"}));
  EXPECT_EQ(fieldEvents, 3);
  t.Post();
  t.DisableControls();
  int before = dataChanged;
  t.First();
  t.Next();
  EXPECT_EQ(dataChanged, before);
  EXPECT_EQ(scrolls, 5) << "event handlers still run while controls are disabled";
  t.EnableControls();
  EXPECT_EQ(dataChanged, before + 1);
  t.Unsubscribe(id);
  t.First();
  EXPECT_EQ(dataChanged, before + 1);
}

// Held controls are refreshed at the end of the hold only when something they show may
// have changed; an observer may unsubscribe itself (and others) while it is being told.
TEST(DbfTable, HeldControlsAndObserversThatLeave) {
  TempDir dir;
  MakeTable(dir.path(), "p.dbf", People(), FivePeople());
  dbf::Table t("A"), other("B");
  OpenAt(t, dir.path(), "p.dbf");
  OpenAt(other, dir.path(), "p.dbf");
  int events = 0;
  t.Subscribe([&](dbf::TableEvent e, int) { events += e == dbf::TableEvent::DataChanged; });
  struct Hold {
    const char* what;
    std::function<void()> inside;
    int refreshes;
  };
  const Hold holds[] = {
      {"nothing done", [] {}, 0},
      {"a step", [&] { t.Next(); }, 1},
      {"a post through another component", [&] { other.Edit(), other.FieldByName("TN").SetAsString("77"), other.Post(); }, 1},
  };
  for (const Hold& h : holds) {
    events = 0;
    {
      dbf::ControlsHeld held{&t};
      h.inside();
    }
    EXPECT_EQ(events, h.refreshes) << h.what;
  }

  std::vector<std::string> told;
  int second = 0, first = 0;
  first = t.Subscribe([&](dbf::TableEvent e, int) {
    if (e != dbf::TableEvent::Scrolled) return;
    told.push_back("first");
    t.Unsubscribe(first);
    t.Unsubscribe(second);
  });
  second = t.Subscribe([&](dbf::TableEvent e, int) {
    if (e == dbf::TableEvent::Scrolled) told.push_back("second");
  });
  t.First();
  t.Next();
  EXPECT_EQ(told, (std::vector<std::string>{"first", "second"})) << "both were subscribed when the first move came";
}

TEST(DbfTable, ViewsForGrids) {
  TempDir dir;
  MakeTable(dir.path(), "p.dbf", People(), FivePeople());
  dbf::Table t;
  t.AddIndex({"tag_fam", "FAM", "Deleted()!=true", false});
  t.SetIndexName("tag_fam");
  OpenAt(t, dir.path(), "p.dbf");
  t.SetFilter("Priz==true");
  t.SetFiltered(true);
  ASSERT_EQ(t.ViewCount(), 3);
  EXPECT_EQ(t.ViewCellText(0, 2), "Петров");
  EXPECT_EQ(t.ViewCellText(2, 2), "Ёлкин");
  EXPECT_EQ(std::get<double>(t.ViewCellValue(1, 0)), 0.03);
  EXPECT_EQ(t.ViewPosition(), 0);
  t.GotoViewPosition(2);
  EXPECT_EQ(t.RecNo(), 5);
  EXPECT_EQ(t.ViewPosition(), 2);
  t.Edit();
  t.FieldByName("FAM").SetAsString("Жуков");
  EXPECT_EQ(t.ViewCellText(2, 2), "Жуков") << "the row being edited shows its buffer";
  t.Post();
  EXPECT_EQ(t.ViewCellText(0, 2), "Жуков");
  EXPECT_THROW(t.GotoViewPosition(3), dbf::Error);
}

TEST(DbfTable, DamagedFilesGiveClearErrorsAndAreNotWritten) {
  TempDir dir;
  auto good = MakeTable(dir.path(), "good.dbf", People(), FivePeople());
  const std::string bytes = ReadFileBytes(good);
  const std::size_t headerLen = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  struct Case {
    std::string file, content, message;
  };
  std::string unknownType = bytes;
  unknownType[32 + 32 + 11] = 'X';  // the second field's type
  std::string noTerminator = bytes.substr(0, 64) + std::string(8, 'A');
  noTerminator[8] = 72;  // header length 72
  noTerminator[9] = 0;
  const Case cases[] = {
      {"text.dbf", "this is not a table at all, just some text", "не является таблицей DBF"},
      {"short.dbf", "\x03\x01", "файл слишком короткий"},
      {"cut.dbf", bytes.substr(0, bytes.size() - 30), "в заголовке указано строк"},
      {"type.dbf", unknownType, "поле TN неизвестного типа 'X'"},
      {"hdr.dbf", noTerminator, "список полей не завершен"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir / c.file, c.content);
    dbf::Table t;
    t.SetDatabaseName(dir.path());
    t.SetTableName(c.file);
    try {
      t.Open();
      ADD_FAILURE() << c.file << " opened";
    } catch (const dbf::Error& e) {
      std::string what = e.what();
      EXPECT_NE(what.find((dir / c.file).string()), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(ReadFileBytes(dir / c.file), c.content) << "nothing written to " << c.file;
    // Reading the header alone refuses the same files the same way.
    try {
      dbf::Table::ReadFieldDefs(dir / c.file);
      ADD_FAILURE() << "fields read from " << c.file;
    } catch (const dbf::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Missing file.
  dbf::Table m;
  m.SetDatabaseName(dir.path());
  m.SetTableName("missing.dbf");
  try {
    m.Open();
    ADD_FAILURE();
  } catch (const dbf::Error& e) {
    EXPECT_NE(std::string(e.what()).find("missing.dbf"), std::string::npos);
  }
  // A file longer than its header says: the header's rows are read. An append would go over
  // the row past them: it is refused until a copy of the file is kept, then goes after them.
  std::string longer = bytes.substr(0, bytes.size() - 1) + bytes.substr(headerLen, 41) + "\x1A";
  WriteFileBytes(dir / "long.dbf", longer);
  dbf::Table l;
  OpenAt(l, dir.path(), "long.dbf");
  EXPECT_EQ(l.RecordCount(), 5);
  l.Append();
  l.FieldByName("TN").SetAsString("6");
  EXPECT_THROW(l.Post(), dbf::Error);
  if (l.State() != dbf::TableState::Browse) l.Cancel();
  EXPECT_TRUE(ReadFileBytes(dir / "long.dbf") == longer);
  ASSERT_TRUE(dbf::SetAsideUncountedTail(dir / "long.dbf", dir / "long-copy.dbf"));
  EXPECT_TRUE(ReadFileBytes(dir / "long-copy.dbf") == longer);
  l.Append();
  l.FieldByName("TN").SetAsString("6");
  l.Post();
  l.Close();
  OpenAt(l, dir.path(), "long.dbf");
  EXPECT_EQ(l.RecordCount(), 6);
  l.Last();
  EXPECT_EQ(l.FieldByName("TN").AsString(), "6");
}

// One judgement of a header for every table, whoever wrote it: the header length must be the
// end of the field list plus its end mark (and the backlink of a Visual FoxPro table), the
// record length the fields plus the deletion mark, the count within the file. A header that
// fails it is refused, with the file named, by the opening and by the reading of the fields
// alike; it is never taken for rows past its count, and its file is left byte for byte.
TEST(DbfTable, EveryHeaderFaultIsRefusedWhoeverWroteTheTable) {
  TempDir dir;
  std::vector<std::filesystem::path> tables;
  tables.push_back(MakeTable(dir.path(), "d3.dbf", People(), FivePeople()));
  std::vector<FieldDef> fox = People();
  fox.push_back(I("NM"));
  tables.push_back(MakeTable(dir.path(), "vfp.dbf", fox, FivePeople()));
  tables.push_back(MakeTable(dir.path(), "empty.dbf", People(), {}));
  if (testsupport::HavePythonModule("dbf")) {
    for (const char* kind : {"db3", "vfp"}) {
      const std::string file = std::string("py_") + kind + ".dbf";
      WriteFileBytes(dir / "write.py", std::string("import dbf, sys\n"
                                                   "t = dbf.Table(sys.argv[1], 'FAM C(20); SUMMA N(12,2); DAT D', "
                                                   "codepage='cp866', dbf_type='") +
                                           kind +
                                           "')\n"
                                           "t.open(dbf.READ_WRITE)\n"
                                           "t.append(('ПЕТРОВ-АБ', 1.5, dbf.Date(2024, 1, 1)))\n"
                                           "t.append(('Smith & \"Ко\"', 2, None))\n"
                                           "t.close()\n");
      auto r = testsupport::RunCommand("/usr/bin/python3 " + (dir / "write.py").string() + " " + (dir / file).string() + " 2>&1");
      ASSERT_EQ(r.exitCode, 0) << r.output;
      tables.push_back(dir / file);
    }
  }
  for (const auto& table : tables) {
    SCOPED_TRACE(table.filename().string());
    const std::string good = ReadFileBytes(table);
    // As written, each opens with its rows.
    {
      dbf::Table t;
      OpenAt(t, dir.path(), table.filename().string());
      EXPECT_EQ(t.RecordCount(), static_cast<int>(testsupport::HeaderCount(good)));
      t.First();
      if (!t.Eof()) {
        EXPECT_EQ(t.FieldByName("FAM").AsString().rfind("П", 0), 0u) << t.FieldByName("FAM").AsString();
      }
    }
    for (const auto& fault : testsupport::HeaderFaults()) {
      if (!fault.applies(good)) continue;
      SCOPED_TRACE(fault.what);
      std::string bytes = good;
      fault.make(bytes);
      const auto file = dir / ("bad_" + table.filename().string());
      WriteFileBytes(file, bytes);
      dbf::Table t;
      try {
        OpenAt(t, dir.path(), file.filename().string());
        ADD_FAILURE() << "opened";
      } catch (const dbf::Error& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      }
      EXPECT_FALSE(t.Active());
      if (!fault.inRows) {
        EXPECT_THROW(dbf::Table::ReadFieldDefs(file), dbf::Error);
        EXPECT_FALSE(dbf::FindUncountedTail(file));
      }
      EXPECT_FALSE(dbf::SetAsideUncountedTail(file, dir / "copy.dbf"));
      EXPECT_FALSE(std::filesystem::exists(dir / "copy.dbf"));
      try {
        dbf::Table::CopyFile(file, dir / "copy.dbf");
        ADD_FAILURE() << "copied";
      } catch (const dbf::DamagedTable& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      }
      EXPECT_FALSE(std::filesystem::exists(dir / "copy.dbf"));
      EXPECT_TRUE(ReadFileBytes(file) == bytes) << "the file was changed";
    }
  }
}

// A copy of a table holds its counted rows: another tool's rows past the count stay in the
// source alone, and the copy reads as the source does.
TEST(DbfTable, ACopyTakesTheCountedRowsAndLeavesWhatLiesPastThem) {
  TempDir dir;
  const auto table = MakeTable(dir.path(), "src.dbf", People(), FivePeople());
  std::string bytes = ReadFileBytes(table);
  testsupport::SetHeaderCount(bytes, testsupport::HeaderCount(bytes) - 2);
  WriteFileBytes(table, bytes);
  ASSERT_TRUE(dbf::FindUncountedTail(table));
  dbf::Table::CopyFile(table, dir / "copy.dbf");
  EXPECT_FALSE(dbf::FindUncountedTail(dir / "copy.dbf"));
  EXPECT_TRUE(ReadFileBytes(table) == bytes);
  const std::string copy = ReadFileBytes(dir / "copy.dbf");
  EXPECT_EQ(copy.substr(4, 4), bytes.substr(4, 4));
  EXPECT_EQ(copy.substr(8), bytes.substr(8, copy.size() - 9) + '\x1A');
  dbf::Table t;
  OpenAt(t, dir.path(), "copy.dbf");
  EXPECT_EQ(t.RecordCount(), 3);
}

// Rows another tool appends past the count while this program has the table open (it stopped
// before it wrote the count) are never written over nor packed away: the write is refused,
// naming the table, until a copy of the whole file is kept (the year's opening does it).
TEST(DbfTable, RowsAnotherToolLeftPastTheCountMeanwhileAreNeverWrittenOver) {
  TempDir dir;
  const auto file = MakeTable(dir.path(), "p.dbf", People(), FivePeople());
  dbf::Table t;
  OpenAt(t, dir.path(), "p.dbf");
  ASSERT_EQ(t.RecordCount(), 5);
  // The other tool's three rows over the end mark, then its own end mark; the count stays 5.
  std::string bytes = ReadFileBytes(file);
  const std::size_t recLen = testsupport::HeaderU16(bytes, 10);
  std::string row = bytes.substr(testsupport::HeaderU16(bytes, 8), recLen);
  row.replace(row.size() - 8, 8, "20240101");
  bytes.pop_back();
  bytes += row + row + row + '\x1A';
  WriteFileBytes(file, bytes);

  dbf::BeginCommand();
  try {
    t.Append();
    t.FieldByName("FAM").SetAsString("Ёлкин");
    t.Post();
    ADD_FAILURE() << "appended over the other tool's row";
  } catch (const dbf::Error& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
  dbf::FailCommand();
  if (t.State() != dbf::TableState::Browse) t.Cancel();
  EXPECT_TRUE(ReadFileBytes(file) == bytes);
  EXPECT_FALSE(t.PackIfAlone());
  EXPECT_TRUE(ReadFileBytes(file) == bytes);

  // Copied whole while another program has it open: the tail is kept, and the appends go
  // over it one after another; a row the other tool adds past them after the copy is its
  // own again.
  const pid_t child = ::fork();
  if (child == 0) {
    dbf::testing::AfterFork();
    dbf::Table held;
    OpenAt(held, dir.path(), "p.dbf");
    ::sleep(3);
    ::_exit(0);
  }
  ::usleep(300000);
  const auto kept = dbf::SetAsideUncountedTail(file, dir / "copy.dbf");
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->cut);
  EXPECT_TRUE(ReadFileBytes(dir / "copy.dbf") == bytes);
  for (int n = 6; n <= 7; ++n) {
    t.Append();
    t.FieldByName("FAM").SetAsString("Ёлкин");
    t.Post();
    EXPECT_EQ(t.RecordCount(), n);
  }
  std::string now = ReadFileBytes(file);
  now.pop_back();
  WriteFileBytes(file, now + row + row + '\x1A');
  t.Append();
  t.FieldByName("FAM").SetAsString("Ли");
  EXPECT_THROW(t.Post(), dbf::Error);
  t.Cancel();
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(DbfTable, MemoFieldsFailOnlyWhenRead) {
  TempDir dir;
  auto path = MakeTable(dir.path(), "m.dbf", {C("NAME", 10), C("NOTE", 10)}, {{{"NAME", "a"}}});
  std::string b = ReadFileBytes(path);
  b[32 + 32 + 11] = 'M';  // NOTE becomes a 10-byte memo pointer
  WriteFileBytes(path, b);
  dbf::Table t;
  OpenAt(t, dir.path(), "m.dbf");
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "a");
  EXPECT_EQ(t.FieldByName("NOTE").Type(), FieldType::Memo);
  EXPECT_THROW(t.FieldByName("NOTE").AsString(), dbf::Error);
  EXPECT_THROW(t.SetFilter("NOTE='x'"), dbf::Error);
}

TEST(DbfTable, ZapAndPackRewriteTheFileSafely) {
  TempDir dir;
  auto path = MakeTable(dir.path(), "p.dbf", People(), FivePeople());
  dbf::Table t;
  t.AddIndex({"tag_fam", "FAM", "Deleted()!=true", false});
  t.SetIndexName("tag_fam");
  OpenAt(t, dir.path(), "p.dbf");
  t.SetRecNo(1);
  t.Delete();
  t.SetRecNo(4);
  t.Delete();
  {
    dbf::Table other;
    OpenAt(other, dir.path(), "p.dbf");
    EXPECT_THROW(t.Pack(), dbf::Error) << "the file is open in another component";
  }
  t.Pack();
  EXPECT_EQ(t.PhysicalRecordCount(), 3);
  EXPECT_EQ(Walk(t), (std::vector<long>{1, 2, 3}));  // Андреев, Яковлев, Ёлкин
  t.First();
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Андреев");
  EXPECT_EQ(U32At(ReadFileBytes(path), 4), 3u);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp~"));
  t.SetFilter("Priz==true");
  t.SetFiltered(true);
  t.Zap();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(t.IndexName(), "tag_fam");
  EXPECT_EQ(t.Filter(), "Priz==true");
  t.Close();
  EXPECT_EQ(ReadFileBytes(path).size(), ReadFileBytes(path).size());
  EXPECT_EQ(U32At(ReadFileBytes(path), 4), 0u);
  EXPECT_EQ(dbf::Table::ReadFieldDefs(path).size(), 5u);
}

// A table with no row (a print table the run before emptied) keeps its very file when it is
// zapped again: no rewrite, no sync. The zap still asks for the table alone, and a file
// holding bytes of a row past a count of 0 is rewritten as before.
TEST(DbfTable, ZappingATableWithoutRowsLeavesItsFileButStillAsksForItAlone) {
  TempDir dir;
  auto path = MakeTable(dir.path(), "forma.dbf", People(), {});
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const std::string bytes = ReadFileBytes(path);
  dbf::Table t;
  OpenAt(t, dir.path(), "forma.dbf");
  {
    dbf::Table other;
    OpenAt(other, dir.path(), "forma.dbf");
    EXPECT_THROW(t.Zap(), dbf::Error) << "an empty table is asked for alone too";
  }
  t.Zap();
  EXPECT_TRUE(t.IsEmpty());
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was rewritten";
  EXPECT_EQ(ReadFileBytes(path), bytes);
  // Another tool renamed a field in place meanwhile: the zap writes this table's header again.
  std::string renamed = bytes;
  renamed[32] = 'X';
  WriteFileBytes(path, renamed);
  t.Zap();
  EXPECT_EQ(ReadFileBytes(path).substr(32, 11), bytes.substr(32, 11));
  t.Append();
  t.FieldByName("FAM").SetAsString("Ёлкина");
  t.Post();
  t.Close();

  // Its one row stays past a count of 0: the zap refuses to drop it until a copy of the
  // file is kept, then rewrites the file without it.
  std::string counted = ReadFileBytes(path);
  counted[4] = counted[5] = counted[6] = counted[7] = 0;
  WriteFileBytes(path, counted);
  OpenAt(t, dir.path(), "forma.dbf");
  EXPECT_THROW(t.Zap(), dbf::Error);
  EXPECT_TRUE(ReadFileBytes(path) == counted);
  ASSERT_TRUE(dbf::SetAsideUncountedTail(path, dir / "forma-copy.dbf"));
  t.Zap();
  t.Close();
  const std::string zapped = ReadFileBytes(path);
  const std::size_t headerLen = static_cast<unsigned char>(zapped[8]) | static_cast<unsigned char>(zapped[9]) << 8;
  EXPECT_EQ(zapped.size(), headerLen + 1) << "the row past the count is gone";
  EXPECT_EQ(U32At(zapped, 4), 0u);
}

TEST(DbfTable, FileNamesAreFoundWhateverTheirCase) {
  TempDir dir;
  std::filesystem::create_directories(dir / "OLD");
  MakeTable(dir / "OLD", "OLD_STG.dbf", People(), FivePeople());
  dbf::Table t;
  t.SetDatabaseName(dir.path());
  t.SetTableName("old\\old_stg.DBF");  // a name as the program spells it on Windows
  EXPECT_EQ(t.FilePath(), dir / "OLD" / "OLD_STG.dbf");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 5);
  t.Close();
  // A new file replaces the one of the same name in another case instead of adding one.
  dbf::Table::CreateFile(dir / "OLD" / "old_stg.dbf", {C("X", 1)});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "OLD"), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(dbf::Table::ReadFieldDefs(dir / "OLD" / "Old_Stg.Dbf").size(), 1u);
}

TEST(DbfTable, ExclusiveOpenIsRefusedWhileShared) {
  TempDir dir;
  MakeTable(dir.path(), "p.dbf", People(), FivePeople());
  dbf::Table a, b;
  OpenAt(a, dir.path(), "p.dbf");
  b.SetExclusive(true);
  EXPECT_THROW(OpenAt(b, dir.path(), "p.dbf"), dbf::Error);
  a.Close();
  OpenAt(b, dir.path(), "p.dbf");
  EXPECT_THROW(OpenAt(a, dir.path(), "p.dbf"), dbf::Error);
  b.Close();
  b.SetExclusive(false);
  OpenAt(a, dir.path(), "p.dbf");
  EXPECT_TRUE(a.Active());
}

TEST(DbfTable, MemoryTablesBehaveLikeFiles) {
  dbf::Table m("StatData");
  m.SetInMemory({N("poz", 3), C("stat", 10), C("punkt", 20), {"dn", FieldType::ShortInt, 0, 0}, D("data")});
  m.Open();
  struct R {
    int poz;
    const char* stat;
    const char* punkt;
    int dn;
  };
  const R rows[] = {{1, "б", "2", 30}, {2, "а", "9", 10}, {1, "а", "1", 20}, {3, "б", "1", 5}};
  for (const R& r : rows) {
    m.Append();
    m.FieldByName("poz").SetAsInteger(r.poz);
    m.FieldByName("stat").SetAsString(r.stat);
    m.FieldByName("punkt").SetAsString(r.punkt);
    m.FieldByName("dn").SetAsInteger(r.dn);
    m.Post();
  }
  EXPECT_EQ(m.FieldByName("dn").Type(), FieldType::ShortInt);
  m.SortOn("stat;punkt");
  std::vector<std::string> got;
  for (m.First(); !m.Eof(); m.Next()) got.push_back(m.FieldByName("stat").AsString() + m.FieldByName("punkt").AsString());
  EXPECT_EQ(got, (std::vector<std::string>{"а1", "а9", "б1", "б2"}));
  m.SortOn("dn", true);
  EXPECT_EQ(m.FieldByName("dn").AsInteger(), 30);
  // Filter by a master's value while the count still sees every row.
  m.SetFilter("poz==1");
  m.SetFiltered(true);
  EXPECT_EQ(m.RecordCount(), 2);
  m.SetFilterCountsRows(false);
  EXPECT_EQ(m.RecordCount(), 4);
  EXPECT_TRUE(m.Locate("punkt", {std::string("1")}));
  EXPECT_EQ(m.FieldByName("stat").AsString(), "а");
  m.AddIndex({"by_dn", "dn", "", false});
  m.SetIndexName("by_dn");
  EXPECT_EQ(m.FieldByName("dn").AsInteger(), 20);
  m.SetFiltered(false);
  EXPECT_EQ(m.ViewCount(), 4);
  EXPECT_EQ(m.ViewCellText(0, 3), "5");
  EXPECT_THROW(m.FieldByName("dn").SetAsInteger(1), dbf::Error);
  m.Edit();
  EXPECT_THROW(m.FieldByName("dn").SetAsInteger(40000), dbf::Error) << "16-bit field";
  m.Cancel();
  m.Close();
  m.Open();
  EXPECT_TRUE(m.IsEmpty()) << "closing empties a memory table";
  EXPECT_TRUE(m.IndexDefs().empty()) << "a tag added while open goes with the close, as on a file";
}

TEST(DbfTable, CopyRowsByNameUpgradesALayout) {
  TempDir dir;
  MakeTable(dir.path(), "old.dbf", {N("IDENT", 10, 2), C("FAM", 10), N("COUNT_STG", 3), C("KOD", 4), D("DATA_N")},
            {{{"IDENT", 0.01}, {"FAM", "Иванов"}, {"COUNT_STG", 2.0}, {"KOD", "12"}, {"DATA_N", Ymd(2001, 1, 1)}},
             {{"IDENT", 0.02}, {"FAM", "Удалён"}},
             {{"IDENT", 0.03}, {"FAM", "Сидоров"}, {"COUNT_STG", 7.0}, {"KOD", "x1"}}});
  {
    dbf::Table t;
    OpenAt(t, dir.path(), "old.dbf");
    t.SetRecNo(2);
    t.Delete();
  }
  dbf::Table::CreateFile(dir / "bak.dbf",
                         {N("IDENT", 10, 2), C("FAM", 20), I("COUNT_STG"), N("KOD", 4), D("DATA_N"), N("KR_NDFL", 2)});
  dbf::Table from, to;
  OpenAt(from, dir.path(), "old.dbf");
  OpenAt(to, dir.path(), "bak.dbf");
  from.SetRecNo(3);
  dbf::CopyRowsByName(from, to);
  EXPECT_EQ(from.RecNo(), 3) << "the source cursor does not move";
  ASSERT_EQ(Walk(to), (std::vector<long>{1, 2}));
  to.First();
  EXPECT_EQ(to.FieldByName("FAM").AsString(), "Иванов");
  EXPECT_EQ(to.FieldByName("COUNT_STG").AsInteger(), 2);
  EXPECT_EQ(to.FieldByName("KOD").AsFloat(), 12);
  EXPECT_EQ(to.FieldByName("DATA_N").AsDate(), Ymd(2001, 1, 1));
  EXPECT_TRUE(to.FieldByName("KR_NDFL").IsNull());
  to.Next();
  EXPECT_EQ(to.FieldByName("IDENT").AsFloat(), 0.03);
  EXPECT_TRUE(to.FieldByName("KOD").IsNull()) << "\"x1\" is no number: left blank";
}

// A walk over many accounts with the per-account filter gives what a scan gives, also
// while rows are edited, added and deleted between the walks.
TEST(DbfTable, PerAccountFiltersMatchAScan) {
  TempDir dir;
  std::vector<Row> rows;
  std::mt19937 rng(7);
  for (int i = 0; i < 600; ++i)
    rows.push_back({{"IDENT", (1 + static_cast<int>(rng() % 150)) / 100.0}, {"POZ", static_cast<double>(rng() % 9)}});
  MakeTable(dir.path(), "SPS_STG.DBF", {N("IDENT", 10, 2), N("POZ", 3)}, rows);
  dbf::Table t;
  t.AddIndex({"sps_stg", "Poz", "Deleted()!=true", false});
  t.SetIndexName("sps_stg");
  OpenAt(t, dir.path(), "SPS_STG.DBF");
  auto expected = [&](double ident) {
    std::vector<std::pair<double, long>> v;
    t.SetFiltered(false);
    for (t.First(); !t.Eof(); t.Next())
      if (std::abs(t.FieldByName("IDENT").AsFloat() - ident) < 0.001) v.push_back({t.FieldByName("POZ").AsFloat(), t.RecNo()});
    std::sort(v.begin(), v.end());
    std::vector<long> out;
    for (auto& p : v) out.push_back(p.second);
    return out;
  };
  for (int round = 0; round < 3; ++round) {
    for (int a = 1; a <= 150; a += 7) {
      double ident = a / 100.0;
      auto want = expected(ident);
      t.SetFilter(tx::Format("Ident==%15.2f and Poz>=0", ident));
      t.SetFiltered(true);
      EXPECT_EQ(Walk(t), want) << ident;
      EXPECT_EQ(t.RecordCount(), static_cast<long>(want.size()));
    }
    // A value some 70 rows share, and one no row has (past every key).
    for (int poz = 0; poz <= 9; ++poz) {
      std::vector<long> want;
      t.SetFiltered(false);
      for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("POZ").AsFloat() == poz) want.push_back(t.RecNo());
      t.SetFilter(tx::Format("Poz==%i", poz));
      t.SetFiltered(true);
      EXPECT_EQ(Walk(t), want) << poz;
    }
    // Change the table between rounds.
    t.SetFiltered(false);
    t.SetRecNo(1 + round * 10);
    t.Edit();
    t.FieldByName("IDENT").SetAsFloat(0.08);
    t.SetRecNo(2 + round * 10);  // posts
    t.Delete();
    t.Append();
    t.FieldByName("IDENT").SetAsFloat(0.15);
    t.FieldByName("POZ").SetAsInteger(0);
    t.Post();
  }
}

}  // namespace

// A large table's rows arrive whole and in their places, read on one thread or in pieces on
// several. A file cut short by another program before its rows are first used is said so,
// and nothing of it counts as read: once it is whole again, the rows are all there.
TEST(DbfTable, ALargeTableIsReadWholeAndACutOneNotAtAll) {
  TempDir dir;
  const auto path = dir.path() / "sps_ls.dbf";
  dbf::Table::CreateFile(path, {C("TN", 8), C("FAM", 250), C("IM", 250), C("OT", 250), C("ADR", 250)},
                         tx::CodePage::Cp866);
  std::string bytes = ReadFileBytes(path);
  const std::size_t headerLen = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  const std::size_t recLen = static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
  ASSERT_EQ(recLen, 1009u);
  const std::uint32_t rows = 45000;  // 45 MB: read in pieces where threads are free
  bytes.resize(headerLen);
  for (std::uint32_t i = 0; i < rows; ++i) {
    std::string row(recLen, ' ');
    const std::string tn = std::to_string(i + 1);
    row.replace(1, tn.size(), tn);
    const std::string fam = "F" + std::to_string(i * 7 % 100003);
    row.replace(9, fam.size(), fam);
    row[recLen - 1] = static_cast<char>('A' + i % 26);  // the row's last byte
    bytes += row;
  }
  bytes += '\x1A';
  for (int k = 0; k < 4; ++k) bytes[4 + k] = static_cast<char>((rows >> (8 * k)) & 0xFF);

  auto check = [&](dbf::Table& t) {
    std::uint32_t n = 0;
    for (t.First(); !t.Eof(); t.Next(), ++n) {
      ASSERT_EQ(t.FieldByName("TN").AsString(), std::to_string(n + 1));
      ASSERT_EQ(t.FieldByName("FAM").AsString(), "F" + std::to_string(n * 7 % 100003));
      ASSERT_EQ(t.FieldByName("ADR").AsString(), std::string(249, ' ') + static_cast<char>('A' + n % 26));
    }
    EXPECT_EQ(n, rows);
  };
  struct Budget {
    explicit Budget(unsigned n) { os::SetThreadBudgetForTesting(n); }
    ~Budget() { os::SetThreadBudgetForTesting(0); }
  };
  for (const unsigned threads : {1u, 4u}) {
    // Cut in the last piece read, and in the middle, so that the pieces after it find nothing.
    for (const std::uint32_t kept : {rows - 100, rows / 2}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", rows kept " + std::to_string(kept));
      Budget budget(threads);
      WriteFileBytes(path, bytes);
      {
        dbf::Table t;
        OpenAt(t, dir.path(), "sps_ls.dbf");
        check(t);
      }
      dbf::Table t;
      OpenAt(t, dir.path(), "sps_ls.dbf");
      WriteFileBytes(path, bytes.substr(0, headerLen + recLen * kept));
      try {
        t.Last();
        ADD_FAILURE() << "a cut table was read";
      } catch (const dbf::Error& e) {
        EXPECT_NE(std::string(e.what()).find("файл короче, чем указано в заголовке"), std::string::npos) << e.what();
      }
      WriteFileBytes(path, bytes);
      check(t);
    }
  }
}

// A table that is not open says which file it is, or, never pointed at one, what the user can
// do; never the component's inner name or a blank.
TEST(DbfTable, ATableNotOpenNamesItsFileNotTheComponent) {
  TempDir dir;
  MakeTable(dir.path(), "tuning.dbf", People(), FivePeople());
  auto message = [](dbf::Table& t) {
    try {
      t.First();
    } catch (const dbf::Error& e) {
      return std::string(e.what());
    }
    return std::string("(no error)");
  };
  dbf::Table never("AdsTun");
  const std::string blank = message(never);
  EXPECT_EQ(blank.find("AdsTun"), std::string::npos) << blank;
  EXPECT_EQ(blank.find("Таблица  "), std::string::npos) << blank;
  EXPECT_NE(blank.find("откройте год снова"), std::string::npos) << blank;

  dbf::Table closed("AdsTun");
  closed.SetDatabaseName(dir.path());
  closed.SetTableName("tuning.dbf");
  const std::string named = message(closed);
  EXPECT_EQ(named.find("AdsTun"), std::string::npos) << named;
  EXPECT_NE(named.find((dir.path() / "tuning.dbf").string()), std::string::npos) << named;
}
