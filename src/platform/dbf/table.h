#pragma once
// The table component of the program: one DBF file (or an in-memory table) with a cursor,
// index tags, a filter and an edit buffer, in the shape every form of the program uses.
//
//   dbf::Table t("AdsStag");
//   t.SetDatabaseName(yearDir);          // folder
//   t.SetTableName("SPS_STG.DBF");       // file, found case-insensitively in the folder
//   t.Open();                            // shared; throws dbf::Error on any fault
//   t.SetIndexName("tag_poz");
//   t.SetFilter(tx::Format("Ident==%15.2f", ident));
//   t.SetFiltered(true);
//   for (t.First(); !t.Eof(); t.Next()) total += t.FieldByName("Poz").AsFloat();
//
// Errors: every fault (missing or damaged file, unknown field, write in browse state, bad
// expression) throws dbf::Error with a message that names the table file. A failed call
// leaves the file as it was.
//
// Text: values are UTF-8 to the caller and stored in the table's code page: windows-1251
// when the file's code-page mark says so (0xC9) and, unless SetCodePage asks for
// windows-1251 anyway, the text of its first rows does not read as cp866; else SetCodePage
// when called, else cp866;
// memory tables use windows-1251 unless SetCodePage says otherwise. Widths count
// characters of that code page; a character it lacks is stored as "?". Numbers are doubles
// to the caller. An empty date is day 0.
//
// Order and filter: the cursor walks the rows of the active tag (natural order when no tag
// is active), skipping deleted rows (unless SetShowDeleted), rows the tag's condition
// excludes and rows the filter rejects. Moving the cursor while a row is being edited posts
// the row first; so does Close. A filter whose top level is, or AND-contains, FIELD==value
// or FIELD=value is answered from an index the engine keeps on that field, so it visits
// only the matching rows (a per-account filter costs log M, not M); Locate uses the same
// indexes for its first field.
//
// Tags live in memory only, each filled at its own first use (a tag never walked costs no
// memory) and kept current on every post, delete and recall. Who owns a tag
// depends on when AddIndex is called:
// - on a closed component it is a declaration of the component (as a form's index
//   definitions are): made on every file the component opens, at every opening, and there
//   for every component that opens the same file later in the run, as a CDX tag would be;
// - on an open table it is a tag for this run: it lasts until this component closes the
//   table, and is then taken off the file (a tag of that name it replaced comes back; an
//   active tag that is gone leaves the component in natural order). It never follows the
//   component to another file, so a command leaves a shared table as it found it.
// CDX files beside a table are neither read nor written, so deleting one is harmless.
//
// Sharing: components that open the same file share its rows and tags, so a post through
// one is seen by the others at once. Zap, Pack and SortOn need the file to themselves.
// Other programs (other instances on the same folder, also over a network share) are kept
// apart by byte-range locks on the file (see sharing.h): an open table holds a shared lock,
// an exclusive open, Zap, Pack and SortOn need the file alone and throw InUse when another
// program has it open. Every append and edit is written under a short write lock: an append
// goes to the file's true end, an edit writes back only the fields it changed, so two
// programs never overwrite each other's rows. Rows another program added or changed are
// read in when a command starts a walk (First/Last after dbf::BeginCommand), at every open,
// append, edit and pack, and by Refresh.
//
// Eof and Bof follow the classic data-set rules: First sets Bof, Last sets Eof, Next past
// the last row sets Eof and leaves the last row current (its fields still read).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/text/date.h"

namespace dbf {

class Expression;

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file is held by another program (or another component of this one) in a way that
// rules the step out: an exclusive open, Zap or Pack while others have it open, or a shared
// open while another program has it alone. The message names the table.
class InUse : public Error {
 public:
  using Error::Error;
};

// The file is no table, or its header is damaged (a header or record length that does not
// fit its field list, a count past its rows, a field of no known type...): refused before
// a row is read or written. The message names the file and tells to restore the table from
// the year's archive; Fault() is what is wrong alone, for a caller that words the refusal its
// own way (an export of another program is exported again, not restored).
class DamagedTable : public Error {
 public:
  DamagedTable(const std::string& message, std::string fault) : Error(message), fault_(std::move(fault)) {}
  const std::string& Fault() const { return fault_; }

