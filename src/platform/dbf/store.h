#pragma once
// Internal to the table engine: the rows of one DBF file (or memory table) and its index
// tags, shared by every Table component that has the file open. Not for use outside
// src/platform/dbf.
//
// File format written and read (dBase III / FoxPro):
//   header 32 bytes: version (0x03 dBase III, 0x30 Visual FoxPro when I, B, Y or T fields are
//   present), last update YY MM DD, record count (uint32 LE), header length (uint16),
//   record length (uint16), byte 29 = code-page mark (0x65 cp866, 0xC9 windows-1251);
//   then one 32-byte descriptor per field (name 11 bytes NUL-padded, type, offset uint32,
//   length, decimals), 0x0D, and for Visual FoxPro 263 zero bytes; then the records, each
//   a deletion byte (' ' or '*') followed by the fields; then 0x1A.
//   C text blank-padded, N/F right-aligned numeric text, D "YYYYMMDD", L "T"/"F"/" ",
//   I int32 LE, B double LE, Y int64 LE of ten-thousandths, T int32 Julian day + int32
//   milliseconds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "platform/dbf/bytes.h"
#include "platform/dbf/expr.h"
#include "platform/dbf/row_buffer.h"
#include "platform/dbf/table.h"

namespace dbf::detail {

// Writes all n bytes at off, going on after short writes and EINTR.
bool WriteAllAt(int fd, const char* p, std::size_t n, off_t off);
// Reads n bytes of the file at off into p, going on after short reads and EINTR; throws
// dbf::Error naming `what` when the file has fewer or cannot be read.
void ReadAllAt(int fd, char* p, std::size_t n, off_t off, const std::string& what);
// Today's date into a header's bytes 1 to 3, where a table keeps the date of its last change.
void StampDate(char* header);

// The I, B, Y and T fields (and ShortInt): binary values, zero bytes when empty, and the
// reason for the Visual FoxPro header.
bool IsBinaryType(FieldType t);

struct Layout {
  std::vector<FieldDef> defs;  // as callers see them (names upper case)
  std::vector<int> offsets;    // byte offset in the record (the deletion byte is 0)
  std::vector<int> lengths;
  int recordLength = 1;
  std::string blank;           // an empty record

  static Layout FromDefs(std::vector<FieldDef> defs, const std::string& what);
  int Find(std::string_view name) const;  // -1 when absent
  // Fills the name lookup of Find; called once the fields are complete.
  void IndexNames();

 private:
  // Open addressing over the upper-case names: field numbers, -1 for an empty slot; the
  // slot count is a power of two at least twice the field count. Lookups are per row in
  // the program's walks, so they hash the name while upper-casing it and allocate nothing.
  std::vector<int> slots_;
};

// The header of a DBF file: its layout, its bytes and the row count it gives. Reads the
// header only; throws dbf::Error naming `what` when it is damaged or does not fit the
// file's size.
struct FileHeader {
  Layout layout;
  std::string bytes;
  std::uint32_t count = 0;
};
FileHeader ReadFileHeader(int fd, const std::string& what);
// Every counted row begins with its deletion mark (' ' or '*'); a row that begins with
// anything else lies where the header does not put it (a byte slipped in between rows by
// another tool), and every row after it would be read shifted. The fault in the user's words
// for the first such row of `count` rows at `rows` (the first of them row `first`, from 0), or
// "" when every row begins with its mark.
std::string RowMarkFault(const char* rows, std::uint64_t count, std::size_t recLen, std::uint64_t first);
// RowMarkFault of the first `count` rows of the file `fd` (header of `headerLen` bytes),
// read a megabyte of whole rows at a time: a large table costs no memory of its size.
std::string FileRowMarkFault(int fd, std::uint64_t headerLen, std::size_t recLen, std::uint64_t count,
                             const std::string& what);
// Throws DamagedTable naming `what` for RowMarkFault's fault.
void CheckRowMarks(const char* rows, std::uint64_t count, std::size_t recLen, std::uint64_t first,
                   const std::string& what);

class Store;

// Reads one record of the row store as expressions see it.
class RowAccess : public RecordAccess {
 public:
  RowAccess(const Layout& l, const char* rec, std::int64_t recno, const Store* store = nullptr)
      : l_(l), rec_(rec), recno_(recno), store_(store) {}
  std::string_view Raw(int i) const override { return {rec_ + l_.offsets[i], static_cast<std::size_t>(l_.lengths[i])}; }
  bool Deleted() const override { return rec_[0] == '*'; }
  std::int64_t RecNo() const override { return recno_; }
  std::string Where() const override;

