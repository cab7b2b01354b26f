// A command that fails (dbf::FailCommand) leaves every table file it wrote as it was before
// it: rows edited, appended, deleted, batches, a walk's edits, committed transactions,
// whole-table rewrites. What another program (a child process) changed meanwhile stays, and
// what cannot be put back is said, never thrown.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>

#include "platform/dbf/fixtures.h"
#include "platform/dbf/programs.h"
#include "platform/dbf/sharing.h"
#include "platform/dbf/table.h"
#include "platform/text/strings.h"
#include "support/disk_table.h"

using namespace dbftest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// The table as its file holds it: the header's count, then every counted row (deleted ones
// marked "*") as IDENT|FAM|POZ|PRIZ.
std::string Disk(const std::filesystem::path& file) {
  const testsupport::DiskTable t = testsupport::ReadDiskTable(file);
  std::string out = "count " + std::to_string(t.count) + "\n";
  for (const auto& r : t.rows)
    out += std::string(r.deleted ? "*" : " ") + tx::Trim(r.fields.at("IDENT")) + "|" + r.fields.at("FAM") + "|" +
           tx::Trim(r.fields.at("POZ")) + "|" + r.fields.at("PRIZ") + "\n";
  return out;
}

// The live rows a component shows, in its order, as IDENT|POZ.
std::string Shown(dbf::Table& t) {
  std::string out;
  for (t.First(); !t.Eof(); t.Next()) out += t.FieldByName("IDENT").AsString() + "|" + t.FieldByName("POZ").AsString() + " ";
  return out;
}

void Edit(dbf::Table& t, int recno, const char* field, const dbf::Value& v) {
  t.SetRecNo(recno);
  t.Edit();
  t.FieldByName(field).SetValue(v);
  t.Post();
}

void AddRow(dbf::Table& t, double ident, const std::string& fam) {
  t.Append();
  t.FieldByName("IDENT").SetAsFloat(ident);
  t.FieldByName("FAM").SetAsString(fam);
  t.Post();
}

// In one transaction led by the accounts: the first account and its ledger row go, a new
// account comes with its ledger row.
void ReplaceAccount(dbf::Table& acc, dbf::Table& led, const std::filesystem::path& dir) {
  dbf::Transaction tx(dir);
  tx.Lead(acc);
  led.SetRecNo(1);
  led.Delete();
  acc.SetRecNo(1);
  acc.Delete();
  AddRow(acc, 0.04, "Новикова");
  AddRow(led, 0.04, "Новикова");
  tx.Commit();
}

// No copy of a replaced table is left beside it.
std::string KeptCopies(const std::filesystem::path& dir) {
  std::string out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().find("undo~") != std::string::npos) out += e.path().filename().string() + " ";
  return out;
}

}  // namespace