 private:
  std::string fault_;
};

// Field types as the DBF header writes them. Integer is the 4-byte FoxPro 'I' field; the
// program's 16-bit whole numbers use it as well (ShortInt marks them in layouts so that
// conversions can tell the two apart; both are stored as 'I').
enum class FieldType : char {
  Character = 'C',
  Numeric = 'N',
  Float = 'F',
  Date = 'D',
  Logical = 'L',
  Integer = 'I',
  ShortInt = 'i',   // stored as 'I', reported as ShortInt only through a layout
  Double = 'B',
  Currency = 'Y',   // FoxPro money: 8-byte whole number of ten-thousandths
  DateTime = 'T',
  Memo = 'M',
};

// The types that hold numbers: N, F, B, Y, I (and ShortInt).
bool IsNumberType(FieldType t);

struct FieldDef {
  std::string name;       // at most 10 characters, stored in upper case
  FieldType type = FieldType::Character;
  int width = 10;         // characters for C, digits for N/F; ignored for D, L, I, B, Y, T
  int decimals = 0;
};

// A value of an expression, a key or a locate.
using Value = std::variant<std::monostate, std::string, double, bool, tx::Date>;

class Table;
class WriteLock;
class AppendBatch;
namespace detail {
class Store;
}
class EditBatch;

// One field of the current row. Objects are owned by the table and stay valid while it
// is open. Reading a field of an empty view (Eof and Bof) gives the empty value.
class Field {
 public:
  const std::string& Name() const;
  FieldType Type() const;
  int Width() const;
  int Decimals() const;
  int Index() const { return index_; }

  // Text without trailing blanks; numbers as stored ("12.50"), dates "DD.MM.YYYY",
  // logicals "True"/"False".
  std::string AsString() const;
  // The stored text as it stands, blank-padded (character fields).
  std::string AsRawString() const;
  double AsFloat() const;      // blank numbers read as 0
  // The number, or none when the field IsNull: one look at the bytes for both.
  std::optional<double> AsNumber() const;
  int AsInteger() const;       // rounded half away from zero
  bool AsBoolean() const;      // T, t, Y, y are true
  tx::Date AsDate() const;     // D and T fields; empty when blank
  double AsDateTime() const;   // day number with the time as the fraction
  bool IsNull() const;         // all blanks / no value stored
  Value AsValue() const;

  // Setters need the table in edit or insert state. A text longer than a character field
  // is cut to its width; a number too wide for a numeric field throws.
  void SetAsString(std::string_view v);
  void SetAsFloat(double v);
  void SetAsInteger(int v);
  void SetAsBoolean(bool v);
  void SetAsDate(tx::Date v);
  void SetAsDateTime(double v);
  void SetValue(const Value& v);
  void Clear();

 private:
  friend class Table;
  friend class RowReader;
  Field(Table* t, int index, const char* const* row = nullptr) : table_(t), index_(index), row_(row) {}
  Table* table_;
  int index_;
  const char* const* row_;  // a reader's row (RowReader); null: the table's current row
};

enum class TableState { Inactive, Browse, Edit, Insert };

enum class TableEvent {
  Opened,
  Closed,
  Scrolled,      // the current row changed
  DataChanged,   // rows, order or filter changed: views must be read again
  StateChanged,  // browse / edit / insert
  FieldChanged,  // a field of the edit buffer changed (argument: field index)
};

struct IndexDef {
  std::string name;        // tag name, compared without regard to case
  std::string expression;  // key expression, e.g. "TN+DTOS(DATA_N)"
  std::string condition;   // FOR condition, e.g. "Deleted()!=true"; empty = every row
  bool descending = false;
};

struct LocateOptions {
  bool caseInsensitive = false;
  bool partialKey = false;  // text values match a prefix of the field
};

// Opaque position of a row, valid while the table stays open.
struct Bookmark {
  std::int64_t recno = 0;
  bool valid() const { return recno > 0; }
};

class Table {
 public:
  explicit Table(std::string componentName = "Table");
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& ComponentName() const { return componentName_; }