 private:
  const Layout& l_;
  const char* rec_;
  std::int64_t recno_;
  const Store* store_;
};

// An index tag: the key of every row and the included rows in key order.
struct Tag {
  IndexDef def;
  Expression key;
  Expression cond;
  bool hidden = false;         // an index the engine made for filters and locates
  bool built = true;           // false: declared only, filled on first use
  bool numeric = false;        // keys are NumberKey bytes
  ExprType keyType = ExprType::Text;
  int width = 0;
  // The fields the key and the condition read: an edit that changes none of them (nor the
  // deletion mark) leaves the row's key and inclusion as they were.
  std::vector<int> uses;
  std::vector<char> keys;      // width bytes per row, blank-padded
  std::vector<std::uint8_t> in;  // 1: the condition includes the row

  // What changed since a view last looked: `stamp` counts the changes of a row's key or
  // inclusion and `changed[k]` is the row of change logBase + k + 1. The list is dropped
  // when it grows long; a view that needs older changes then starts afresh. `id` is new
  // at every fill, so that a view notices a tag filled again.
  std::uint64_t id = 0;
  std::uint64_t stamp = 0;
  std::uint64_t logBase = 0;
  std::vector<std::uint32_t> changed;

  const char* KeyOf(std::uint32_t row) const { return keys.data() + static_cast<std::size_t>(row) * width; }
  bool Less(std::uint32_t a, std::uint32_t b) const;
  // The included rows in key order.
  const std::vector<std::uint32_t>& Order() const {
    if (!pending_.empty()) Settle();
    read_ = true;
    return order_;
  }
  // Positions [first, last) of Order() whose key prefixes lie between lo and hi (compared
  // over their own lengths, at most width bytes).
  std::pair<std::size_t, std::size_t> Range(std::string_view lo, std::string_view hi) const;
  std::size_t LowerPos(std::uint32_t row) const;  // where `row` is or would be in Order()
  // Whether the row's key lies between lo and hi as Range compares them.
  bool KeyBetween(std::uint32_t row, std::string_view lo, std::string_view hi) const;

  // Puts the keys and inclusions of every row in order (after a fill).
  void SortAll();
  // Takes the new key and inclusion of a row (a new row: `isNew`); false when neither changed.
  bool Take(std::uint32_t row, const std::string& key, bool newIn, bool isNew);

