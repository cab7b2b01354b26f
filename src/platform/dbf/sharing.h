#pragma once
// Tables shared with other programs, changes of several tables that happen together, and
// the end of a command.
//
// Locks. Every table file carries fcntl open-file-description byte-range locks far past its
// data (offsets from 0x7FFFFFF0 on, so that the mandatory byte-range locks of SMB
// servers never block reading the rows):
//   - the open lock: shared while a table is open, exclusive for an exclusive open and for
//     Zap, Pack and SortOn; a step that cannot have it throws dbf::InUse naming the table;
//   - the write lock: exclusive, for the moment of one append or edit (or for a WriteLock
//     or a Transaction), shared while rows are read in;
//   - the alone lock (0x7FFFFFF2): held by the program that waits for the open lock
//     exclusively; a second program wanting the table alone meanwhile gives up at once
//     rather than both waiting on each other's open lock.
// These locks are kept by local Linux file systems, NFS (v4, and v3 with lockd) and SMB/CIFS
// mounts that pass byte-range locks to the server (not mounted with `nobrl`, NFS not with
// `nolock`/`local_lock`); where the file system refuses locks altogether the tables work as
// for one user. A lock dies with the process that held it.
//
// Change mark. Every append and edit of this engine updates the header (row count, date,
// and a change counter in the reserved bytes 16-19); an instance compares the header it
// knows with the file's to see that another program changed the table, and reads in the
// new and changed rows. Byte 20 is set while a transaction's journal is being applied.
//
// Appends are crash-safe for other readers: the row's bytes go first with the old end mark
// still in front of them, then the deletion mark '*', then the row count, then the row's own
// deletion mark, so a killed append leaves no row (at most a deleted one) that any DBF reader
// shows.
#include <chrono>
#include <filesystem>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/table.h"

namespace dbf {

namespace detail {
struct PatientSettings;
}

// Holds the write lock of an open file table, so that no other program appends to or edits
// the file meanwhile; rows other programs added are read in when it is taken. For a key
// computed from the rows and the append that uses it (the next Ident). Locks nest; a memory
// table needs none. Waits up to a few seconds for another program's write and throws
// dbf::InUse when it does not end.
class WriteLock {
 public:
  // `oneMark`: the change mark of the edits made under it is written once, as it ends.
  explicit WriteLock(Table& table, bool oneMark = false);
  ~WriteLock();
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  std::shared_ptr<void> store_;
  bool oneMark_ = false;
};

// The write lock of a walk that edits row after row, held in turns: Turn() at each row
// keeps it for a few tens of milliseconds and then lets it go for a moment, so that the
// walk's edits cost no lock and no check of the file each, and another program's edit
// waits no longer than a turn.
class WriteLockInTurns {
 public:
  explicit WriteLockInTurns(Table& table);
  ~WriteLockInTurns();
  WriteLockInTurns(const WriteLockInTurns&) = delete;
  WriteLockInTurns& operator=(const WriteLockInTurns&) = delete;
  // Throws dbf::Error when an edit of the turn before did not reach the file.
  void Turn() {
    const auto now = std::chrono::steady_clock::now();
    if (lock_ && now - since_ < kTurn) return;
    Relock(now);
  }
  // The end of the walk: lets the lock go and throws dbf::Error when an edit of it did not
  // reach the file. Without it (an exception) the fault is said by the next sync.
  void Finish();

 private:
  void Relock(std::chrono::steady_clock::time_point now);
  friend void LetWalkLocksGo();
  static constexpr std::chrono::milliseconds kTurn{50};
  Table& table_;
  std::optional<WriteLock> lock_;
  std::shared_ptr<void> store_;  // of the turns so far, for their faults
  std::chrono::steady_clock::time_point since_;
};

// Lets go of the locks of this thread's WriteLockInTurns until their next turn: whatever waits
// for the user (a box, a modal window, a file dialog) calls it, so that no other program
// waits on the user.
void LetWalkLocksGo();

// Appends of one walk written together: holds the write lock like WriteLock, and the rows
// appended meanwhile reach the file in blocks of a few megabytes and at Finish, in the
// order of single appends (so a killed program leaves no half row), with one write of each
// kind per block instead of several per row. Other components of this process see the rows
// at once; other programs see them when a block is written. Without Finish (an exception)
// the destructor writes them, keeping quiet about a fault.
class AppendBatch {
 public:
  explicit AppendBatch(Table& table);
  ~AppendBatch();
  // Writes the rows and releases the lock; throws dbf::Error on a write fault.
  void Finish();
  AppendBatch(const AppendBatch&) = delete;
  AppendBatch& operator=(const AppendBatch&) = delete;