  // --- set-up before Open -----------------------------------------------------------
  void SetDatabaseName(const std::filesystem::path& folder);
  void SetTableName(const std::string& fileName);
  const std::filesystem::path& DatabaseName() const;
  const std::string& TableName() const;
  // The file the table opens: the folder joined with the name, resolved case-insensitively
  // (a name without extension gets ".dbf" when only that file exists).
  std::filesystem::path FilePath() const;
  void SetCodePage(tx::CodePage cp);
  tx::CodePage CodePage() const;
  // Turns the component into an in-memory table with these fields (no file). Open() then
  // starts it empty; Close() drops its rows.
  void SetInMemory(std::vector<FieldDef> fields);
  // Turns it back into a table of its folder and name (closed only).
  void SetInFile();
  bool InMemory() const;

  // Creates a new empty DBF file (replacing any file of that name).
  static void CreateFile(const std::filesystem::path& path, const std::vector<FieldDef>& fields,
                         tx::CodePage cp = tx::CodePage::Cp866);
  // Reads the field list of a DBF file from its header alone, without opening it as a
  // table or reading its rows (cheap whatever the size of the file). Throws dbf::Error
  // as Open would for a missing or damaged file.
  static std::vector<FieldDef> ReadFieldDefs(const std::filesystem::path& path);
  // Copies the table file `from` to `to`, replacing it whole or not at all (synced): the
  // header, the rows it counts and an end mark. What lies past the counted rows (another
  // tool's unfinished append) stays in `from`, for its own opening to set aside. A damaged
  // `from` (its header, rows that do not begin with their marks, a number or date of a live
  // row that reads as none) is refused by its own name (DamagedTable) and nothing is written:
  // a copy would carry the damage on under another name and stay once `from` is mended.
  static void CopyFile(const std::filesystem::path& from, const std::filesystem::path& to);
  // The same when `to` is missing: a file another program put there meanwhile (two programs
  // making a year's missing tables at once) is kept, as it may be open there already.
  static void CopyFileIfMissing(const std::filesystem::path& from, const std::filesystem::path& to);
  // What an opening would refuse in the file `path` as the disk holds it now (its header
  // damaged, rows shifted by a stray byte, no DBF table at all, the file unreadable), in the
  // words of the dbf::Error it would throw; "" for a file an opening reads. Reads the file
  // also when the table is open here. Throws nothing.
  static std::string FileFault(const std::filesystem::path& path);
  // The same for a file that would hold `bytes` (a copy kept in an archive), named `what` in
  // the words; judged in memory, nothing is written to disk. Throws nothing.
  static std::string BytesFault(const std::string& bytes, const std::string& what);

  // --- events -------------------------------------------------------------------------
  std::function<void(Table&)> BeforeOpen;   // may still set folder and name
  std::function<void(Table&)> AfterOpen;
  std::function<void(Table&)> AfterScroll;
  std::function<void(Table&)> AfterInsert;  // after Append/Insert made the new row current
  std::function<void(Table&)> BeforePost;
  std::function<void(Table&)> AfterPost;
  std::function<void(Table&)> BeforeDelete;
  std::function<void(Table&, Field&)> OnFieldChange;
  // Calculated fields: declared with AddCalcField, filled by OnCalcFields for every row read.
  std::function<void(Table&)> OnCalcFields;
  void AddCalcField(const FieldDef& def);

  // Observers (data-aware controls). The callback receives the event and, for
  // FieldChanged, the field index (else -1). Returns an id for Unsubscribe.
  int Subscribe(std::function<void(TableEvent, int)> observer);
  void Unsubscribe(int id);
  // Suppresses observer notifications until the matching EnableControls, which then
  // sends one DataChanged.
  void DisableControls();
  void EnableControls();