 private:
  // Changes that come while the order is not read are gathered in pending_ and put in
  // place at the next read, all in one pass; a walk that writes keys of a tag it does not
  // walk so stays linear. placed_: 1 = order_ holds the row, 2 = the row is pending.
  void Settle() const;
  std::size_t LowerPosIn(std::uint32_t row) const;
  mutable std::vector<std::uint32_t> order_;
  mutable std::vector<std::uint32_t> pending_;
  mutable std::vector<std::uint8_t> placed_;
  mutable bool read_ = true;  // the order was read since the last change
};

// Header bytes this engine keeps beyond the format: a change counter in the reserved bytes
// 16-19 and the mark of a transaction being applied in byte 20 (see sharing.h).
inline constexpr int kChangeCounterAt = 16;
inline constexpr int kPendingMarkAt = 20;

// Fault injection (sharing.cpp): counts one write to a table or journal file, ends the
// process when the kill hook says so, and returns false (errno ENOSPC) when the failure hook
// says this write fails: the caller then takes its path for a failed write.
bool WriteStep();
// The same for a step that writes nothing that can fail (the removal of a journal): it may be
// killed at, and a failure asked for at it goes to the next write.
void KillPoint();
// Fault injection (testing::RefuseMemoryAt): the rows still to take into a table's memory
// before one is refused; 0: none is.
extern long g_rowsToRefusal;
// Byte-range locks of sharing.h (sharing.cpp). `which` is kOpenLock, kWriteLock or
// kAloneLock.
inline constexpr int kOpenLock = 0;
inline constexpr int kWriteLock = 1;
// Held by the one program waiting to have a table alone (TakeExclusive).
inline constexpr int kAloneLock = 2;
// How long a write waits for the write lock another program holds.
inline constexpr int kWriteWaitMs = 10000;
// 0: taken; EAGAIN: another holds a conflicting lock; any other errno: the file system has
// no locks (callers then go on unlocked).
int TryLock(int fd, int which, bool exclusive);
void Unlock(int fd, int which);
// Tries for up to `ms` milliseconds; false when another program kept the lock. Under a
// dbf::PatientWait a shared lock, or the write lock, is waited for up to the wait's bound
// instead, and the wait's notice is told `what` (the table's file) while it lasts.
bool LockWithin(int fd, int which, bool exclusive, int ms, const std::string& what = {});
// The generation BeginCommand moves on (NextGeneration).
std::uint64_t CommandGeneration();
void NextGeneration();
// Syncs every file written since the last call (fsync); throws dbf::Error naming the first
// that cannot be synced, after trying all.
void SyncWritten();
class Store;
struct EditWriter;  // store.cpp

// The record of the command running now (command.cpp, see dbf::BeginCommand): a store notes
// each change of its file just before it writes it, so that a failed command can be put back.
struct CommandFrame;
// The innermost command's record; null when no command runs.
CommandFrame* ActiveFrame();
// Its number, 0 when none: numbers grow, so an inner command's is above its outer one's.
std::uint64_t ActiveFrameId();
// A whole-table rewrite (WriteWholeFile) about to rename its new file over `path` keeps the
// file there for the command's record; after the rename it notes the new file (`fd`) and the
// header it wrote.
void NoteReplacing(const std::filesystem::path& path);
void NoteReplaced(const std::filesystem::path& path, int fd, const std::string& header);
// The journal of a transaction whose changes are being written (sharing.cpp).
void NoteJournal(const std::filesystem::path& journal);
// Implemented where the components live (table.cpp): the store this process has open on
// `path` (null when none), and what the components do once a failed command's tables are
// put back (cancel the edits begun since it started, show the rows as they are).
std::shared_ptr<Store> OpenStoreOf(const std::filesystem::path& path);
void AfterTakeBack(std::uint64_t frameId, const std::vector<Store*>& stores);
// Remembers a store with writes not yet synced, for EndCommand.
void NoteDirty(const std::shared_ptr<Store>& s);
// The open transaction's hooks (null when none).
struct TxState;
TxState* ActiveTx();
void TxEnroll(TxState& tx, const std::shared_ptr<Store>& s);
// Makes `s` the table whose rows the others of the open transaction refer to.
void TxLead(TxState& tx, const std::shared_ptr<Store>& s);
bool FsyncFile(int fd);
void FsyncFolder(const std::filesystem::path& dir);

class Store : public std::enable_shared_from_this<Store> {
 public:
  // Loads a DBF file. Throws dbf::Error naming the file; writes nothing.
  static std::shared_ptr<Store> Load(const std::filesystem::path& path, std::optional<tx::CodePage> cp, bool readOnlyOk);
  // The layout of a DBF file from its header alone (the rows are not read).
  static Layout ReadLayout(const std::filesystem::path& path);
  // Refuses the file `path` as its opening would: its header, and the marks its counted rows
  // begin with (a stray byte shifts every row after it). Reads the rows a part at a time,
  // without a lock. Throws dbf::Error naming the file; writes nothing.
  static void CheckFile(const std::filesystem::path& path);
  // Writes `to` (whole or not at all, as a rewrite does) with the header and counted rows of
  // the table `from` and an end mark; refuses a damaged `from` by its own name first. `lock`:
  // under the read lock (false when this process has the table open). `onlyNew`: a file
  // another program put at `to` meanwhile is kept, and false comes back.
  static bool CopyCounted(const std::filesystem::path& from, const std::filesystem::path& to, bool lock,
                          bool onlyNew = false);
  static std::shared_ptr<Store> Memory(const std::vector<FieldDef>& defs, tx::CodePage cp);
  // Writes a new empty DBF file (through a temporary file renamed over `path`).
  // `othersMayHaveIt`: refuse (InUse) while another program has the file open; false when
  // this process has it open itself (its own lock would answer).
  static void Create(const std::filesystem::path& path, const std::vector<FieldDef>& defs, tx::CodePage cp,
                     bool othersMayHaveIt = true);
  ~Store();