 private:
  std::shared_ptr<void> store_;
};

// Edits of one walk written together: while it lives, the rows the walk edits in `table`
// change in memory at once and reach the file sorted by row, rows near each other in one
// write, at the end of a turn of about a second (the write lock is held from the walk's
// first edit to then: Turn at every step), when the walk lets its locks go
// (LetWalkLocksGo) and at Finish. A
// walk that marks every account so writes the table in a few writes instead of two a mark,
// and another program waits for the lock no longer than a turn. A walk that edits nothing
// takes no lock. Without Finish (an exception) the destructor writes them, keeping quiet
// about a fault (the next sync says it).
class EditBatch {
 public:
  explicit EditBatch(Table& table);
  ~EditBatch();
  // At each step of the walk: the edits are written and the lock let go once it was held
  // for a turn, also while the walk edits nothing (a long print after a mark).
  void Turn();
  // Writes the edits and lets the lock go; throws dbf::Error when one did not reach the file
  // (it leaves memory too).
  void Finish();
  EditBatch(const EditBatch&) = delete;
  EditBatch& operator=(const EditBatch&) = delete;

 private:
  friend void LetWalkLocksGo();
  void Enlist();  // for LetWalkLocksGo
  std::shared_ptr<void> store_;
};

// A change of several tables that happens as a whole. While a transaction is open, the rows
// posted, appended and deleted in file tables change in memory at once (every component of
// this process sees them) but reach the files only at Commit: the journal (a file
// "tx-<pid>-<n>.dbj" in `folder`, holding the new rows of every table) is written and
// synced, then the tables, then the journal is removed. Each table the transaction writes is
// write-locked from its first change to the end, so other programs wait for it.
//
// Ending without Commit (an exception) puts the rows in memory back and leaves the files as
// they were. A program killed at any moment leaves either the old or the new rows: the next
// RecoverFolder finishes a complete journal and drops an incomplete one. Transactions nest:
// an inner one joins the outer. One thread only, like the rest of the engine.
//
// The tables are written one after another, so a reader that does not wait for the locks
// (another DBF tool, or anyone after the program was killed half way) may see some of them
// changed and others not yet. A change whose rows refer to the rows of one table (ledger
// rows to their account) names that table with Lead: the rows it gains reach its file
// before any other table is written, the rows it loses after all of them (also when
// RecoverFolder finishes the change), so that no reader ever sees a row whose owner is
// missing.
class Transaction {
 public:
  explicit Transaction(const std::filesystem::path& folder);
  ~Transaction();
  // Makes the open table `t` the one the other tables' rows refer to (see above); in a
  // nested transaction, for the outer one. The last call holds.
  void Lead(Table& t);
  // `step` (which must not throw) runs in Commit once the change is sure to be made, before
  // the tables are written: what must go with the change, such as the file it was taken
  // from, goes there, so that a program stopped at any moment leaves both or neither. The
  // last call holds.
  void WhenCertain(std::function<void()> step);
  // Writes the changes. On a fault it throws dbf::Error and the files stay as before (the
  // rows in memory are put back as well).
  void Commit();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

 private:
  bool outer_ = false;
  bool done_ = false;
};

// True while a Transaction is open.
bool InTransaction();

// Waiting for other programs. A step that finds a table held by another program (being
// written, or had alone for a pack) waits a few seconds and then throws dbf::InUse. While a
// PatientWait lives, reading and writing rows (and a shared open) wait up to `boundMs`
// instead, for a long write of another program such as an import of thousands of rows; an
// exclusive step keeps its short wait. `notice` is told the table's file once a wait has
// lasted a moment, and an empty text when that wait is over, so that a window can say what
// the program waits for. PatientWaits nest; the innermost holds.
class PatientWait {
 public:
  PatientWait(int boundMs, std::function<void(const std::string& table)> notice);
  ~PatientWait();
  PatientWait(const PatientWait&) = delete;
  PatientWait& operator=(const PatientWait&) = delete;