  // --- open and close ---------------------------------------------------------------
  // Open runs BeforeOpen, loads the file (a fault: dbf::Error naming the file, nothing
  // written; the layout check of SetLayoutCheck runs here), activates IndexName and the
  // filter, goes to the first row and runs AfterOpen and AfterScroll. Opening exclusively
  // fails while another component has the file open, and the other way round; a shared open
  // waits a few seconds for another program that has the file alone, then throws InUse.
  void Open();
  // Posts a row left in edit or insert state, then closes (a memory table drops its rows).
  void Close();
  bool Active() const;
  void SetActive(bool on) { on ? Open() : Close(); }
  // Shared is the default. An exclusive open fails while another component of this process
  // has the file open (dbf::Error) or another program has it open (dbf::InUse), and keeps
  // others from opening it until it closes. Zap, Pack and SortOn need no exclusive open,
  // only no other component or program on the file.
  void SetExclusive(bool exclusive);
  bool Exclusive() const;
  // Reads in the rows other programs added to or changed in the file since this process read
  // it (a no-op for memory tables and when nothing changed). A current row another program
  // deleted is left for the next row of the view, as after Delete. Throws dbf::Error when
  // the file can no longer be read.
  void Refresh();

  // --- fields -----------------------------------------------------------------------
  // Stored fields first, then the calculated ones.
  int FieldCount() const;
  int DataFieldCount() const;
  const FieldDef& FieldDefAt(int index) const;
  std::vector<FieldDef> FieldDefs() const;
  Field& FieldAt(int index);
  // Case-insensitive; throws dbf::Error naming the table and the field when missing.
  Field& FieldByName(std::string_view name);
  Field* FindField(std::string_view name);
  // Changes whenever the table opens or closes, that is whenever its Field objects are
  // made anew (different for every opening of every table of the process). A caller that
  // looked a field up once may keep the Field* (or its Index) while this stays the same.
  std::uint64_t FieldsStamp() const;

  // --- navigation -------------------------------------------------------------------
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves by n rows of the current view (negative: backwards); stops at the ends.
  void MoveBy(int n);
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const;
  // Physical record number of the current row (1-based); 0 when there is none or the row
  // is a new one not yet posted.
  std::int64_t RecNo() const;
  void SetRecNo(std::int64_t recno);
  // Rows of the current view (filter and tag condition applied) when the filter option
  // "respect when counting" is on (default); else the same count without the filter (the
  // tag's condition and the deletion marks still count).
  std::int64_t RecordCount() const;
  void SetFilterCountsRows(bool respect);
  bool FilterCountsRows() const;
  // Physical number of rows in the file, deleted ones included.
  std::int64_t PhysicalRecordCount() const;
  // The largest value numeric field `field` holds in any row of the table, deleted rows
  // included and whatever the view (0 when there is none); rows other programs added are
  // read in first. The engine keeps it as rows are edited and appended, so that asking
  // after each new row (the next Ident) costs nothing. Throws dbf::Error for a field the
  // table does not have.
  double LargestStored(std::string_view field);
  // Deleted rows are hidden from every view (as the program expects: "deleted rows are not
  // shown and not visited") unless this is switched on; then only a tag condition or the
  // filter hides them.
  void SetShowDeleted(bool show);
  bool ShowDeleted() const;

  Bookmark GetBookmark() const;
  void GotoBookmark(const Bookmark& b);
  bool BookmarkValid(const Bookmark& b) const;

  // Finds the first row of the current view, from the top, whose fields equal the values.
  // `fields` is one name or names joined by ";". Text compares after trailing blanks are
  // removed (partialKey: the field begins with the value); a number compares as the field
  // would store it (5.0 + 0.01 finds 5.01 in an N(10,2) field). Not found: false, cursor
  // unchanged. An unknown field throws dbf::Error.
  bool Locate(std::string_view fields, const std::vector<Value>& values, LocateOptions opt = {});