// Each case changes the table in a command and fails it: the file and the component are
// then as before, and the command's box may say that nothing changed.
TEST(DbfCommand, AFailedCommandPutsEveryKindOfWriteBack) {
  struct Case {
    const char* name;
    std::function<void(dbf::Table&, const std::filesystem::path&)> change;
    bool alone = false;  // a whole-table step: no other component on the file
  };
  const std::vector<Case> cases = {
      {"edits and a deletion",
       [](dbf::Table& t, const std::filesystem::path&) {
         Edit(t, 1, "FAM", std::string("Иванова"));
         Edit(t, 2, "POZ", 20.0);
         Edit(t, 2, "POZ", 21.0);  // the same field twice
         t.SetRecNo(3);
         t.Delete();
       }},
      {"appended rows", [](dbf::Table& t, const std::filesystem::path&) {
         AddRow(t, 0.04, "Новикова");
         AddRow(t, 0.05, "Smith & Co");
       }},
      {"a deleted row recalled", [](dbf::Table& t, const std::filesystem::path&) {
         t.SetShowDeleted(true);
         t.SetRecNo(4);
         t.Recall();
         t.SetShowDeleted(false);
       }},
      {"a batch of appends", [](dbf::Table& t, const std::filesystem::path&) {
         dbf::AppendBatch batch(t);
         for (int i = 0; i < 50; ++i) AddRow(t, 1 + i * 0.01, "Пакет-" + std::to_string(i));
         batch.Finish();
       }},
      {"a walk's edits in turns", [](dbf::Table& t, const std::filesystem::path&) {
         dbf::WriteLockInTurns lock(t);
         int pos = 100;
         for (t.First(); !t.Eof(); t.Next()) {
           lock.Turn();
           t.Edit();
           t.FieldByName("POZ").SetAsInteger(pos++);
           t.FieldByName("PRIZ").SetAsBoolean(true);
         }
         t.Post();
         lock.Finish();
       }},
      {"a walk's marks in an edit batch", [](dbf::Table& t, const std::filesystem::path&) {
         dbf::EditBatch marks(t);
         int pos = 100;
         for (t.First(); !t.Eof(); t.Next()) {
           marks.Turn();
           t.Edit();
           t.FieldByName("POZ").SetAsInteger(pos++);
           t.FieldByName("PRIZ").SetAsBoolean(true);
         }
         t.Post();
         marks.Finish();
       }},
      {"an edit batch ended by a fault of the walk", [](dbf::Table& t, const std::filesystem::path&) {
         // The walk's step throws: the batch writes its marks as the fault leaves it.
         try {
           dbf::EditBatch marks(t);
           for (t.First(); !t.Eof(); t.Next()) {
             marks.Turn();
             t.Edit();
             t.FieldByName("PRIZ").SetAsBoolean(true);
             t.Post();
             if (t.FieldByName("IDENT").AsFloat() > 0.015) throw std::runtime_error("шаг обхода");
           }
         } catch (const std::runtime_error&) {
         }
       }},
      {"a committed transaction", [](dbf::Table& t, const std::filesystem::path& dir) {
         dbf::Transaction tx(dir);
         tx.Lead(t);
         Edit(t, 1, "POZ", 10.0);
         t.SetRecNo(2);
         t.Delete();
         AddRow(t, 0.06, "О'Новый");
         tx.Commit();
       }},
      {"a pack after deletions", [](dbf::Table& t, const std::filesystem::path&) {
         t.SetRecNo(1);
         t.Delete();
         Edit(t, 3, "POZ", 30.0);
         t.Pack();
         Edit(t, 1, "FAM", std::string("После сжатия"));
       },
       true},
      {"a zap", [](dbf::Table& t, const std::filesystem::path&) {
         Edit(t, 2, "POZ", 22.0);
         t.Zap();
         AddRow(t, 0.07, "Одна");
       },
       true},
      {"a sort", [](dbf::Table& t, const std::filesystem::path&) { t.SortOn("FAM", true); }, true},
      {"a new file over the table", [](dbf::Table& t, const std::filesystem::path& dir) {
         t.Close();
         dbf::Table::CreateFile(dir / "sps_ls.dbf", Accounts());
         OpenAt(t, dir, "sps_ls.dbf");
         AddRow(t, 0.08, "Заново");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto rows = ThreeAccounts();
    rows.push_back({{"IDENT", 0.09}, {"FAM", std::string("Удаленный")}, {"POZ", 9.0}});
    MakeTable(dir.path(), "sps_ls.dbf", Accounts(), rows);
    {
      dbf::Table t;
      OpenAt(t, dir.path(), "sps_ls.dbf");
      t.SetRecNo(4);
      t.Delete();
    }
    const auto file = dir / "sps_ls.dbf";
    const std::string before = Disk(file);
    const std::string bytes = testsupport::ReadFileBytes(file);
    dbf::Table t("AdsSpsLs"), other("Grid");
    OpenAt(t, dir.path(), "sps_ls.dbf");
    if (!c.alone) OpenAt(other, dir.path(), "sps_ls.dbf");
    const std::string shown = Shown(t);
    dbf::BeginCommand();
    c.change(t, dir.path());
    ASSERT_NE(Disk(file), before) << "the case changes nothing";
    const dbf::TakenBack back = dbf::FailCommand();
    EXPECT_TRUE(back.wrote);
    EXPECT_TRUE(back.whole) << back.fault;
    EXPECT_EQ(Disk(file), before);
    EXPECT_EQ(testsupport::ReadFileBytes(file).size(), bytes.size()) << "rows cut off, nothing past them";
    EXPECT_FALSE(dbf::FindUncountedTail(file).has_value());
    if (!t.Active()) OpenAt(t, dir.path(), "sps_ls.dbf");
    EXPECT_EQ(Shown(t), shown);
    if (other.Active()) {
      EXPECT_EQ(Shown(other), shown);
    }
    EXPECT_EQ(KeptCopies(dir.path()), "");
    // The table works on: another program and this one write to it.
    EXPECT_EQ(InChild([&] {
                dbf::Table u;
                OpenAt(u, dir.path(), "sps_ls.dbf");
                AddRow(u, 0.10, "Другая программа");
              }),
              0);
    dbf::BeginCommand();
    AddRow(t, 0.11, "Эта программа");
    dbf::EndCommand();
    EXPECT_EQ(t.RecordCount(), 5);
  }
}

// What another program changed after the command stays: its edit of a field the command
// also changed, its edits of other fields, a row it appended after the command's rows.
TEST(DbfCommand, AnotherProgramsLaterChangesStay) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  const auto file = dir / "sps_ls.dbf";
  dbf::Table t;
  OpenAt(t, dir.path(), "sps_ls.dbf");
  dbf::BeginCommand();
  Edit(t, 1, "FAM", std::string("Команда"));
  Edit(t, 2, "POZ", 20.0);
  AddRow(t, 0.04, "Добавлена командой");
  ASSERT_EQ(InChild([&] {
              dbf::Table u;
              OpenAt(u, dir.path(), "sps_ls.dbf");
              Edit(u, 1, "FAM", std::string("Другая"));
              Edit(u, 2, "FAM", std::string("Тоже другая"));
              AddRow(u, 0.05, "Добавлена другой");
            }),
            0);
  const dbf::TakenBack back = dbf::FailCommand();
  EXPECT_TRUE(back.wrote);
  EXPECT_TRUE(back.whole) << back.fault;
  const testsupport::DiskTable d = testsupport::ReadDiskTable(file);
  ASSERT_EQ(d.count, 5u) << "the command's row cannot be cut from under the other's";
  EXPECT_EQ(tx::Decode(d.rows[0].fields.at("FAM"), tx::CodePage::Cp866), "Другая");
  EXPECT_EQ(tx::Decode(d.rows[1].fields.at("FAM"), tx::CodePage::Cp866), "Тоже другая");
  EXPECT_EQ(tx::Trim(d.rows[1].fields.at("POZ")), "2");
  EXPECT_TRUE(d.rows[3].deleted) << "the command's row is deleted";
  EXPECT_FALSE(d.rows[4].deleted);
  EXPECT_EQ(Shown(t), "0.01|1 0.02|2 0.03|3 0.05| ");
}

// Commands nest (the buttons of a modal window): an inner command that ends joins its outer
// one, whose failure then puts back the inner's writes too (a row it appended, a table it
// rewrote); an inner one that fails takes back its own only, and the outer goes on.
TEST(DbfCommand, AnInnerCommandJoinsItsOuterCommand) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  MakeTable(dir.path(), "pn2010.dbf", Accounts(), ThreeAccounts());
  const std::string before = Disk(dir / "sps_ls.dbf") + Disk(dir / "pn2010.dbf");
  const auto size = std::filesystem::file_size(dir / "sps_ls.dbf");
  dbf::Table t, led;
  OpenAt(t, dir.path(), "sps_ls.dbf");
  OpenAt(led, dir.path(), "pn2010.dbf");
  dbf::BeginCommand();
  Edit(t, 1, "POZ", 10.0);
  dbf::BeginCommand();
  Edit(t, 2, "POZ", 20.0);
  Edit(t, 1, "POZ", 11.0);
  AddRow(t, 0.04, "Новикова");
  led.Zap();
  AddRow(led, 0.04, "Новикова");
  dbf::EndCommand();
  dbf::BeginCommand();
  Edit(t, 3, "POZ", 30.0);
  EXPECT_TRUE(dbf::FailCommand().whole);
  EXPECT_EQ(Shown(t), "0.01|11 0.02|20 0.03|3 0.04| ") << "the inner command that failed took back its own";
  dbf::BeginCommand();
  Edit(t, 3, "POZ", 31.0);
  dbf::EndCommand();
  const dbf::TakenBack back = dbf::FailCommand();
  EXPECT_TRUE(back.wrote && back.whole) << back.fault;
  EXPECT_EQ(Shown(t), "0.01|1 0.02|2 0.03|3 ");
  EXPECT_EQ(Shown(led), "0.01|1 0.02|2 0.03|3 ");
  EXPECT_EQ(Disk(dir / "sps_ls.dbf") + Disk(dir / "pn2010.dbf"), before);
  EXPECT_EQ(std::filesystem::file_size(dir / "sps_ls.dbf"), size);
  EXPECT_EQ(KeptCopies(dir.path()), "");

  // What an inner command makes final stays with everything before it, whatever follows.
  dbf::BeginCommand();
  Edit(t, 1, "POZ", 10.0);
  dbf::BeginCommand();
  Edit(t, 2, "POZ", 20.0);
  dbf::KeepCommandWrites();
  Edit(t, 3, "POZ", 30.0);
  dbf::EndCommand();
  Edit(t, 3, "POZ", 33.0);
  EXPECT_TRUE(dbf::FailCommand().whole);
  EXPECT_EQ(Shown(t), "0.01|10 0.02|20 0.03|3 ");
}