 private:
  detail::PatientSettings* settings_;
};

// Finishes or drops the journals that killed programs left in `folder` (not those of running
// programs). Call it when a year is opened, before its tables. Returns the file names of the
// tables it wrote; throws dbf::Error when a journal cannot be applied (it is kept for the
// next try).
std::vector<std::string> RecoverFolder(const std::filesystem::path& folder);

// Removes what whole-table rewrites (Pack, Zap, SortOn, CreateFile) of killed programs left
// beside their tables in `folder` ("<table>.tmp~"): a copy goes at once when no program has
// its table alone (a rewrite holds its table alone while it writes); one whose table is
// missing, whose table another program holds alone, or whose writer still holds it, is left
// (to os::RemoveLeftovers). The copies of replaced tables that a program which ended in a
// command kept (".<table>.<pid>-<n>-<k>.undo~") go too, once no running program holds them.
void RemoveLeftRewrites(const std::filesystem::path& folder);

// What lies in a table file past the rows its header counts. Such bytes are no part of the
// table (every reader reads the counted rows only), but they may be a user's rows: another
// DBF tool stopped in the middle of an append leaves whole rows the count does not hold yet.
// The engine's own unfinished appends leave nothing of the kind: their rows are marked
// deleted, or hidden behind the old end mark, until the count holds them.
struct UncountedTail {
  std::uint64_t bytes = 0;   // past the counted rows, not counting one end mark
  std::uint32_t rows = 0;    // whole rows among them that are not marked deleted
  bool cut = true;           // SetAsideUncountedTail: cut from the table, not only copied
};

// What lies in `table` past its counted rows that is more than the engine's own unfinished
// appends, an end mark or padding; nothing when there is no such thing (or no such file). A
// table whose header the opening refuses as damaged (a record length that does not hold its
// fields, a header length that holds no field list) has no such thing: its bytes past a
// wrong count are damage, not rows. A look without locks: SetAsideUncountedTail looks again
// under the write lock.
std::optional<UncountedTail> FindUncountedTail(const std::filesystem::path& table);

// Sets aside what lies in `table` past its counted rows when it is more than the engine's own
// unfinished appends, an end mark or padding (and the header is not damaged): the whole file
// is first written to `copy` (and synced), then, when no other program has the table open,
// the table is cut after its counted rows (the end mark written after them); the counted
// rows are not touched. While another program has it open the table is left as it is (`cut`
// false): the copy keeps the rows that the next append of any program writes over. Returns
// what was set aside, or nothing when there was nothing to set aside or another program kept
// writing to the table (it is then left as it is, for a later opening). Throws dbf::Error
// when the copy cannot be written (the table is then untouched).
std::optional<UncountedTail> SetAsideUncountedTail(const std::filesystem::path& table, const std::filesystem::path& copy);

// Commands. The window layer runs every command between BeginCommand and EndCommand, or
// FailCommand when the command failed. BeginCommand makes the next walk (First/Last) of every
// table look for changes of other programs, and starts the command's record of what it writes
// to table files: the bytes of every row it changes as they were and as it wrote them, the
// rows it appends, and the file a whole-table rewrite (Zap, Pack, SortOn, CreateFile) replaced
// (kept under a hidden name beside the table until the command ends). Commands nest (a modal
// window's buttons are commands of their own): an inner command that ends joins its outer
// one (its record goes on the end of the outer's, so that the outer's failure puts it back
// too); one that fails puts back its own writes and the outer goes on. Memory tables are no
// part of the record: they hold a command's own work, not the year's data.
//
// EndCommand syncs the files written since (fsync), so a command's edits are on disk when it
// ends, and drops its record (an outermost command's): what it wrote stays. Throws
// dbf::Error when a file cannot be synced (the record is dropped all the same).
void BeginCommand();
void EndCommand();

// What putting back the writes of a failed command came to.
struct TakenBack {
  bool wrote = false;  // the command had written to table files
  // Everything it wrote is as it was before it (a field another program, or a later command,
  // changed since stays as that one left it). False: see `fault`.
  bool whole = true;
  // What could not be put back and why, and every table left changed, in the user's words;
  // empty when whole.
  std::string fault;
  std::vector<std::string> changed;  // the tables left changed (their files), when not whole
};

// Ends the innermost command as failed: puts every table file it wrote back as it was before
// the command, newest change first, under each table's write lock, and drops its record. All
// or nothing: every table is locked and looked at first, and when one cannot be put back
// (another program holds it, a rewritten one cannot come back) none is, each stays as the
// command left it; a write the disk refuses on the way stops the put-back and what it had
// put back is written again as the command left it. `fault` then names every such table.
//   - An edited field is put back only where the file still holds the bytes this program
//     wrote; a later edit of another program (or of a later command) stays.
//   - Rows it appended are cut off while the table still ends with them, and marked deleted
//     where other rows follow them.
//   - A file it replaced as a whole is put back when no other program wrote to the new one
//     or has it open; the rows of the new one are then gone as the command's other changes.
//   - A transaction it committed is taken back the same way (also one whose commit failed
//     half way, whose journal is then removed).
//   - What a failed append left past the table's count (its rows over the end mark) is cut.
// Every component on a table put back shows the rows as the file holds them then, and a
// row left in edit or insert state since the command began is cancelled. Never throws.
// Without a command running it does nothing.
TakenBack FailCommand();
// The same for a command that catches a fault itself and then says that it failed: puts
// back what the command wrote so far; the command goes on with an empty record. Call it
// outside any Transaction, AppendBatch and WriteLockInTurns.
TakenBack TakeBackCommand();
// Makes what the commands running now wrote so far final (an inner command's with its outer
// ones': they are one unit): syncs the files as EndCommand does and empties their records,
// so that a later failure leaves it. For a step that must stay whatever follows (the
// carry-over into a new year, marked done on disk). With `sync` AtCommandEnd the records go
// but the files are synced when the command ends, with its later writes: a run of files
// that each mark rows of one table (a file per tax office) then sends that table to the
// disk once, not once a file.
enum class KeptSync { Now, AtCommandEnd };
void KeepCommandWrites(KeptSync sync = KeptSync::Now);
// Notes that the running command is about to write, replace or delete `path`, a file beside
// the tables that no table write covers (a tax side file, a labour book, a settings file, a
// file a command makes): a failure of the command (FailCommand, TakeBackCommand) puts it back
// as it was before the command's first note of it, or removes it when there was none, so that
// a command put back leaves no file of its half done. Ends with the command as its table
// writes do (KeepCommandWrites too). Nothing without a command running. Throws dbf::Error
// when the file cannot be read (nothing is then written).
void NoteFileOfCommand(const std::filesystem::path& path);
// Syncs the files the commands running now wrote so far, as EndCommand does, and leaves their
// records as they are: before the user is told that the work is done while the command
// still runs. Throws dbf::Error naming the first file that cannot be synced.
void SyncCommandWrites();

namespace testing {
// Fault injection for kill tests: the process ends with _exit(86) just before its n-th
// write to a table or journal file (n >= 1; 0 switches it off). The environment variable
// TX_DBF_DIE_AT_WRITE sets it at start.
void DieAtWrite(long n);
// Writes done so far (counted whether or not a fault is set).
long WritesSoFar();
// Fault injection for failed commands: the writes numbered n to n + count - 1 (as WritesSoFar
// counts them, n >= 1; 0 switches it off) fail as on a full disk (ENOSPC), so the engine
// throws dbf::Error as a real fault would.
void FailAtWrite(long n, long count = 1);
// How long a put-back waits for a table's write lock that another program holds (ms; 0: as
// long as any write waits).
void PutBackLockWait(int ms);
// Called once at the start of every put-back (FailCommand, TakeBackCommand) that has
// something to put back, before any table is locked; none when empty.
void BeforePutBack(std::function<void()> hook);
// Watches the commands for a test that checks what a failed one leaves: `begun` once a command
// started its record, `putBack` once the writes of a failed command (FailCommand,
// TakeBackCommand) were put back, `ended` once a command ended (after `putBack` for
// FailCommand), `kept` once KeepCommandWrites made the writes so far final. Empty: none.
struct CommandWatch {
  std::function<void()> begun;
  std::function<void(const TakenBack&)> putBack;
  std::function<void()> ended;
  std::function<void()> kept;
};
void WatchCommands(CommandWatch watch);
// The n-th row a table takes into its memory from now on (n >= 1; 0 switches it off) is
// refused as an allocation the system refuses (std::bad_alloc).
void RefuseMemoryAt(long n);
// In a child made by fork(): forgets the tables the parent had open, so that the child opens
// files anew (with locks of its own) like a separate program.
void AfterFork();
// The files of the tables open in this process now.
std::vector<std::filesystem::path> OpenFiles();
}  // namespace testing

}  // namespace dbf