  // Seek on the active tag. `key` is compared with the tag's keys: exact means equal
  // after the key is padded to the tag's key width; partial means a key that begins
  // with `key`. Not found: false, cursor unchanged.
  bool FindKey(const Value& key, bool partial = false);
  // Positions on the first key >= `key` (or the end); true when the key matched exactly.
  bool FindNearest(const Value& key);

  // --- editing ----------------------------------------------------------------------
  TableState State() const;
  bool Modified() const;  // the edit buffer differs from the stored row
  void Append();          // new blank row at the end, insert state
  void Insert() { Append(); }
  // Edit state for the current row; on an empty view it starts a new row (as Append).
  void Edit();
  // False when another program deleted the row since Edit: the edit is dropped, as the row
  // went (new rows always post).
  bool Post();
  void Cancel();
  // Marks the current row deleted and moves to the next row of the view (the previous one
  // when it was the last).
  void Delete();
  void Recall();  // clears the deletion mark of the current row
  bool IsDeleted() const;

  // --- filter -----------------------------------------------------------------------
  // Expression text of the table language (see expr.h); takes effect while Filtered is on.
  // On an open table the text is parsed at once (a bad text throws and the old filter
  // stays); a change that affects the view moves to the first row of the new view.
  void SetFilter(std::string_view expression);
  const std::string& Filter() const;
  void SetFiltered(bool on);
  bool Filtered() const;

  // --- index tags -------------------------------------------------------------------
  // Adds (or replaces) a tag; on a closed component a declaration, on an open table a tag
  // until Close (see above). On an open table a bad expression throws here; a tag the file
  // has already with the same definition is kept as it is (and stays after Close).
  void AddIndex(const IndexDef& def);
  void DeleteIndex(std::string_view name);
  std::vector<IndexDef> IndexDefs() const;
  // Activates a tag (case-insensitive); "" means natural order. The current row stays.
  // An unknown tag throws dbf::Error (at Open when the name was set on a closed table).
  void SetIndexName(std::string_view tag);
  const std::string& IndexName() const;

  // --- whole-table operations -------------------------------------------------------
  // Removes every row. Writes a new empty file and renames it over the old one.
  void Zap();
  // Removes the deleted rows, the same safe way.
  void Pack();
  // Pack when no other program has the file open, asked once without waiting. False, the
  // table as it was, while another program (or another component of this one) has it open,
  // and inside a dbf::Transaction: the deleted rows then stay hidden for a later pack.
  bool PackIfAlone();
  // Zap, Pack and SortOn throw dbf::Error when another component has the same file open,
  // and dbf::InUse when another program has it open. Inside a dbf::Transaction, Pack leaves
  // the deleted rows where they are (hidden as always) for a later pack, and Zap and SortOn
  // of a table the transaction changed throw.
  // Sorts the rows physically by one or more fields ("dn", "stat;punkt"), texts in the
  // byte order of the code page, the whole key descending when asked; equal keys keep
  // their order. Meant for memory tables (a file table is rewritten the safe way). The
  // cursor goes to the first row.
  void SortOn(std::string_view fields, bool descending = false);

  // --- expressions on the current row -----------------------------------------------
  // Parses `text` against this table's fields (the table must be open); throws dbf::Error.
  Expression Compile(std::string_view text) const;
  // Value of an expression for the current row (the edit buffer while editing); an empty
  // view evaluates a blank row. Text comes back UTF-8 with its blank padding.
  Value Evaluate(std::string_view text) const;
  Value Evaluate(const Expression& e) const;
  // True when the current row satisfies the logical expression `text`.
  bool Matches(std::string_view text) const;

