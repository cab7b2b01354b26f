#pragma once
// Table layouts of the program, declared once.
//
// Every DBF table the program creates, copies from an empty template, fills as a print
// table or reads from another program has its layout here: file name as the program
// spells it, code page, and fields in file order. The build writes the empty template
// files of the program folder from these declarations (tolmarix --write-templates DIR),
// new year folders are made from those templates, and tests build their fixtures from
// the same declarations, so a layout is written down once.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/text/codepage.h"

namespace core {

// Where a table lives, and so where its empty template is written.
enum class TablePlace {
  ProgramDir,  // empty template beside the program, copied into a year folder when missing
  OldDir,      // template beside the program, copied into <year>\OLD (pre-2002 service)
  SprDir,      // reference table of spr\ (shipped with its rows, or empty)
  ReportDir,   // print table of report\, emptied and filled by a report
  ExportDir,   // file of the export\ folder (written for the payroll program); its empty
               // template lies beside the program, from where each export copies it
  Import,      // written by the payroll program and only read here: no template
  Legacy,      // older file of a year folder that is only read (upgrade source): no template
  Memory,      // in-memory table of a form: no file
};

struct TableLayout {
  std::string fileName;  // "sps_ls.dbf", "SPS_STG.DBF", "szv_m.DBF" — or the memory table's name
  TablePlace place = TablePlace::ProgramDir;
  tx::CodePage codePage = tx::CodePage::Cp866;
  std::vector<dbf::FieldDef> fields;
  std::string purpose;  // one line: what a row is
  // Reporting years in which this version of the file is the one in force (0 = open).
  // Only files whose layout changed with the years (the payroll program's pf.dbf) have
  // several versions; the others leave both at 0.
  int firstYear = 0;
  int lastYear = 0;

  bool AppliesTo(int reportYear) const {
    return (firstYear == 0 || reportYear >= firstYear) && (lastYear == 0 || reportYear <= lastYear);
  }
};

// Every declared layout.
const std::vector<TableLayout>& AllLayouts();

// The layout of a file name or memory-table name (case-insensitive), or nullptr. For a
// file with versions by year this is the current (latest) version.
const TableLayout* FindLayout(std::string_view fileName);
// The version of a file in force in a reporting year, or nullptr.
const TableLayout* FindLayout(std::string_view fileName, int reportYear);

// Same, but throws std::logic_error naming the table when it is not declared.
const TableLayout& LayoutOf(std::string_view fileName);

// Whether a table file's field `have` can hold every value of the declared field `want`:
// numbers of any numeric kind (N, F, I, B, Y) with at least the declared decimals, dates as
// D or T, texts and logicals as such. "" when it can, else the fault in the words a user
// reads ("поле DATA_POST типа C (текст), а должно быть типа D (дата)"). The width is not
// looked at: a value too wide for a field is refused when it is written.
std::string FieldKindFault(const dbf::FieldDef& want, const dbf::FieldDef& have);

// --- Older layouts --------------------------------------------------------------------
// Year folders made by older versions of the program hold some tables in the layouts of
// their time. Each of those layouts is declared once, in OlderLayouts(): the layout check
// accepts a table of one of them, its conversion (core/upgrade.h) takes from the declaration
// what the fields the old table lacked start with, and the tests build their old tables
// from it. A table with fields missing that fits none of them is damaged and never
// converted.

// How a table of an older layout becomes one of today's.
enum class UpgradeKind {
  CopyRows,         // the one way: the CDX deleted, the table kept in BAK of the year folder, the
                    // empty template copied to bak.dbf, the rows copied field by field by name,
                    // bak.dbf taking the table's name
  CopyFirstRow,     // the same for a one-row table (the enterprise card): its first row only
  ReplaceFromYear,  // used as it is before `fromYear`; from then on replaced by the empty
                    // template, the old rows kept in BAK only (the user repeats the import)
};

struct OlderLayout {
  std::string fileName;  // the table, as its TableLayout spells it
  std::string what;      // one line: which versions wrote it and how it differs
  // The layout as those versions wrote it, in file order (the tests build tables of it).
  std::vector<dbf::FieldDef> fields;
  // The fields every table of the layout holds (empty: all of `fields`). Of the others a
  // table holds a leading run in the order of `fields` (`inOrder`: they were added one after
  // another) or any of them.
  std::vector<std::string> required;
  bool inOrder = false;
  // A table of the layout may also hold any field of today's layout.
  bool withTodays = false;
  // ... and fields of names today's layout does not have (their values are not taken over;
  // the old table is kept in BAK).
  bool withOthers = false;
  // The layout is told by fewer fields than `fewerThan` (0: fewer than today's layout has),
  // or, when `narrowField` is named, by that text field being `narrowWidth` wide whatever
  // the count.
  std::size_t fewerThan = 0;
  std::string narrowField;
  int narrowWidth = 0;