  const Layout& layout() const { return layout_; }
  tx::CodePage cp() const { return cp_; }
  bool inMemory() const { return inMemory_; }
  const std::filesystem::path& path() const { return path_; }
  std::uint32_t rows() const { return rows_; }
  std::uint32_t deletedRows() const {
    EnsureRows();
    return deleted_;
  }
  // The bytes of row i; a row past those read at the load reads the rest of the file first.
  const char* Row(std::uint32_t i) const {
    if (!complete_ && i >= loaded_) LoadRest();
    return data_.data() + static_cast<std::size_t>(i) * layout_.recordLength;
  }
  bool IsDeleted(std::uint32_t i) const { return Row(i)[0] == '*'; }
  // Brings the bytes of row i into the processor's cache, when they are read already, for a
  // walk that reads that row next: a wide row of a large table is far from the one before
  // it, and is then not waited for a field at a time.
  void FetchAhead(std::uint32_t i) const {
    if (i >= rows_ || (!complete_ && i >= loaded_)) return;
    const char* row = data_.data() + static_cast<std::size_t>(i) * layout_.recordLength;
    for (std::size_t at = 0, n = layout_.recordLength; at < n; at += 64) {
#if defined(__x86_64__)
      // A hint the compiler may not drop: its builtin goes when nothing reads the bytes here.
      asm volatile("prefetcht0 (%0)" : : "r"(row + at));
#else
      __builtin_prefetch(row + at);
#endif
    }
  }
  std::uint64_t version() const { return version_; }
  // The largest value of numeric field `field` in any row, deleted ones included (0 when there
  // is none or every one is blank). Worked out once (from the keys of a tag keyed on the
  // field alone where there is one) and then kept as rows are edited and appended, so that
  // asking after each of them costs nothing.
  double LargestOf(std::size_t field);
  std::string Describe() const;  // file path or "memory table"

  // Row changes: written to the file at once (in place, header count kept right) and
  // reflected in every tag. Throw dbf::Error on a write fault (the row stays unchanged).
  // With `base` (the row as the caller read it) only the fields that differ between `base`
  // and `rec` are written over the row as the file holds it now, so another program's
  // edits of other fields stay. A row another program deleted since `base` was read takes
  // nothing (it would vanish with the row) and the call returns false.
  bool Update(std::uint32_t i, const char* rec, const char* base = nullptr);
  std::uint32_t Append(const char* rec);
  void SetDeleted(std::uint32_t i, bool deleted);
  // Whole-table rewrites through a new file renamed over the old one.
  void Zap();
  void Pack();
  // Pack when no other program has the file open, asked once without waiting; false (nothing
  // changed) when another does, or inside a transaction.
  bool PackIfAlone();
  // The pack itself, the file had alone.
  void PackRows();
  // Reorders the rows (memory tables only).
  void Reorder(const std::vector<std::uint32_t>& newOrder);

  // Tags.
  std::shared_ptr<Tag> BuildTag(const IndexDef& def, bool hidden) const;
  // Parses the tag's expressions (throws on a fault) and leaves the filling to first use.
  std::shared_ptr<Tag> DeclareTag(const IndexDef& def) const;
  void PutTag(std::shared_ptr<Tag> t);  // replaces a tag of the same name
  void DropTag(std::string_view name);
  // The tag of that name, filled first when it was only declared; null when none. Each
  // declared tag is filled at its own first use: the account list walks one or two of its
  // dozen tags, and the others would hold a key of every row for nothing.
  std::shared_ptr<Tag> FindTag(std::string_view name);
  std::shared_ptr<Tag> PeekTag(std::string_view name) const;  // as it is, unfilled or not
  const std::vector<std::shared_ptr<Tag>>& tags() const { return tags_; }
  std::uint64_t tagsVersion() const { return tagsVersion_; }
  // The engine's own index on one field, built on first use.
  Tag* FieldIndex(int field);

  // Sharing among components.
  int users = 0;
  bool exclusive = false;