// A row the failed command began to edit or add and did not post is cancelled; one a
// component was editing before the command began stays as it is. Memory tables are no
// part of the record.
// Files beside the tables that a command noted come back as they were before its first note
// when it fails: one it replaced with its bytes, one it made taken away, one it deleted made
// again. An inner command's notes join its outer one's, the outer's first bytes holding; a
// command that ends, or keeps its writes, leaves them.
TEST(DbfCommand, TheFilesACommandNotedComeBackWhenItFails) {
  TempDir dir;
  const auto replaced = dir / "1.rez", made = dir / "2.rez", deleted = dir / "1.15";
  auto lay = [&] {
    WriteFileBytes(replaced, "before");
    std::filesystem::remove(made);
    WriteFileBytes(deleted, "kept");
  };
  auto change = [&] {
    dbf::NoteFileOfCommand(replaced);
    WriteFileBytes(replaced, "after");
    dbf::NoteFileOfCommand(made);
    WriteFileBytes(made, "new");
    dbf::NoteFileOfCommand(deleted);
    std::filesystem::remove(deleted);
  };
  auto expectBefore = [&] {
    EXPECT_EQ(ReadFileBytes(replaced), "before");
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_EQ(ReadFileBytes(deleted), "kept");
  };
  lay();
  dbf::BeginCommand();
  change();
  dbf::NoteFileOfCommand(replaced);  // a second note keeps the first bytes
  WriteFileBytes(replaced, "again");
  dbf::TakenBack back = dbf::FailCommand();
  EXPECT_TRUE(back.wrote && back.whole) << back.fault;
  expectBefore();

  // Inner commands: one that ends joins the outer; the outer's failure puts it back.
  lay();
  dbf::BeginCommand();
  dbf::NoteFileOfCommand(replaced);
  WriteFileBytes(replaced, "outer");
  dbf::BeginCommand();
  change();
  dbf::EndCommand();
  back = dbf::FailCommand();
  EXPECT_TRUE(back.whole) << back.fault;
  expectBefore();

  // Ended or kept: the files stay as the command left them.
  for (bool keep : {false, true}) {
    lay();
    dbf::BeginCommand();
    change();
    if (keep) {
      dbf::KeepCommandWrites();
      back = dbf::FailCommand();
      EXPECT_FALSE(back.wrote);
    } else {
      dbf::EndCommand();
    }
    EXPECT_EQ(ReadFileBytes(replaced), "after");
    EXPECT_EQ(ReadFileBytes(made), "new");
    EXPECT_FALSE(std::filesystem::exists(deleted));
  }
  // Without a command nothing is noted.
  lay();
  change();
  EXPECT_FALSE(dbf::FailCommand().wrote);
  EXPECT_EQ(ReadFileBytes(replaced), "after");
}