  UpgradeKind upgrade = UpgradeKind::CopyRows;
  int fromYear = 0;  // ReplaceFromYear
  // What the conversion gives every row: `starting` to a field of today's layout that the old
  // table lacks, `reset` whatever the old table holds there.
  std::vector<std::pair<std::string, dbf::Value>> starting;
  std::vector<std::pair<std::string, dbf::Value>> reset;
  // Old fields whose values are not taken (their meaning changed).
  std::vector<std::string> dropped;
  // Old numbers that today's layout keeps as text, with the C format that writes them (a
  // whole-number field of such a name is taken whatever the table's layout).
  std::vector<std::pair<std::string, std::string>> numberAsText;
  // A table of this name whose rows give further fields (the monthly sums of the oldest
  // account lists); read by the table's own conversion.
  std::string sideTable;
};

// Every declared older layout, the older first within a table.
const std::vector<OlderLayout>& OlderLayouts();

// The older layout of the table `fileName` that the fields `have` are of; nullptr when they
// are of none (today's layout, or damage).
const OlderLayout* FindOlderLayout(std::string_view fileName, const std::vector<dbf::FieldDef>& have);

// True when the fields look like an older layout of `fileName`: as few fields as one of its
// older layouts has, or the narrow field that tells one, whether or not they fit it. Such a
// table is converted when it fits an older layout and refused as damaged when it does not.
bool LooksOlder(std::string_view fileName, const std::vector<dbf::FieldDef>& have);

// Why the fields `have`, which look like an older layout of `fileName` (LooksOlder), fit
// none, in the words of the layout check ("в ней нет поля IDENT"); "" when they do not look
// older or fit one, and when they hold a field of today's layout that the older one never
// had (today's layout then names the fault better).
std::string OlderLayoutFault(std::string_view fileName, const std::vector<dbf::FieldDef>& have);

// True when FindOlderLayout finds one.
bool IsOlderLayout(std::string_view fileName, const std::vector<dbf::FieldDef>& have);

// The number of fields of today's layout of `fileName` (the current version); a table with
// fewer is of an older layout or damaged. Throws std::logic_error for an undeclared table.
std::size_t TodaysFieldCount(std::string_view fileName);

// Holds a table file's fields against the declared layout of its name: accepted when a
// declared version fits or `have` is an older layout (IsOlderLayout); otherwise throws
// dbf::Error naming the file and the first field at fault ("Таблица ... повреждена: в ней нет
// поля IDENT. ..."). Files without a declared layout, and those of other programs
// (Import, Legacy, ExportDir) pass. Every table a component opens is checked this way;
// the upgrades call it before they touch anything.
void CheckTableLayout(const std::filesystem::path& file, const std::vector<dbf::FieldDef>& have);

// Writes the empty template of every layout whose place has a template into a program
// folder: ProgramDir, OldDir and ExportDir templates into programDir itself (the year
// opening copies the OLD templates into <year>\OLD, the export copies its template into
// export\), ReportDir ones into programDir/report, SprDir ones into programDir/spr only
// when no file of that name (in any case) is there. Folders are created as needed;
// existing empty templates are replaced. Throws dbf::Error on a write fault.
void WriteTemplates(const std::filesystem::path& programDir);

// The folder (relative to the program folder) whose template WriteTemplates writes for a
// place: "" for ProgramDir, OldDir and ExportDir, "spr", "report"; nullopt for places
// without a template (Import, Legacy, Memory).
std::optional<std::filesystem::path> TemplateFolder(TablePlace place);

// --- Declaring layouts --------------------------------------------------------------
// Small builders that keep the declarations short. Widths follow the conventions of the
// tables: amounts N 15.2, counts and codes N 10.0, the account key IDENT N 15.2.
namespace fields {

using Fields = std::vector<dbf::FieldDef>;

inline dbf::FieldDef C(std::string name, int width) {
  return {std::move(name), dbf::FieldType::Character, width, 0};
}
inline dbf::FieldDef N(std::string name, int width, int decimals = 0) {
  return {std::move(name), dbf::FieldType::Numeric, width, decimals};
}
inline dbf::FieldDef F(std::string name, int width, int decimals) {
  return {std::move(name), dbf::FieldType::Float, width, decimals};
}
inline dbf::FieldDef D(std::string name) { return {std::move(name), dbf::FieldType::Date, 8, 0}; }
inline dbf::FieldDef L(std::string name) { return {std::move(name), dbf::FieldType::Logical, 1, 0}; }
// 32-bit whole number.
inline dbf::FieldDef I(std::string name) { return {std::move(name), dbf::FieldType::Integer, 4, 0}; }
// 16-bit whole number.
inline dbf::FieldDef S(std::string name) { return {std::move(name), dbf::FieldType::ShortInt, 4, 0}; }
inline dbf::FieldDef Amount(std::string name) { return N(std::move(name), 15, 2); }
inline dbf::FieldDef Count(std::string name) { return N(std::move(name), 10, 0); }
inline dbf::FieldDef Ident(std::string name = "IDENT") { return N(std::move(name), 15, 2); }
// A date-time field (memory tables).
inline dbf::FieldDef T(std::string name) { return {std::move(name), dbf::FieldType::DateTime, 8, 0}; }

// The family proto.name + from .. proto.name + to ("SUM1".."SUM12"), each like proto.
Fields Numbered(const dbf::FieldDef& proto, int from, int to);
// Stem plus month 1..12 without a leading zero.
inline Fields Months(const dbf::FieldDef& proto) { return Numbered(proto, 1, 12); }
// Stem plus quarter 1..4.
inline Fields Quarters(const dbf::FieldDef& proto) { return Numbered(proto, 1, 4); }
// Concatenation of field lists, in order.
Fields Join(std::initializer_list<Fields> parts);

}  // namespace fields

// Declarations by area, gathered by AllLayouts (one function per source file).
namespace layout_parts {
void AddAccountLayouts(std::vector<TableLayout>& out);
void AddLedgerLayouts(std::vector<TableLayout>& out);
void AddTaxLayouts(std::vector<TableLayout>& out);
void AddPrintLayouts(std::vector<TableLayout>& out);
void AddPayrollLayouts(std::vector<TableLayout>& out);
void AddPacketLayouts(std::vector<TableLayout>& out);
void AddMemoryLayouts(std::vector<TableLayout>& out);
void AddOlderLayouts(std::vector<OlderLayout>& out);
}  // namespace layout_parts

}  // namespace core