  // Sharing with other programs (sharing.cpp).
  // Makes the open lock exclusive; throws InUse ("...in use by another program", `what`
  // ends the sentence) when another program has the file open. Nests.
  void TakeExclusive(const std::string& what);
  // The open lock exclusively if no other program holds the file now, asked once without
  // waiting; false when another does. Released by DropExclusive.
  bool TryTakeExclusive();
  void DropExclusive();
  bool fileExclusive() const { return exclusiveDepth_ > 0; }
  // The write lock (nests); taking it reads in other programs' changes, and refuses to write
  // over rows another tool left past the count (RefuseForeignTail).
  void LockWrites();
  // Throws dbf::Error when the file holds more past its counted rows than the engine's own
  // unfinished appends, an end mark or padding, and no copy of it was kept this session
  // (SetAsideUncountedTail): an append would write over those rows, a pack or rewrite drop
  // them. False from ForeignTailLeft when there is none.
  void RefuseForeignTail();
  bool ForeignTailLeft();
  void UnlockWrites();
  // Under a held write lock no other program reads rows in, so the header's change mark of
  // many edits can be written once, before the lock goes (HoldHeader ... ReleaseHeader).
  //
  // The edits of such a walk reach the file from a writer thread, so that a walk storing a
  // mark in every account does not wait for a system call a row; the walk goes on meanwhile
  // and the release of the header waits for them. When one cannot be written, it and those
  // after it leave memory too (the rows are as the file holds them) and the fault is kept
  // for ThrowEditFault: the walk's next turn, or the next sync, says it.
  void HoldHeader() { ++headerHeld_; }
  void ReleaseHeader();
  // The edits of a walk that marks row after row (EditBatch of sharing.h), gathered while
  // they come: from the first edit the write lock is held and the edits stay in memory; at
  // the end of a turn of about a second, when the walk lets its locks go (a box), or at its
  // end, they reach the file sorted by row, rows that lie near each other in one write (the
  // bytes between them as the file holds them), so that a walk marking every account writes
  // the table in a few writes, not two per mark. Gathers nest.
  void BeginGather() { ++gather_; }
  void EndGather();
  // Writes the gathered edits and lets the lock go; the next edit takes it again.
  void ReleaseGather();
  // The same once the lock was held for a turn.
  void GatherTurn();
  // Throws dbf::Error for edits that did not reach the file (once).
  void ThrowEditFault();
  // Keeps a fault for ThrowEditFault (the first one kept stays).
  void KeepEditFault(const std::string& fault) {
    if (editFault_.empty()) editFault_ = fault;
  }
  // Reads in rows other programs added or changed.
  void Refresh();
  void RefreshIfStale() {
    if (checkedGen_ != CommandGeneration()) Refresh();
  }
  void Sync();  // fsync when written since the last sync
  // Appends gathered under the write lock (AppendBatch of sharing.h): the rows stay in
  // memory until FlushAppends writes them as one block. Batches nest; the outermost end
  // writes the rows and releases the lock. On a write fault dbf::Error is thrown and the
  // rows that did not reach the file leave memory too (those counted but not yet marked
  // live stay as deleted, as the file holds them).
  void BeginAppendBatch();
  void EndAppendBatch();
  void FlushAppends();
  bool inTx() const { return inTx_; }

  // Transactions (sharing.cpp).
  friend struct TxOps;

  // The command's record (command.cpp): noted before each write of the change to the file.
  // An edit of bytes [from, to) of row i (its bytes before and after, whole rows), rows
  // appended, a transaction's changes as its commit writes them (`gains`: edits that keep a
  // row and new rows; `losses`: rows it deletes), and a header as written.
  void NoteEdit(std::uint32_t i, std::size_t from, std::size_t to, const char* before, const char* after);
  void NoteAppend(std::uint32_t first, std::uint32_t count);
  void NoteTransaction(bool gains, bool losses);
  void NoteHeader();
  friend struct UndoOps;
  friend struct PutBackRun;