TEST(DbfCommand, EditsBegunInTheCommandAreCancelled) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  MakeTable(dir.path(), "pn2010.dbf", Accounts(), ThreeAccounts());
  dbf::Table a, b, m("Memory");
  OpenAt(a, dir.path(), "sps_ls.dbf");
  OpenAt(b, dir.path(), "pn2010.dbf");
  m.SetInMemory(Accounts());
  m.Open();
  b.SetRecNo(2);
  b.Edit();
  b.FieldByName("POZ").SetAsInteger(22);
  dbf::BeginCommand();
  a.Append();
  a.FieldByName("FAM").SetAsString("Не записана");
  AddRow(m, 0.01, "В памяти");
  const dbf::TakenBack back = dbf::FailCommand();
  EXPECT_FALSE(back.wrote);
  EXPECT_EQ(a.State(), dbf::TableState::Browse);
  EXPECT_EQ(a.RecordCount(), 3);
  EXPECT_EQ(b.State(), dbf::TableState::Edit);
  EXPECT_EQ(b.FieldByName("POZ").AsInteger(), 22);
  EXPECT_EQ(m.RecordCount(), 1);
  a.Close();  // posts nothing
  EXPECT_EQ(testsupport::ReadDiskTable(dir / "sps_ls.dbf").count, 3u);
}

// A rewritten table another program opened since cannot be put back: nothing of the
// command is put back (the ledger keeps its edit, as the command left it), and the fault
// names every table left changed.
TEST(DbfCommand, WhenOneTableCannotBePutBackNoneIs) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  MakeTable(dir.path(), "pn2010.dbf", Accounts(), ThreeAccounts());
  dbf::Table t, led;
  OpenAt(t, dir.path(), "sps_ls.dbf");
  OpenAt(led, dir.path(), "pn2010.dbf");
  dbf::BeginCommand();
  Edit(led, 1, "POZ", 100.0);
  t.SetRecNo(1);
  t.Delete();
  t.Pack();
  const std::string left = Disk(dir / "sps_ls.dbf") + Disk(dir / "pn2010.dbf");
  // Another program opens the packed table and keeps it open.
  dbf::TakenBack back;
  {
    Holder other(dir.path(), "sps_ls.dbf");
    back = dbf::FailCommand();
  }
  EXPECT_TRUE(back.wrote);
  EXPECT_FALSE(back.whole);
  EXPECT_NE(back.fault.find("открыта в другой программе"), std::string::npos) << back.fault;
  EXPECT_EQ(back.changed, (std::vector<std::string>{(dir / "pn2010.dbf").string(), (dir / "sps_ls.dbf").string()}));
  for (const auto& table : back.changed) EXPECT_NE(back.fault.find(table), std::string::npos) << back.fault;
  EXPECT_EQ(Disk(dir / "sps_ls.dbf") + Disk(dir / "pn2010.dbf"), left);
  EXPECT_EQ(Shown(led), "0.01|100 0.02|2 0.03|3 ");
  EXPECT_EQ(KeptCopies(dir.path()), "");
}

