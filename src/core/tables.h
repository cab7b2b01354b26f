#pragma once
// Conventions for the program's own tables.
//
// A table a form owns points at its file in the year folder before it opens; when the file
// is missing there, the empty template of the same name is first copied from the program
// folder. Emptying and packing reopen a table exclusively and then shared again. Per-person
// tables are restricted to one account by the filter "Ident==%15.2f".
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/sharing.h"
#include "platform/dbf/table.h"

namespace core {

// Copies the template `fileName` of the program folder into `folder` when no file of that
// name (in any letter case) is there. Returns true when the table file exists afterwards.
// A missing template is not an error (the table stays missing, its opening then fails); a
// damaged one throws dbf::DamagedTable naming the template, and nothing is copied.
bool CopyTemplateIfMissing(const std::string& fileName, const std::filesystem::path& folder);

// Copies the table file `from` to `to` (dbf::Table::CopyFile: the source judged by its own
// name, its counted rows only), never through a link that leads out of the program folder or
// a folder chosen for reports, as every file the program writes.
void CopyTableFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Points the table at `folder` and `fileName` (found case-insensitively at open). Throws
// os::Error for a table reached through a link out of the program folder (os::RefuseLinkOut).
void PointAt(dbf::Table& t, const std::filesystem::path& folder, const std::string& fileName);

// Points the table at a file of the year folder, copies its template when the file is
// missing, and opens it shared. Throws dbf::Error when the table cannot be opened.
void OpenYearTable(dbf::Table& t, const std::string& fileName);

// Empties a table (a closed one is opened shared first). The file alone is asked for once,
// by the zap itself, without closing the component: its index and filter settings stay.
// While another program has the table open it throws dbf::InUse naming the table (the table
// stays open, its rows as they were).
void ZapTable(dbf::Table& t);

// Empties a scratch table held in memory (the correction amounts of a writer): opens it when
// closed, drops an edit in progress and removes every row.
void EmptyMemoryTable(dbf::Table& t);

// Removes the deleted rows of an open table when no other program has it open, asked once
// without waiting; otherwise, and inside a dbf::Transaction, the pack is left for a later
// one (the deleted rows stay hidden). A closed table is left alone.
void PackTable(dbf::Table& t);

// "Ident==%15.2f".
std::string IdentFilter(double ident);

// The tables that hold one row per account (the contribution ledgers of the year) name their
// monthly columns by a stem and the month 1..12 without a leading zero: "SUM", 10 -> "SUM10".
std::string MonthColumn(std::string_view stem, int month);

// Moves to the account's row (IDENT equal to `ident`); false, cursor unchanged, when the
// account has none or the table is closed.
bool LocateLedgerRow(dbf::Table& t, double ident);

// Moves to the account's row, appending and posting a row that holds only IDENT when there
// is none. Returns true when a row was appended. The table must be open.
bool EnsureLedgerRow(dbf::Table& t, double ident);

// The year tables other than sps_ls.dbf whose rows belong to an account by IDENT, as the
// declared layouts give them: the year folder's tables and the pre-2002 tables of OLD. Only
// files that exist are listed (found case-insensitively), each once.
std::vector<std::filesystem::path> AccountRowTables();

// Deletes the rows of `ident` from every table of AccountRowTables(), also those no form has
// open. Inside a dbf::Transaction the deletions join it. Throws dbf::Error (dbf::InUse) when
// a table cannot be opened.
void DeleteRowsOfAccount(double ident);

// The largest Ident that an account of the open account table `accounts` (its cursor, tag,
// filter and edit buffer untouched) or any row of AccountRowTables() carries, deleted rows
// included; 0 when none. A new account takes the next one, so that it never meets rows
// another person left behind: rows of accounts deleted by earlier versions, and the deleted
// rows a table keeps until it is packed (a pack waits while another program has the year
// open), which a DBF tool showing deleted rows would give to the new account. Read under the
// account table's dbf::WriteLock, it is the base of the next account's Ident that no other
// program can take meanwhile.
double LargestIdentInUse(dbf::Table& accounts);

// Puts the starting values of a new account into the row of `accounts` being appended:
// COUNT_STG 0, TYPE_FORM "ИСХД", KAT_PAY "НР", a resident (REZ true, TP_NDFL 1). Every command
// that makes an account calls it first (the card's "Добавить", the payroll imports, the
// import of carried debt); what the command brings of the person then replaces these.
void SetNewAccountValues(dbf::Table& accounts);

// A table that held more than its header counts (what another DBF tool stopped in the middle
// of an append leaves): the copy of the whole file kept in BAK, what was past the counted
// rows, and the table's name as the notice gives it.
struct SetAsideTable {
  std::filesystem::path table;
  std::filesystem::path copy;
  dbf::UncountedTail tail;
  std::string shown;  // as the program folder names it: "2024/OLD/old_org.dbf", "spr/OTDEL.DBF"
};

// Looks at every table of `yearDir` and of its OLD folder: one that holds rows or bytes past
// the rows its header counts (other than the engine's own unfinished appends) is copied whole
// into `yearDir`/BAK as "<name>-<YYYYMMDD>.dbf" (with "-2", "-3", ... when that copy exists)
// and then cut after its counted rows, which every reader reads and nothing else changes.
// Tables another program has open are left for a later opening. Throws dbf::Error when a
// copy cannot be written (that table is then untouched).
std::vector<SetAsideTable> SetAsideUncountedRows(const std::filesystem::path& yearDir);
// The same for one table of another year than the one open (the register of packs of the
// year a correction is filed in), its copy kept in that year's BAK; the notice names it by
// its year folder ("2012/sps_pch.dbf").
std::vector<SetAsideTable> SetAsideUncountedRowsOf(const std::filesystem::path& table,
                                                   const std::filesystem::path& yearDir);
// The same for the year `yearDir` of `programDir` and, before the year's forms open any of
// them, for the program-wide tables the year reads and writes: those of spr and of its folder
// of the year, the print tables of report and the empty templates beside the program (only
// the files of declared layouts there). Their copies are kept in the year's BAK too; the
// notice names them by their place in the program folder ("spr/TUNING.DBF").
std::vector<SetAsideTable> SetAsideUncountedRows(const std::filesystem::path& programDir,
                                                 const std::filesystem::path& yearDir, int year);

// Opens `t` (exclusively when asked) when its file is a whole table, or leaves it closed and
// says what is wrong with it, in the words of a refusal: a header the engine refuses as
// damaged (its fault), or rows past the rows its header counts (a file written only in part).
// For the files other programs write for this one to read (the payroll program's exports),
// which are taken whole or not at all, never cut short nor read on a shifted grid.
std::string OpenWholeTable(dbf::Table& t, bool exclusive = false);

// The notice that tells the user what was set aside: every table, how many rows (and bytes)
// lay past its counted rows, and where the whole file was kept.
std::string SetAsideNotice(const std::vector<SetAsideTable>& tables);

// Positions the open account table on the account of the personnel number `tn`, whatever
// blanks pad it there or in `tn` (see PersonKey): the spelling given is sought first, then
// the number with every padding of the field (left-justified, right-aligned in seven
// characters as the card writes it, in the whole field as the payroll program does), on the
// table's current tag, which must be keyed on TN (tag_TN). False, the cursor unchanged,
// when there is none.
bool FindAccountByTn(dbf::Table& accounts, std::string_view tn);

// "Удалить" of a grid edited in place: a row being added and never posted is only dropped;
// otherwise the current row is deleted. Nothing on a closed or empty table.
void DeleteCurrentRow(dbf::Table& t);

// Holds the tables of a form. Forms derive from it before vcl::Form, so that their tables
// outlive the data-aware controls bound to them.
class TableOwner {
 public:
  // A table of this owner by its component name (case-insensitive); null when none.
  dbf::Table* FindTable(std::string_view componentName) const;

 protected:
  dbf::Table* AddTable(std::string componentName);
  // An in-memory table with the layout declared under `layoutName`, opened empty.
  dbf::Table* AddMemoryTable(std::string componentName, const std::string& layoutName);

 private:
  std::vector<std::unique_ptr<dbf::Table>> tables_;
};

}  // namespace core