 private:
  Store() = default;
  // Fills the tags from the rows in one pass.
  void Fill(const std::vector<Tag*>& tags) const;
  std::shared_ptr<Tag> ParseTag(const IndexDef& def, bool hidden) const;
  // Runs `f` on every tag kept current with the rows: the filled declared tags and the
  // engine's own field indexes.
  template <class F>
  void ForEachLiveTag(F f) {
    for (auto& t : tags_)
      if (t->built) f(*t);
    for (auto& t : fieldIndexes_)
      if (t) f(*t);
  }
  // The key and inclusion in `t` of row `row` holding `rec`; changes nothing, and throws
  // DamagedTable for a value of a live row that reads as none.
  bool TagRowKey(const Tag& t, const char* rec, std::uint32_t row, std::string& key) const;
  // Puts them in (`key` is padded to the tag's width, the tag widened for a longer one).
  void SetTagRow(Tag& t, std::uint32_t row, std::string& key, bool in, bool isNew);
  void UpdateTagRow(Tag& t, std::uint32_t row, bool isNew);
  void RebuildTags();
  void WriteRowToFile(std::uint32_t i, const char* rec, bool appended);
  // A row write failed: the header goes back to `savedHeader` and dbf::Error says why.
  [[noreturn]] void FailRowWrite(const std::string& savedHeader);
  void WriteHeader32();  // the first 32 header bytes as header_ holds them
  // Every other write of the header goes through here: counted, and noted for the command.
  bool PutHeader();
  void AppendToMemory(const char* rec);
  // Rows from `first` on leave memory (a failed append, or rows a failed command's put-back
  // cut from the file); the tags are filled again.
  void DropRowsFrom(std::uint32_t first);
  // Reads every row again from `fd`, a file put back in place of the one this store had; the
  // store takes it over (the locks it holds are taken on it).
  void ReadAllFrom(int fd);
  // A row's new key and inclusion in a tag, worked out before the row changes.
  struct TagRowChange {
    Tag* tag;
    std::string key;
    bool in;
  };
  void MarkChangedFields(std::uint32_t i, const char* rec);
  // The changes of the tags that replacing row i by `rec` touches; changes no tag, and throws
  // DamagedTable for a value of a live row that reads as none.
  std::vector<TagRowChange> TagChangesOf(std::uint32_t i, const char* rec);
  // Row i becomes `rec`: all of it, or (a throw) nothing.
  void ReplaceInMemory(std::uint32_t i, const char* rec);
  void ReplaceInMemory(std::uint32_t i, const char* rec, std::vector<TagRowChange>& changes);
  void ReadRows(std::uint32_t first, std::uint32_t count, std::vector<char>& out) const;
  // A file is read at its load only as far as its first rows: a table that is opened and
  // never read further (the ledgers the opening of a year opens) costs no memory for its
  // rows. The rest comes at the first use of a later row, of the deleted count, or of a
  // change; its memory is reserved at the load, so row pointers stay valid.
  void LoadRest() const;
  // Appends rows [from, to) of the file `fd` (header of headerLen bytes) to data_; 32 MB or
  // more in pieces, on up to four threads of the budget.
  void ReadInto(int fd, std::size_t headerLen, std::uint32_t from, std::uint32_t to, const std::string& what) const;
  void EnsureRows() const {
    if (!complete_) LoadRest();
  }
  void Enroll();  // joins the open transaction before a change
  // Waits for the writer thread's edits (a fault is kept, not thrown).
  void DrainEdits();
  // Waits for them and throws a fault of theirs: before the file is read, replaced or synced.
  void SettleEdits() {
    DrainEdits();
    ThrowEditFault();
  }
  void MarkDirty();
  void Rewrite(const RowBuffer& data, std::uint32_t rows);
  // The file holds a header and no row, nothing pending or past its count (Zap).
  bool FileHoldsNothing();
  std::string HeaderFor(std::uint32_t rows) const;

