// A row reader reads the rows of an open table in place, in the order of its walk, for a
// print laid out on other threads; rows that change under it are refused, never read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/fixtures.h"
#include "platform/dbf/table.h"

using namespace dbftest;
using testsupport::TempDir;

namespace {

std::vector<std::string> ReadAll(dbf::RowReader& r, int field) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < r.Size(); ++i) {
    r.Seek(i);
    out.push_back(r.FieldAt(field).AsString());
  }
  return out;
}

TEST(DbfRowReader, ReadsTheWalkOfTheTableWithoutMovingIt) {
  TempDir dir;
  MakeTable(dir.path(), "forma.dbf", {C("TN", 6), C("FAM", 30), N("SUMMA", 12, 2)},
            {{{"TN", "000003"}, {"FAM", "Ёлкина"}, {"SUMMA", 10.5}},
             {{"TN", "000001"}, {"FAM", "О'Нил"}, {"SUMMA", -2.0}},
             {{"TN", "000002"}, {"FAM", "\"Рога & Копыта\""}, {"SUMMA", 0.0}}});
  dbf::Table t("IndsTable");
  t.SetDatabaseName(dir.path());
  t.SetTableName("FORMA.DBF");
  t.Open();
  t.AddIndex({"tag_tn", "TN", "", false});
  t.SetIndexName("tag_tn");
  t.Last();
  dbf::RowReader reader(t);
  dbf::RowReader copy(reader);  // another thread's
  const std::vector<std::string> walk{"О'Нил", "\"Рога & Копыта\"", "Ёлкина"};
  EXPECT_EQ(ReadAll(reader, 1), walk);
  EXPECT_EQ(ReadAll(copy, 1), walk);
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Ёлкина") << "the table stays on its last row";
  reader.Seek(3);
  EXPECT_EQ(reader.FieldAt(1).AsString(), "") << "past the rows: no row";
}

// Each change a reader must not read through: the rows moved or changed, or the table's
// rows are no longer these.
TEST(DbfRowReader, RowsChangedUnderAReaderAreRefusedNamingTheTable) {
  struct Case {
    const char* name;
    std::function<void(dbf::Table&)> change;
  };
  const Case cases[] = {
      {"строка добавлена",
       [](dbf::Table& t) {
         t.Append();
         t.FieldByName("FAM").SetValue(std::string("Smith"));
         t.Post();
       }},
      {"строка изменена",
       [](dbf::Table& t) {
         t.First();
         t.Edit();
         t.FieldByName("FAM").SetValue(std::string("Петров-Водкин"));
         t.Post();
       }},
      {"строка удалена",
       [](dbf::Table& t) {
         t.First();
         t.Delete();
       }},
      {"таблица закрыта", [](dbf::Table& t) { t.Close(); }},
      {"таблица открыта заново",
       [](dbf::Table& t) {
         t.Close();
         t.Open();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeTable(dir.path(), "forma.dbf", {C("FAM", 30)}, {{{"FAM", "Ли"}}, {{"FAM", "Ёлкина"}}});
    dbf::Table t("IndsTable");
    t.SetDatabaseName(dir.path());
    t.SetTableName("forma.dbf");
    t.Open();
    dbf::RowReader reader(t);
    dbf::RowReader copy(reader);
    reader.Seek(0);
    c.change(t);
    for (dbf::RowReader* r : {&reader, &copy}) {
      try {
        r->Seek(1);
        ADD_FAILURE() << "a changed table was read";
      } catch (const dbf::Error& e) {
        EXPECT_NE(std::string(e.what()).find("forma.dbf"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("изменилась во время печати"), std::string::npos) << e.what();
      }
    }
    if (t.Active()) {
      dbf::RowReader fresh(t);  // made after the change: reads what the table holds now
      EXPECT_EQ(fresh.Size(), static_cast<std::size_t>(t.ViewCount()));
      EXPECT_NO_THROW(ReadAll(fresh, 0));
    }
  }
}

}  // namespace