  // --- views for grids ----------------------------------------------------------------
  // Rows of the current view in order, by position 0..ViewCount()-1, without moving the
  // cursor or firing events.
  std::int64_t ViewCount() const;
  std::int64_t ViewPosition() const;  // position of the current row, -1 when none
  void GotoViewPosition(std::int64_t pos);
  std::string ViewCellText(std::int64_t pos, int fieldIndex) const;
  Value ViewCellValue(std::int64_t pos, int fieldIndex) const;
  // A cell of physical row `recno` (1..PhysicalRecordCount()) and its deletion mark, read as
  // the view reads them but whatever the view, cursor, filter or tag: a walk that needs the
  // rows of every key reads the file once this way rather than setting a filter for each
  // key. Calculated fields read as null. Throws dbf::Error for a row that is not there.
  Value RowCellValue(std::int64_t recno, int fieldIndex) const;
  bool RowDeleted(std::int64_t recno) const;

  struct Impl;  // the implementation (table.cpp); not for callers

 private:
  friend class Field;
  friend class RowReader;
  friend class WriteLock;
  friend class WriteLockInTurns;
  friend class AppendBatch;
  friend class EditBatch;
  friend class Transaction;
  friend void CopyRowsByName(Table& from, Table& to);
  std::string componentName_;
  std::unique_ptr<Impl> impl_;
};

// Holds the data-aware controls of some tables (DisableControls) for its lifetime: a walk
// that moves their rows refreshes the controls once at its end, not at every step. Null
// tables are skipped.
//
//   dbf::ControlsHeld held{&accounts, &periods};
class ControlsHeld {
 public:
  explicit ControlsHeld(std::initializer_list<Table*> tables)
      : ControlsHeld(std::vector<Table*>(tables)) {}
  explicit ControlsHeld(const std::vector<Table*>& tables);
  ~ControlsHeld();
  ControlsHeld(const ControlsHeld&) = delete;
  ControlsHeld& operator=(const ControlsHeld&) = delete;

 private:
  std::vector<Table*> held_;
};

// The stored rows of an open table in the order a walk of it meets them (its tag and
// filter), read without moving the table or firing its events: a print laid out on several
// threads reads them this way. Made on the table's thread; a copy is a reader of its own
// over the same rows, for another thread. The rows are read in place, so nobody may change
// them (nor close the table) while a reader reads: Seek checks that the table's rows are
// still those the reader was made over and throws dbf::Error, naming the table, when they
// changed. Only the stored fields are read: calculated ones are left out.
class RowReader {
 public:
  explicit RowReader(Table& table);  // throws dbf::Error when the table is not open
  RowReader(const RowReader& other);
  RowReader& operator=(const RowReader&) = delete;

  std::size_t Size() const { return order_->size(); }
  // Goes to row `pos` of the walk; Size() or beyond: no row (fields read as empty). Throws
  // dbf::Error when the rows changed since the reader was made.
  void Seek(std::size_t pos);
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // Field `index` of the row sought, read as the table's own FieldAt reads its current row.
  const Field& FieldAt(int index) const { return fields_[static_cast<std::size_t>(index)]; }

 private:
  void MakeFields();

  Table* table_;
  std::shared_ptr<const detail::Store> store_;  // the rows read, kept while the reader lives
  std::uint64_t version_ = 0;                   // theirs when the order was made
  std::shared_ptr<const std::vector<std::uint32_t>> order_;
  const char* row_ = nullptr;
  std::vector<Field> fields_;  // the stored ones, reading row_
};

// A check run on every file table a component loads (not on ReadFieldDefs): it gets the
// file and its fields and throws dbf::Error to refuse the table, so the open fails and
// nothing is written to the file. The program checks its declared layouts this way. An empty
// function: no check.
void SetLayoutCheck(std::function<void(const std::filesystem::path&, const std::vector<FieldDef>&)> check);

// Copies every row of `from` into `to` (both open), field by field where the names agree
// (case-insensitive); fields of `to` that `from` lacks stay blank, values that do not
// convert are left blank. Deleted rows are not copied. The rows of `from` are taken in
// file order, whatever its tag and filter; its cursor does not move. Each copied row is
// appended and posted in `to`.
void CopyRowsByName(Table& from, Table& to);

}  // namespace dbf