  std::filesystem::path path_;
  bool inMemory_ = false;
  bool readOnly_ = false;
  tx::CodePage cp_ = tx::CodePage::Cp866;
  Layout layout_;
  std::string header_;  // the file's header bytes as read
  mutable RowBuffer data_;
  std::uint32_t rows_ = 0;
  mutable std::uint32_t deleted_ = 0;
  mutable std::uint32_t loaded_ = 0;  // rows read so far while not complete_
  mutable bool complete_ = true;
  int fd_ = -1;
  std::uint64_t version_ = 1;
  std::uint64_t tagsVersion_ = 1;
  std::vector<std::shared_ptr<Tag>> tags_;
  std::vector<std::unique_ptr<Tag>> fieldIndexes_;  // by field, built on demand
  std::vector<std::uint8_t> changedFields_;  // scratch of ReplaceInMemory: 1 = the field changed
  // LargestOf's answers, good while `version` is the store's (ReplaceInMemory and
  // AppendToMemory keep them so; any other change of the rows leaves them behind).
  struct Largest {
    std::size_t field = 0;
    double value = 0;
    std::uint64_t version = 0;
  };
  std::vector<Largest> largest_;
  void TagsChanged();  // a tag put or dropped: a new version, the rows as they were
  double StoredNumber(const char* row, std::size_t field) const;

  // Other programs.
  int exclusiveDepth_ = 0;
  int writeDepth_ = 0;
  int headerHeld_ = 0;
  bool headerOwed_ = false;  // edits were written and their change mark not yet
  bool dirty_ = false;
  std::uint64_t checkedGen_ = 0;
  // The open transaction: rows before it, the old bytes of the rows it changed.
  bool inTx_ = false;
  std::uint32_t txRows_ = 0;
  // Batched appends: the first row not yet in the file.
  int batchDepth_ = 0;
  std::optional<std::uint32_t> pendingFrom_;
  std::map<std::uint32_t, std::string> txBefore_;
  // Edits given to the writer thread and not yet waited for: the bytes they replace.
  struct EditUndo {
    std::uint32_t row;
    std::uint32_t from;
    std::string old;
  };
  std::unique_ptr<EditWriter> editWriter_;
  std::vector<EditUndo> editUndo_;
  std::string editFault_;
  // The walk's gathered edits (BeginGather): the bytes they replace, in the order they came.
  struct Gathered {
    std::uint32_t row;
    std::uint32_t from;
    std::string old;
  };
  int gather_ = 0;
  bool gatherLocked_ = false;
  std::chrono::steady_clock::time_point gatherSince_;
  std::vector<Gathered> gathered_;
  // Writes them (DrainEdits); a fault is kept as the writer thread's are.
  void FlushGathered();
  // Where the command's record keeps this file (command.cpp): the frame and its entry.
  std::uint64_t noteFrame_ = 0;
  std::uint32_t noteTable_ = 0;
};

// The engine's faults in the words a user reads; `what` is the table's file, `reason` the
// system's (tx::SystemReason) or the engine's own.
std::string CannotRead(const std::string& what, const std::string& reason);
std::string CannotWriteRow(const std::string& what, const std::string& reason);
std::string NotATable(const std::string& what, const std::string& reason);
std::string Damaged(const std::string& what, const std::string& fault);
std::string ReadOnly(const std::string& what);
std::string BeingWritten(const std::string& what);
std::string ToDisk(const std::string& what, const std::string& reason);
std::string JournalFault(const std::string& journal, const std::string& reason);
// A step that needs the file alone ("очистить", "сжать", "открыть монопольно") while another
// program has it open.
std::string InUseFor(const std::string& what, const std::string& step);

// Holds a store's open lock exclusively for one whole-table step (no-op for memory tables).
class ExclusiveScope {
 public:
  ExclusiveScope(Store& s, const std::string& what) : s_(s) { s_.TakeExclusive(what); }
  ~ExclusiveScope() { s_.DropExclusive(); }
  ExclusiveScope(const ExclusiveScope&) = delete;
  ExclusiveScope& operator=(const ExclusiveScope&) = delete;

 private:
  Store& s_;
};

// True when `folder` holds a journal no running program is writing (sharing.cpp).
bool DeadJournalIn(const std::filesystem::path& folder);
// Removes the copies of replaced tables (command.cpp) that programs which ended in the
// middle of a command left in `folder` (those whose names begin with `prefix`).
void RemoveLeftKeptCopies(const std::filesystem::path& folder, const std::string& prefix = ".");

// Finds `name` in `folder` without regard to case; the joined path when none matches.
std::filesystem::path ResolveCaseInsensitive(const std::filesystem::path& folder, const std::string& name);

}  // namespace dbf::detail