// The disk is gone while the writes are put back: the failure is said once, with the
// table's name and the reason, and nothing is thrown; the next command works.
TEST(DbfCommand, APutBackThatCannotWriteSaysSo) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  dbf::Table t;
  OpenAt(t, dir.path(), "sps_ls.dbf");
  dbf::BeginCommand();
  Edit(t, 1, "POZ", 10.0);
  AddRow(t, 0.04, "Новикова");
  dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + 1, LONG_MAX);
  dbf::TakenBack back;
  EXPECT_NO_THROW(back = dbf::FailCommand());
  dbf::testing::FailAtWrite(0);
  EXPECT_TRUE(back.wrote);
  EXPECT_FALSE(back.whole);
  EXPECT_NE(back.fault.find("Не удается вернуть прежние строки таблицы " + (dir / "sps_ls.dbf").string()),
            std::string::npos)
      << back.fault;
  EXPECT_NE(back.fault.find("нет свободного места"), std::string::npos) << back.fault;
  dbf::BeginCommand();
  Edit(t, 2, "POZ", 20.0);
  EXPECT_NO_THROW(dbf::EndCommand());
}

// A write that fails in the middle of a command (FailAtWrite at each of its writes in turn):
// the command's error, and every table back as before it, including a transaction whose
// commit failed after its journal was whole (the journal goes, the tables take writes).
TEST(DbfCommand, ACommandFailingAtAnyWriteLeavesTheTablesAsBefore) {
  auto command = [](const std::filesystem::path& dir) {
    dbf::Table acc("AdsSpsLs"), led("Pn2010");
    OpenAt(acc, dir, "sps_ls.dbf");
    OpenAt(led, dir, "pn2010.dbf");
    Edit(acc, 3, "PRIZ", true);
    ReplaceAccount(acc, led, dir);
    Edit(led, 2, "POZ", 200.0);
    dbf::AppendBatch batch(led);
    for (int i = 0; i < 5; ++i) AddRow(led, 0.04, "Строка-" + std::to_string(i));
    batch.Finish();
  };
  TempDir base;
  MakeTable(base.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  MakeTable(base.path(), "pn2010.dbf", Accounts(), ThreeAccounts());
  const std::string before = Disk(base / "sps_ls.dbf") + Disk(base / "pn2010.dbf");
  long total = 0;
  {
    TempDir dir;
    std::filesystem::copy(base.path(), dir.path(), std::filesystem::copy_options::recursive);
    const long from = dbf::testing::WritesSoFar();
    dbf::BeginCommand();
    command(dir.path());
    dbf::EndCommand();
    total = dbf::testing::WritesSoFar() - from;
  }
  ASSERT_GT(total, 10);
  std::string after;
  {
    TempDir dir;
    std::filesystem::copy(base.path(), dir.path(), std::filesystem::copy_options::recursive);
    command(dir.path());
    after = Disk(dir / "sps_ls.dbf") + Disk(dir / "pn2010.dbf");
  }
  int failed = 0;
  for (long n = 1; n <= total; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    TempDir dir;
    std::filesystem::copy(base.path(), dir.path(), std::filesystem::copy_options::recursive);
    dbf::BeginCommand();
    dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + n);
    std::string error;
    try {
      command(dir.path());
    } catch (const dbf::Error& e) {
      error = e.what();
    }
    dbf::testing::FailAtWrite(0);
    if (error.empty()) {
      // A write whose failure changes nothing (the removal of a journal already applied).
      dbf::EndCommand();
      EXPECT_EQ(Disk(dir / "sps_ls.dbf") + Disk(dir / "pn2010.dbf"), after);
      continue;
    }
    ++failed;
    EXPECT_NE(error.find("нет свободного места"), std::string::npos) << error;
    const dbf::TakenBack back = dbf::FailCommand();
    EXPECT_TRUE(back.whole) << back.fault;
    EXPECT_EQ(Disk(dir / "sps_ls.dbf") + Disk(dir / "pn2010.dbf"), before);
    // A failed append's bytes are cut too: the files end where they ended, with the end mark.
    for (const char* table : {"sps_ls.dbf", "pn2010.dbf"}) {
      const std::string now = testsupport::ReadFileBytes(dir / table), was = testsupport::ReadFileBytes(base / table);
      EXPECT_EQ(now.size(), was.size()) << table;
      EXPECT_EQ(now.back(), '\x1A') << table;
    }
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_NE(e.path().extension(), ".dbj") << "a journal stayed";
    EXPECT_EQ(KeptCopies(dir.path()), "");
    // The tables take the command again, whole.
    dbf::BeginCommand();
    EXPECT_NO_THROW(command(dir.path()));
    dbf::EndCommand();
    EXPECT_EQ(testsupport::ReadDiskTable(dir / "sps_ls.dbf").LiveCount(), 3u);
  }
  EXPECT_GE(failed, total - 1);

  // The same faults while another program writes to the ledger for the whole put-back: no
  // table is put back, each stays as the command left it, and the fault names them.
  dbf::testing::PutBackLockWait(50);
  int held = 0;
  for (long n = 1; n <= total; ++n) {
    SCOPED_TRACE("held, write " + std::to_string(n));
    TempDir dir;
    std::filesystem::copy(base.path(), dir.path(), std::filesystem::copy_options::recursive);
    dbf::BeginCommand();
    dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + n);
    bool threw = false;
    try {
      command(dir.path());
    } catch (const dbf::Error&) {
      threw = true;
    }
    dbf::testing::FailAtWrite(0);
    if (!threw) {
      dbf::EndCommand();
      continue;
    }
    const std::string left = Disk(dir / "sps_ls.dbf") + Disk(dir / "pn2010.dbf");
    bool journal = false;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) journal = journal || e.path().extension() == ".dbj";
    if (journal) {
      // A commit whose journal was whole: no other program writes the tables until the
      // put-back has finished it.
      EXPECT_TRUE(dbf::FailCommand().whole);
      continue;
    }
    dbf::TakenBack back;
    {
      Holder other(dir.path(), "pn2010.dbf", true);
      back = dbf::FailCommand();
    }
    if (back.whole) {
      // The command failed before it wrote to the ledger.
      EXPECT_EQ(Disk(dir / "sps_ls.dbf") + Disk(dir / "pn2010.dbf"), before);
      continue;
    }
    ++held;
    EXPECT_EQ(Disk(dir / "sps_ls.dbf") + Disk(dir / "pn2010.dbf"), left);
    EXPECT_NE(back.fault.find("Таблица " + (dir / "pn2010.dbf").string() + " занята другой программой"), std::string::npos)
        << back.fault;
    EXPECT_FALSE(back.changed.empty());
    for (const auto& table : back.changed) EXPECT_NE(back.fault.find(table), std::string::npos) << back.fault;
    EXPECT_EQ(KeptCopies(dir.path()), "");
  }
  dbf::testing::PutBackLockWait(0);
  EXPECT_GE(held, total / 2);
}

