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
#include <string>
#include <string_view>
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
  ExportDir,   // template of the export\ folder (files written for the payroll program)
  Import,      // written by the payroll program and only read here: no template
  Memory,      // in-memory table of a form: no file
};

struct TableLayout {
  std::string fileName;  // "sps_ls.dbf", "SPS_STG.DBF", "szv_m.DBF" — or the memory table's name
  TablePlace place = TablePlace::ProgramDir;
  tx::CodePage codePage = tx::CodePage::Cp866;
  std::vector<dbf::FieldDef> fields;
  std::string purpose;  // one line: what a row is
};

// Every declared layout.
const std::vector<TableLayout>& AllLayouts();

// The layout of a file name or memory-table name (case-insensitive), or nullptr.
const TableLayout* FindLayout(std::string_view fileName);

// Same, but throws std::logic_error naming the table when it is not declared.
const TableLayout& LayoutOf(std::string_view fileName);

// Writes the empty template of every layout whose place has a template (ProgramDir,
// OldDir, ReportDir, ExportDir; SprDir tables only when the file is missing) into a
// program folder laid out as programDir, programDir/spr, programDir/report and
// programDir/export. Existing empty templates are replaced.
void WriteTemplates(const std::filesystem::path& programDir);

}  // namespace core
