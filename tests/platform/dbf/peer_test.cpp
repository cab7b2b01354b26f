// Tables exchanged with other DBF tools: Debian's python3-dbf writes, we read; we write,
// python3-dbfread reads. Both run under /usr/bin/python3, where Debian puts its modules.
#include <gtest/gtest.h>

#include "platform/dbf/fixtures.h"
#include "platform/dbf/table.h"

using namespace dbftest;
using testsupport::RunCommand;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

bool HavePython(const char* module) {
  return RunCommand(std::string("/usr/bin/python3 -c 'import ") + module + "' 2>/dev/null").exitCode == 0;
}

TEST(DbfPeer, ReadsWhatPythonDbfWrote) {
  if (!HavePython("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  WriteFileBytes(dir / "write.py", R"(import dbf, sys
t = dbf.Table(sys.argv[1], 'FAM C(20); SUMMA N(12,2); KOL N(3,0); DAT_BORN D; PRIZ L', codepage='cp866', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('Иванов-Ёлкин №5', 1234567.89, 12, dbf.Date(1980, 2, 29), True))
t.append(('Удалённый', 1.5, 1, dbf.Date(2000, 1, 1), False))
t.append(('Smith', -0.01, 0, None, False))
t.append(('', 0, 999, dbf.Date(2024, 12, 31), None))
dbf.delete(t[1])
t.close()
)");
  auto r = RunCommand("/usr/bin/python3 " + (dir / "write.py").string() + " " + (dir / "PEER.DBF").string() + " 2>&1");
  ASSERT_EQ(r.exitCode, 0) << r.output;

  dbf::Table t;
  t.SetDatabaseName(dir.path());
  t.SetTableName("peer.dbf");  // found whatever the case
  t.Open();
  EXPECT_EQ(t.PhysicalRecordCount(), 4);
  EXPECT_EQ(t.RecordCount(), 3) << "the deleted row is hidden";
  ASSERT_EQ(Walk(t), (std::vector<long>{1, 3, 4}));
  t.First();
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Иванов-Ёлкин №5");
  EXPECT_DOUBLE_EQ(t.FieldByName("SUMMA").AsFloat(), 1234567.89);
  EXPECT_EQ(t.FieldByName("KOL").AsInteger(), 12);
  EXPECT_EQ(t.FieldByName("DAT_BORN").AsDate(), Ymd(1980, 2, 29));
  EXPECT_TRUE(t.FieldByName("PRIZ").AsBoolean());
  t.Next();
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Smith");
  EXPECT_DOUBLE_EQ(t.FieldByName("SUMMA").AsFloat(), -0.01);
  EXPECT_TRUE(t.FieldByName("DAT_BORN").AsDate().IsEmpty());
  EXPECT_FALSE(t.FieldByName("PRIZ").AsBoolean());
  t.Next();
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "");
  EXPECT_EQ(t.FieldByName("KOL").AsInteger(), 999);
  EXPECT_TRUE(t.FieldByName("PRIZ").IsNull());
  t.SetShowDeleted(true);
  t.SetRecNo(2);
  EXPECT_TRUE(t.IsDeleted());
  EXPECT_EQ(t.FieldByName("FAM").AsString(), "Удалённый");
  // Our writes to its file stay readable by it.
  t.SetRecNo(3);
  t.Edit();
  t.FieldByName("FAM").SetAsString("Смирнов");
  t.Post();
  t.Close();
  WriteFileBytes(dir / "read.py", R"(import dbf, sys
t = dbf.Table(sys.argv[1]); t.open()
print('|'.join(r.fam.strip() for r in t))
)");
  r = RunCommand("/usr/bin/python3 " + (dir / "read.py").string() + " " + (dir / "PEER.DBF").string() + " 2>&1");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "Иванов-Ёлкин №5|Удалённый|Смирнов|\n");
}

TEST(DbfPeer, PythonDbfreadReadsWhatWeWrote) {
  if (!HavePython("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  TempDir dir;
  MakeTable(dir.path(), "ours.dbf", {C("FAM", 20), N("SUMMA", 12, 2), N("KOL", 3), D("DAT_BORN"), L("PRIZ")},
            {
                {{"FAM", "Иванов-Ёлкин №5"}, {"SUMMA", 1234567.89}, {"KOL", 12.0}, {"DAT_BORN", Ymd(1980, 2, 29)}, {"PRIZ", true}},
                {{"FAM", "Удалённый"}, {"SUMMA", 1.5}, {"KOL", 1.0}, {"PRIZ", false}},
                {{"FAM", "Smith"}, {"SUMMA", -0.01}, {"KOL", 0.0}, {"PRIZ", false}},
                {{"FAM", "Ямщикова"}, {"KOL", 999.0}, {"DAT_BORN", Ymd(2024, 12, 31)}},
            });
  {
    dbf::Table t;
    t.SetDatabaseName(dir.path());
    t.SetTableName("ours.dbf");
    t.Open();
    t.SetRecNo(2);
    t.Delete();
  }
  WriteFileBytes(dir / "read.py", R"(import dbfread, sys
t = dbfread.DBF(sys.argv[1], encoding='cp866')
def show(r):
    return '|'.join('' if v is None else str(v) for v in r.values())
for r in t: print(show(r))
for r in t.deleted: print('deleted:' + show(r))
)");
  auto r = RunCommand("/usr/bin/python3 " + (dir / "read.py").string() + " " + (dir / "ours.dbf").string() + " 2>&1");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output,
            "Иванов-Ёлкин №5|1234567.89|12|1980-02-29|True\n"
            "Smith|-0.01|0||False\n"
            "Ямщикова||999|2024-12-31|\n"
            "deleted:Удалённый|1.5|1||False\n");
}

}  // namespace
