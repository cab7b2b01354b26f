// Tables exchanged with other DBF tools: Debian's python3-dbf writes, we read; we write,
// python3-dbfread reads. Both run under /usr/bin/python3, where Debian puts its modules.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/fixtures.h"
#include "platform/dbf/table.h"

using namespace dbftest;
using testsupport::HavePythonModule;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Runs `script` (saved in `dir` as `name`) under the system's python3 on `table`.
testsupport::CommandResult Python(const TempDir& dir, const std::string& name, const std::string& script,
                                  const std::string& table) {
  WriteFileBytes(dir / name, script);
  return RunCommand("/usr/bin/python3 " + (dir / name).string() + " " + (dir / table).string() + " 2>&1");
}

TEST(DbfPeer, ReadsWhatPythonDbfWrote) {
  if (!HavePythonModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  auto r = Python(dir, "write.py", R"(import dbf, sys
t = dbf.Table(sys.argv[1], 'FAM C(20); SUMMA N(12,2); KOL N(3,0); DAT_BORN D; PRIZ L', codepage='cp866', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('Иванов-Ёлкин №5', 1234567.89, 12, dbf.Date(1980, 2, 29), True))
t.append(('Удалённый', 1.5, 1, dbf.Date(2000, 1, 1), False))
t.append(('Smith', -0.01, 0, None, False))
t.append(('', 0, 999, dbf.Date(2024, 12, 31), None))
dbf.delete(t[1])
t.close()
)", "PEER.DBF");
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
  r = Python(dir, "read.py", R"(import dbf, sys
t = dbf.Table(sys.argv[1]); t.open()
print('|'.join(r.fam.strip() for r in t))
)", "PEER.DBF");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "Иванов-Ёлкин №5|Удалённый|Смирнов|\n");
}

// A print table another tool left empty (python3-dbf, dBase III) is zapped by a run as ours
// are: it stays a table that tool reads, and the run's rows go into it.
TEST(DbfPeer, AnEmptyTablePythonDbfWroteIsZappedAndFilled) {
  if (!HavePythonModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  auto r = Python(dir, "write.py", R"(import dbf, sys
t = dbf.Table(sys.argv[1], 'FAM C(20); SUMMA N(12,2)', codepage='cp866', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.close()
)", "FORMA.DBF");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  dbf::Table t;
  t.SetDatabaseName(dir.path());
  t.SetTableName("forma.dbf");
  t.Open();
  t.Zap();
  EXPECT_TRUE(t.IsEmpty());
  t.Append();
  t.FieldByName("FAM").SetAsString("О'Нил & <Ёлкина>");
  t.FieldByName("SUMMA").SetAsFloat(-150.5);
  t.Post();
  t.Close();
  r = Python(dir, "read.py", R"(import dbf, sys
t = dbf.Table(sys.argv[1]); t.open()
print('|'.join('%s %s' % (r.fam.strip(), r.summa) for r in t))
)", "FORMA.DBF");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "О'Нил & <Ёлкина> -150.5\n");
}

TEST(DbfPeer, PythonDbfreadReadsWhatWeWrote) {
  if (!HavePythonModule("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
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
  auto r = Python(dir, "read.py", R"(import dbfread, sys
t = dbfread.DBF(sys.argv[1], encoding='cp866')
def show(r):
    return '|'.join('' if v is None else str(v) for v in r.values())
for r in t: print(show(r))
for r in t.deleted: print('deleted:' + show(r))
)", "ours.dbf");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output,
            "Иванов-Ёлкин №5|1234567.89|12|1980-02-29|True\n"
            "Smith|-0.01|0||False\n"
            "Ямщикова||999|2024-12-31|\n"
            "deleted:Удалённый|1.5|1||False\n");
}

// Numbers stored in any numeric kind of field (N, F, I, B and Y, as dBase III tools, FoxPro,
// python3-dbf and spreadsheets write them) read alike; a write keeps the field's own kind, and a
// value the field cannot hold is refused with the field named, the row left as it was.
TEST(DbfPeer, NumbersOfEveryKindReadAlikeAndAreWrittenInTheFieldsOwnKind) {
  if (!HavePythonModule("dbf") || !HavePythonModule("dbfread")) GTEST_SKIP() << "python3-dbf or python3-dbfread is not installed";
  TempDir dir;
  auto r = Python(dir, "write.py", R"(import dbf, sys, decimal
t = dbf.Table(sys.argv[1], 'FAM C(20); N_SUM N(12,2); F_SUM F(12,2); I_CNT I; B_SUM B; Y_SUM Y', codepage='cp866', dbf_type='vfp')
t.open(dbf.READ_WRITE)
t.append(('Ёлкин', 1500.25, 1500.25, 1500, 1500.25, decimal.Decimal('1500.25')))
t.append(('О\'Нил', -0.01, -0.01, -1, -0.01, decimal.Decimal('-0.01')))
t.close()
)", "KINDS.DBF");
  ASSERT_EQ(r.exitCode, 0) << r.output;

  dbf::Table t;
  t.SetDatabaseName(dir.path());
  t.SetTableName("kinds.dbf");
  t.Open();
  EXPECT_EQ(t.FieldByName("Y_SUM").Type(), FieldType::Currency);
  struct Want { double sum; int count; };
  std::vector<Want> rows;
  for (t.First(); !t.Eof(); t.Next()) {
    for (const char* f : {"N_SUM", "F_SUM", "B_SUM", "Y_SUM"})
      EXPECT_EQ(t.FieldByName(f).AsFloat(), t.FieldByName("N_SUM").AsFloat()) << f;
    rows.push_back({t.FieldByName("Y_SUM").AsFloat(), t.FieldByName("I_CNT").AsInteger()});
  }
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_DOUBLE_EQ(rows[0].sum, 1500.25);
  EXPECT_EQ(rows[1].count, -1);
  // Filters and locates treat the kinds alike as well.
  t.SetFilter("Y_SUM > 1000 .AND. I_CNT = 1500");
  t.SetFiltered(true);
  EXPECT_EQ(t.RecordCount(), 1);
  t.SetFiltered(false);
  EXPECT_TRUE(t.Locate("Y_SUM", {-0.01}));

  t.First();
  t.Edit();
  for (const char* f : {"N_SUM", "F_SUM", "B_SUM", "Y_SUM"}) t.FieldByName(f).SetAsFloat(2024.5);
  t.FieldByName("I_CNT").SetAsInteger(2024);
  t.Post();
  // Too wide for N(12,2), too large for I: refused, nothing cut.
  struct Misfit { const char* field; double value; };
  for (Misfit m : {Misfit{"N_SUM", 1e10}, Misfit{"F_SUM", -1e10}, Misfit{"I_CNT", 3e9}}) {
    t.Edit();
    try {
      t.FieldByName(m.field).SetAsFloat(m.value);
      ADD_FAILURE() << m.field << " took " << m.value;
    } catch (const dbf::Error& e) {
      EXPECT_NE(std::string(e.what()).find(m.field), std::string::npos) << e.what();
    }
    t.Cancel();
  }
  t.Close();
  r = Python(dir, "read.py", R"(import dbfread, sys
for r in dbfread.DBF(sys.argv[1], encoding='cp866', ignore_missing_memofile=True):
    print('|'.join(str(v) for v in r.values()))
)", "KINDS.DBF");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "Ёлкин|2024.5|2024.5|2024|2024.5|2024.5\nО'Нил|-0.01|-0.01|-1|-0.01|-0.01\n");
}

// Values another tool or a hand left in a table in forms of their own: python3-dbf writes the
// table, the script puts the texts in place. Numbers read as they are meant, rounded to the
// field's places; a number or date that reads as none ("*****", the 31st of June) is refused
// as a damaged table is, with the table, the row and the field named, by the field's reader
// and by a filter alike, and the file stays as it was. Blank fields stay 0 and empty.
TEST(DbfPeer, NumbersAndDatesInOtherFormsReadAsMeantOrAreRefusedByTheRow) {
  if (!HavePythonModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  auto r = Python(dir, "write.py", R"(import dbf, struct, sys
t = dbf.Table(sys.argv[1], 'FAM C(10); SUMMA N(15,2); DAT D', codepage='cp866', dbf_type='db3')
t.open(dbf.READ_WRITE)
for i in range(8):
    t.append(('ROW%d' % (i + 1), 1, dbf.Date(2024, 1, 1)))
t.close()
put = {0: '15000,50', 1: '-   500.00', 2: '20 407.11', 3: '20037.005', 4: '*' * 15, 5: '', 6: '1.00', 7: '2.00'}
dat = {5: '20240631', 6: '        ', 7: '20250229'}
b = bytearray(open(sys.argv[1], 'rb').read())
hl, rl = struct.unpack('<HH', b[8:12])
for row, v in put.items():
    b[hl + row * rl + 11:hl + row * rl + 26] = v.rjust(15).encode()
for row, v in dat.items():
    b[hl + row * rl + 26:hl + row * rl + 34] = v.encode()
open(sys.argv[1], 'wb').write(b)
)", "OTHER.DBF");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string before = testsupport::ReadFileBytes(dir / "OTHER.DBF");
  const std::string file = (dir / "OTHER.DBF").string();
  auto refused = [&](const std::function<void()>& read, const std::string& row, const std::string& field) {
    try {
      read();
      ADD_FAILURE() << "read " << field << " of row " << row;
    } catch (const dbf::DamagedTable& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(file), std::string::npos) << m;
      EXPECT_NE(m.find("в строке " + row + " поле " + field), std::string::npos) << m;
    }
  };
  {
    dbf::Table t;
    t.SetDatabaseName(dir.path());
    t.SetTableName("OTHER.DBF");
    t.Open();
    const std::pair<int, double> numbers[] = {{1, 15000.5}, {2, -500}, {3, 20407.11}, {4, 20037.01}, {6, 0}, {7, 1}};
    for (const auto& [row, want] : numbers) {
      t.SetRecNo(row);
      EXPECT_EQ(t.FieldByName("SUMMA").AsFloat(), want) << row;
    }
    t.SetRecNo(6);
    EXPECT_FALSE(t.FieldByName("SUMMA").AsNumber());
    t.SetRecNo(7);
    EXPECT_TRUE(t.FieldByName("DAT").AsDate().IsEmpty());
    t.SetRecNo(5);
    refused([&] { t.FieldByName("SUMMA").AsFloat(); }, "5", "SUMMA");
    refused([&] { t.FieldByName("SUMMA").AsValue(); }, "5", "SUMMA");
    t.SetRecNo(6);
    refused([&] { t.FieldByName("DAT").AsDate(); }, "6", "DAT");
    t.SetRecNo(8);
    refused([&] { t.FieldByName("DAT").AsDate(); }, "8", "DAT");
    // A filter reads the fields as the readers do.
    t.SetFilter("SUMMA>20000");
    refused([&] {
      t.SetFiltered(true);
      Walk(t);
    }, "5", "SUMMA");
    t.SetFiltered(false);
    t.SetFilter("DAT>=CTOD('01.01.2024')");
    refused([&] {
      t.SetFiltered(true);
      Walk(t);
    }, "6", "DAT");
    t.Close();
  }
  EXPECT_TRUE(testsupport::ReadFileBytes(dir / "OTHER.DBF") == before) << "the file was changed";
}

// A deleted row refuses nothing, whatever another tool left in it: nobody sees, copies or packs
// it, and where its key in an index or a filter meets an unreadable number or date, that reads
// as 0 and the empty date. So at the opening, and when another program deletes a row and
// leaves stars in it while the table is open.
TEST(DbfPeer, UnreadableValuesOfADeletedRowRefuseNothing) {
  if (!HavePythonModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  auto r = Python(dir, "write.py", R"(import dbf, struct, sys
t = dbf.Table(sys.argv[1], 'IDENT N(15,2); SUMMA N(12,2); DAT D', codepage='cp866', dbf_type='db3')
t.open(dbf.READ_WRITE)
for i in range(5):
    t.append((i + 1, 100 * (i + 1), dbf.Date(2024, 1, i + 1)))
dbf.delete(t[1])
t.close()
b = bytearray(open(sys.argv[1], 'rb').read())
hl, rl = struct.unpack('<HH', b[8:12])
b[hl + rl + 1:hl + rl + 16] = b'*' * 15
b[hl + rl + 28:hl + rl + 36] = b'20240631'
open(sys.argv[1], 'wb').write(b)
)", "LS.DBF");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  dbf::Table t;
  t.SetDatabaseName(dir.path());
  t.SetTableName("LS.DBF");
  t.AddIndex({"IDENT", "IDENT", ""});
  t.AddIndex({"DAT", "DTOS(DAT)", "Deleted()!=true"});
  t.AddIndex({"BYSUM", "SUMMA", "DAT>=CTOD('01.01.2024')"});
  t.Open();
  for (const char* tag : {"IDENT", "DAT", "BYSUM"}) {
    SCOPED_TRACE(tag);
    t.SetIndexName(tag);
    EXPECT_EQ(Walk(t), (std::vector<long>{1, 3, 4, 5}));
  }
  t.SetIndexName("");
  ASSERT_TRUE(t.Locate("IDENT", {dbf::Value(3.0)}));
  EXPECT_EQ(t.RecNo(), 3);
  t.SetFilter("IDENT==4");
  t.SetFiltered(true);
  EXPECT_EQ(Walk(t), (std::vector<long>{4}));
  t.SetShowDeleted(true);
  t.SetFilter("IDENT<3 .and. DAT<CTOD('02.01.2024')");
  EXPECT_EQ(Walk(t), (std::vector<long>{1, 2}));
  t.SetFiltered(false);
  t.SetShowDeleted(false);

  // Another program deletes row 4 and leaves stars in it; its change mark tells this one.
  r = Python(dir, "delete.py", R"(import struct, sys
b = bytearray(open(sys.argv[1], 'rb').read())
hl, rl = struct.unpack('<HH', b[8:12])
at = hl + 3 * rl
b[at:at + 1] = b'*'
b[at + 1:at + 16] = b'*' * 15
b[at + 28:at + 36] = b'20240631'
b[16:20] = struct.pack('<I', struct.unpack('<I', b[16:20])[0] + 1)
open(sys.argv[1], 'wb').write(b)
)", "LS.DBF");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  t.Refresh();
  for (const char* tag : {"IDENT", "DAT", "BYSUM", ""}) {
    SCOPED_TRACE(tag);
    t.SetIndexName(tag);
    EXPECT_EQ(Walk(t), (std::vector<long>{1, 3, 5}));
  }
  EXPECT_FALSE(t.Locate("IDENT", {dbf::Value(4.0)}));
  t.Close();
}

// A row that would hold a value that reads as none in a live row is refused whole: a recall
// of a deleted row holding stars is refused before anything is written, and a row another
// program changed so is refused by every refresh, the row, its keys in every tag and the
// order of the rows staying as they were.
TEST(DbfPeer, ARowThatWouldHoldAnUnreadableValueIsRefusedWhole) {
  if (!HavePythonModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  auto r = Python(dir, "write.py", R"(import dbf, struct, sys
t = dbf.Table(sys.argv[1], 'FAM C(10); IDENT N(15,2)', codepage='cp866', dbf_type='db3')
t.open(dbf.READ_WRITE)
for row in (('Б', 1), ('В', 2), ('Г', 3), ('А', 4)):
    t.append(row)
dbf.delete(t[3])
t.close()
b = bytearray(open(sys.argv[1], 'rb').read())
hl, rl = struct.unpack('<HH', b[8:12])
b[hl + 3 * rl + 11:hl + 3 * rl + 26] = b'*' * 15
open(sys.argv[1], 'wb').write(b)
)", "LS.DBF");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::filesystem::path file = dir / "LS.DBF";
  dbf::Table t;
  t.SetDatabaseName(dir.path());
  t.SetTableName("LS.DBF");
  t.AddIndex({"FAM", "FAM", ""});
  t.AddIndex({"IDENT", "IDENT", ""});
  t.Open();
  auto asBefore = [&](const std::string& fam2) {
    t.SetShowDeleted(false);
    for (const char* tag : {"FAM", "IDENT"}) {
      SCOPED_TRACE(tag);
      t.SetIndexName(tag);
      EXPECT_EQ(Walk(t), (std::vector<long>{1, 2, 3}));
    }
    t.SetIndexName("");
    ASSERT_TRUE(t.Locate("FAM", {dbf::Value(fam2)}));
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.FieldByName("IDENT").AsFloat(), 2);
  };
  auto refused = [&](const std::function<void()>& change, const std::string& row) {
    try {
      change();
      ADD_FAILURE() << "taken";
    } catch (const dbf::DamagedTable& e) {
      EXPECT_NE(std::string(e.what()).find("в строке " + row + " поле IDENT"), std::string::npos) << e.what();
    }
  };

  asBefore("В");  // the tags are filled
  const std::string before = testsupport::ReadFileBytes(file);
  t.SetShowDeleted(true);
  t.SetRecNo(4);
  refused([&] { t.Recall(); }, "4");
  if (t.State() != dbf::TableState::Browse) t.Cancel();
  EXPECT_TRUE(testsupport::ReadFileBytes(file) == before) << "the recall was written";
  t.SetRecNo(4);
  EXPECT_TRUE(t.IsDeleted());
  asBefore("В");

  r = Python(dir, "change.py", R"(import struct, sys
b = bytearray(open(sys.argv[1], 'rb').read())
hl, rl = struct.unpack('<HH', b[8:12])
b[hl + rl + 1:hl + rl + 11] = 'Я'.encode('cp866').ljust(10)
b[hl + rl + 11:hl + rl + 26] = b'*' * 15
b[16:20] = struct.pack('<I', struct.unpack('<I', b[16:20])[0] + 1)
open(sys.argv[1], 'wb').write(b)
)", "LS.DBF");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    refused([&] { t.Refresh(); }, "2");
    asBefore("В");
  }
  t.Close();
}

// A table another tool saved in windows-1251 says so in its header (0xC9, as python3-dbf
// marks it): it is read and written in windows-1251 though the caller expects DOS text, and
// so is one marked so that holds no letter beyond ASCII (new rows go as the mark says). Some
// tools mark DOS text 0xC9 too: where the text reads as DOS, it stays DOS, old rows and new,
// also for a caller that asks for no code page. A table marked for DOS or not at all keeps
// the caller's code page.
TEST(DbfPeer, ATableMarkedWindowsIsReadAndWrittenInTheCodePageItsTextIsIn) {
  if (!HavePythonModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  struct Case {
    const char* written;             // the code page python3-dbf writes the rows in
    int mark;                        // byte 29 put in afterwards; -1 leaves python3-dbf's
    std::vector<std::string> rows;
    std::optional<tx::CodePage> caller;  // what SetCodePage asks for, if called
    tx::CodePage want;
  };
  const auto dos = tx::CodePage::Cp866;
  const auto none = std::nullopt;
  const Case cases[] = {
      {"cp1251", -1, {"РКС", "СМИТ&ВЕССОН"}, dos, tx::CodePage::Cp1251},
      {"cp1251", -1, {"РКС", "СМИТ&ВЕССОН"}, none, tx::CodePage::Cp1251},
      {"cp1251", -1, {"смит и вессон"}, dos, tx::CodePage::Cp1251},
      {"cp1251", -1, {}, dos, tx::CodePage::Cp1251},
      {"cp1251", -1, {"12345", "RKS"}, dos, tx::CodePage::Cp1251},
      {"cp866", 0xC9, {"СМИТ&ВЕССОН", "РКС", "Ёлкин"}, dos, tx::CodePage::Cp866},
      {"cp866", 0xC9, {"СМИТ&ВЕССОН", "РКС", "Ёлкин"}, none, tx::CodePage::Cp866},
      {"cp866", 0xC9, {"смит и вессон"}, dos, tx::CodePage::Cp866},
      {"cp866", -1, {"РКС"}, dos, tx::CodePage::Cp866},
      {"cp866", 0, {"РКС"}, dos, tx::CodePage::Cp866},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& row : c.rows) joined += row + "|";
    SCOPED_TRACE(std::string(c.written) + " mark " + std::to_string(c.mark) + (c.caller ? "" : " no caller's") + ": " +
                 joined);
    TempDir dir;
    std::string write = std::string(R"(import dbf, sys
t = dbf.Table(sys.argv[1], 'NAME C(20)', codepage=')") + c.written + R"(', dbf_type='db3')
t.open(dbf.READ_WRITE)
)";
    for (const auto& row : c.rows) write += "t.append(('" + row + "',))\n";
    write += "t.close()\n";
    if (c.mark >= 0)
      write += "b = bytearray(open(sys.argv[1], 'rb').read()); b[29] = " + std::to_string(c.mark) +
               "; open(sys.argv[1], 'wb').write(b)\n";
    auto r = Python(dir, "write.py", write, "STG.DBF");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    {
      dbf::Table t;
      t.SetDatabaseName(dir.path());
      t.SetTableName("STG.DBF");
      if (c.caller) t.SetCodePage(*c.caller);
      t.Open();
      EXPECT_EQ(t.CodePage(), c.want);
      std::vector<std::string> got;
      for (t.First(); !t.Eof(); t.Next()) got.push_back(t.FieldByName("NAME").AsString());
      EXPECT_EQ(got, c.rows);
      t.Append();
      t.FieldByName("NAME").SetAsString("МКС Ёлкин");
      t.Post();
      t.Close();
    }
    // Read back in the code page of the text (the mark, where it is right).
    const std::string page = c.want == tx::CodePage::Cp1251 ? "cp1251" : "cp866";
    r = Python(dir, "read.py", R"(import dbf, sys
t = dbf.Table(sys.argv[1], codepage=')" + page + R"('); t.open()
print('|'.join(r.name.strip() for r in t))
)", "STG.DBF");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, joined + "МКС Ёлкин\n");
    // The mark stays as it was: the file keeps saying what the tool that wrote it said.
    if (c.mark >= 0) {
      EXPECT_EQ(static_cast<unsigned char>(ReadFileBytes(dir / "STG.DBF")[29]), c.mark);
    }
  }
}

}  // namespace