// The put-back's own writes fail one at a time (a disk that refuses a write now and then):
// each table is then either put back whole with the others, or all stay as the command left
// them; never one put back and another not.
TEST(DbfCommand, APutBackFailingAtAnyOfItsWritesLeavesAllOrNothing) {
  auto command = [](const std::filesystem::path& dir) {
    dbf::Table acc("AdsSpsLs"), led("Pn2010");
    OpenAt(acc, dir, "sps_ls.dbf");
    OpenAt(led, dir, "pn2010.dbf");
    Edit(acc, 3, "PRIZ", true);
    ReplaceAccount(acc, led, dir);
    led.Pack();
    Edit(led, 2, "POZ", 200.0);
    dbf::AppendBatch batch(led);
    for (int i = 0; i < 5; ++i) AddRow(led, 0.04, "Строка-" + std::to_string(i));
    batch.Finish();
  };
  TempDir base;
  MakeTable(base.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  MakeTable(base.path(), "pn2010.dbf", Accounts(), ThreeAccounts());
  auto state = [](const std::filesystem::path& dir) { return Disk(dir / "sps_ls.dbf") + Disk(dir / "pn2010.dbf"); };
  const std::string before = state(base.path());
  int refused = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE("put-back write " + std::to_string(n));
    TempDir dir;
    std::filesystem::copy(base.path(), dir.path(), std::filesystem::copy_options::recursive);
    dbf::Table acc("AdsSpsLs"), led("Pn2010");
    dbf::BeginCommand();
    command(dir.path());
    OpenAt(acc, dir.path(), "sps_ls.dbf");
    OpenAt(led, dir.path(), "pn2010.dbf");
    const std::string left = state(dir.path());
    const std::string shown = Shown(acc) + Shown(led);
    dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + n);
    const long from = dbf::testing::WritesSoFar();
    const dbf::TakenBack back = dbf::FailCommand();
    const bool hit = dbf::testing::WritesSoFar() - from >= 1 && !back.whole;
    dbf::testing::FailAtWrite(0);
    ASSERT_TRUE(back.wrote);
    if (back.whole) {
      EXPECT_EQ(state(dir.path()), before);
      EXPECT_EQ(KeptCopies(dir.path()), "");
      EXPECT_EQ(Shown(acc), "0.01|1 0.02|2 0.03|3 ");
      if (dbf::testing::WritesSoFar() - from < n) break;  // the fault came after the last write
      continue;
    }
    ASSERT_TRUE(hit);
    ++refused;
    EXPECT_EQ(state(dir.path()), left);
    EXPECT_EQ(Shown(acc) + Shown(led), shown) << "the components show the files";
    EXPECT_NE(back.fault.find("нет свободного места"), std::string::npos) << back.fault;
    EXPECT_EQ(back.changed.size(), 2u);
    EXPECT_EQ(KeptCopies(dir.path()), "");
    ASSERT_LT(n, 100);
  }
  EXPECT_GT(refused, 3);
}

// A put-back killed at any of its writes leaves no ledger row without its account for a
// reader of the files: the ledger's new rows go before the new account, the removed
// account comes back before its ledger row.
TEST(DbfCommand, APutBackKilledAtAnyWriteShowsNoRowWithoutItsAccount) {
  auto orphans = [](const std::filesystem::path& dir) {
    std::set<std::string> accounts;
    for (const auto& i : testsupport::ReadDiskTable(dir / "sps_ls.dbf").Live("IDENT")) accounts.insert(tx::Trim(i));
    std::string out;
    for (const auto& i : testsupport::ReadDiskTable(dir / "pn2010.dbf").Live("IDENT"))
      if (!accounts.count(tx::Trim(i))) out += i + ";";
    return out;
  };
  TempDir base;
  MakeTable(base.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  MakeTable(base.path(), "pn2010.dbf", Accounts(), ThreeAccounts());
  const std::string before = Disk(base / "sps_ls.dbf") + Disk(base / "pn2010.dbf");
  for (long n = 1;; ++n) {
    TempDir dir;
    std::filesystem::copy(base.path(), dir.path(), std::filesystem::copy_options::recursive);
    const int rc = InChild([&] {
      dbf::Table acc("AdsSpsLs"), led("Pn2010");
      OpenAt(acc, dir.path(), "sps_ls.dbf");
      OpenAt(led, dir.path(), "pn2010.dbf");
      dbf::BeginCommand();
      ReplaceAccount(acc, led, dir.path());
      dbf::testing::DieAtWrite(dbf::testing::WritesSoFar() + n);
      if (!dbf::FailCommand().whole) _exit(5);
    });
    EXPECT_EQ(orphans(dir.path()), "") << "killed at write " << n;
    if (rc == 0) {
      EXPECT_EQ(Disk(dir / "sps_ls.dbf") + Disk(dir / "pn2010.dbf"), before);
      EXPECT_GT(n, 3);
      break;
    }
    ASSERT_EQ(rc, 86);
    ASSERT_LT(n, 60);
  }
}

// A command that catches a fault itself takes back what it wrote since the part it keeps:
// KeepCommandWrites makes the writes so far final, TakeBackCommand puts back the later ones
// and the command goes on.
// The same whether the kept part is synced at once or with the command's end.
TEST(DbfCommand, ACommandKeepsOnePartAndTakesBackTheNext) {
  for (const dbf::KeptSync sync : {dbf::KeptSync::Now, dbf::KeptSync::AtCommandEnd}) {
    SCOPED_TRACE(sync == dbf::KeptSync::Now ? "synced now" : "synced at the end");
    TempDir dir;
    MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
    dbf::Table t;
    OpenAt(t, dir.path(), "sps_ls.dbf");
    dbf::BeginCommand();
    Edit(t, 1, "POZ", 10.0);
    dbf::KeepCommandWrites(sync);
    Edit(t, 2, "POZ", 20.0);
    AddRow(t, 0.04, "Новикова");
    const dbf::TakenBack back = dbf::TakeBackCommand();
    EXPECT_TRUE(back.wrote && back.whole) << back.fault;
    Edit(t, 3, "POZ", 30.0);
    EXPECT_TRUE(dbf::FailCommand().whole);
    EXPECT_EQ(Shown(t), "0.01|10 0.02|2 0.03|3 ");
    std::string onDisk;
    for (const auto& r : testsupport::ReadDiskTable(dir / "sps_ls.dbf").rows)
      onDisk += tx::Trim(r.fields.at("IDENT")) + "|" + tx::Trim(r.fields.at("POZ")) + " ";
    EXPECT_EQ(onDisk, "0.01|10 0.02|2 0.03|3 ");
  }
}

// A run of files, each marking its persons all over one table and kept for the end of the
// command (one file per tax office), sends the table's pages to the disk once: neither the
// part kept nor the walk's own writes start the disk on pages the next part marks again.
TEST(DbfCommand, PartsKeptForTheEndWriteATablesPagesToTheDiskOnce) {
  auto writtenBytes = [] {
    std::ifstream in("/proc/self/io");
    std::string key;
    double value = 0;
    while (in >> key >> value)
      if (key == "write_bytes:") return value;
    return -1.0;
  };
  TempDir dir;
  std::vector<Row> rows;
  for (int i = 1; i <= 30000; ++i) rows.push_back({{"IDENT", i * 0.01}, {"FAM", "Фамилия"}, {"POZ", double(i)}});
  MakeTable(dir.path(), "sps_ls.dbf", Accounts(), rows);
  const auto file = dir.path() / "sps_ls.dbf";
  {
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fsync(fd), 0);  // clean pages, as a table long on the disk
    ::close(fd);
  }
  {
    // Whether this file system counts the bytes a process makes dirty (tmpfs does not),
    // asked of a file of its own, so that marks not written cannot skip the test.
    const double probeFrom = writtenBytes();
    const int fd = ::open((dir.path() / "probe").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string page(4096, 'x');
    ASSERT_EQ(::write(fd, page.data(), page.size()), static_cast<ssize_t>(page.size()));
    ::close(fd);
    if (writtenBytes() <= probeFrom) GTEST_SKIP() << "this file system does not count the bytes a process makes dirty";
  }
  dbf::Table t;
  OpenAt(t, dir.path(), "sps_ls.dbf");
  auto mark = [&](int office) {
    dbf::EditBatch marks(t);
    for (t.First(); !t.Eof(); t.Next())
      if (t.RecNo() % 2 == office) {
        t.Edit();
        t.FieldByName("PRIZ").SetAsBoolean(true);
        t.Post();
      }
    marks.Finish();
    dbf::KeepCommandWrites(dbf::KeptSync::AtCommandEnd);
  };
  const double before = writtenBytes();
  dbf::BeginCommand();
  mark(1);
  const double first = writtenBytes() - before;
  EXPECT_GT(first, 0) << "the first part wrote nothing";
  mark(0);
  dbf::EndCommand();
  const double size = static_cast<double>(std::filesystem::file_size(file));
  EXPECT_LT(writtenBytes() - before, 1.5 * size) << "first part " << first << " bytes, the table " << size;
  std::string marks;
  for (const auto& r : testsupport::ReadDiskTable(file).rows) marks += r.fields.at("PRIZ");
  EXPECT_EQ(marks, std::string(30000, 'T'));
}

// After a part is kept, each table's writes are noted for that table again, whichever table
// the command writes first afterwards (a run of files, one per territory code, writes the
// print table and the account list in turn).
TEST(DbfCommand, AfterAKeptPartEveryTableIsNotedAsItself) {
  TempDir dir;
  MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
  MakeTable(dir.path(), "print.dbf", Accounts(), ThreeAccounts());
  dbf::Table accounts, print;
  OpenAt(accounts, dir.path(), "sps_ls.dbf");
  OpenAt(print, dir.path(), "print.dbf");
  dbf::BeginCommand();
  Edit(print, 1, "POZ", 10.0);
  Edit(accounts, 1, "POZ", 10.0);
  dbf::KeepCommandWrites();
  AddRow(accounts, 0.04, "Новикова");
  Edit(print, 2, "POZ", 20.0);
  Edit(accounts, 2, "POZ", 20.0);
  EXPECT_TRUE(dbf::FailCommand().whole);
  EXPECT_EQ(Shown(accounts), "0.01|10 0.02|2 0.03|3 ");
  EXPECT_EQ(Shown(print), "0.01|10 0.02|2 0.03|3 ");
  EXPECT_EQ(testsupport::ReadDiskTable(dir / "sps_ls.dbf").count, 3u);
}

// The copy of a replaced table that a program killed in the middle of its command left is
// removed when the year is opened, once no running program holds it: in the year's folder by
// the recovery of its journals, in the folders of print and reference tables by the cleanup
// of left rewrites.
TEST(DbfCommand, ACopyAKilledProgramKeptIsRemovedWhenTheYearOpens) {
  for (const auto& cleanup : std::vector<std::function<void(const std::filesystem::path&)>>{
           [](const std::filesystem::path& d) { dbf::RecoverFolder(d); }, dbf::RemoveLeftRewrites}) {
    TempDir dir;
    MakeTable(dir.path(), "sps_ls.dbf", Accounts(), ThreeAccounts());
    ASSERT_EQ(InChild([&] {
                dbf::Table t;
                OpenAt(t, dir.path(), "sps_ls.dbf");
                dbf::BeginCommand();
                t.Zap();
                if (KeptCopies(dir.path()).empty()) _exit(5);
                _exit(0);  // killed before its command ended
              }),
              0);
    EXPECT_NE(KeptCopies(dir.path()), "");
    cleanup(dir.path());
    EXPECT_EQ(KeptCopies(dir.path()), "");
  }
}
