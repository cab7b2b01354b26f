#pragma once
// The columns each import reads from the payroll program's exports, declared once per export
// table and year version, and the check of an export against them before anything is
// written. Internal to the payroll subsystem.
//
// The declaration is what the import reads: the import reads its export through Columns
// bound to the declared names (a column it reads that the declaration lacks is a fault of
// the program, thrown as std::logic_error), and the check wants every declared column in
// the export, of the kind the export's declared layout (core/layouts_payroll.cpp) gives.
#include <string>
#include <string_view>
#include <vector>

#include "payroll/ImportSteps.h"

namespace payroll {

struct ExportReads {
  std::string file;                 // "pf.dbf"
  std::vector<std::string> fields;  // read on every row (or once): each must be there
  // Monthly columns: stem + month 1..12 ("SUM" gives SUM1 .. SUM12; "DP11" gives DP111 ..
  // DP1112). A month the export carries (any of its columns) must carry all of them, and
  // so must every month of the import's period; with `everyMonth` all twelve must be there.
  std::vector<std::string> monthly;
  bool everyMonth = false;
  // Columns of older versions of the export, read only when there: a group is there whole
  // or not at all ("SD_D" without "SD_M" is damage).
  std::vector<std::vector<std::string>> groups;

  // Every declared name, upper case: the fields, the groups, the monthly columns.
  std::vector<std::string> Names() const;
};

// What the import of `file` ("pf.dbf", "pf_stg.dbf", "pf63.dbf", "trd.dbf", "fr01.dbf",
// "budg.dbf") reads in the reporting year `year`: pf.dbf in the version of its era (before
// 2010, 2010-2012, 2013, 2014-2016, 2017-2019, from 2020), fr01.dbf with the notices of
// 2015 and the profit tax of 2023 on, budg.dbf with N_STG from 2024. An unknown file reads
// nothing.
ExportReads ReadsOf(std::string_view file, int year);

// The export's columns as the import of `file` in `year` reads them (Columns bound to the
// declaration).
Columns ExportColumns(dbf::Table& exp, std::string_view file, int year);

// Why the open export `exp` cannot be taken by the import that reads `reads` in `year`, in
// the words of the refusal ("в нем нет поля SUM5", "поле DATA_POST содержит текст, а должно
// содержать дату"); "" when it can. The first fault in the order of the declaration: a field
// or a column of a group that is there missing, a column of a month from `firstMonth` to
// `lastMonth` (none when firstMonth > lastMonth) or of a month the export carries missing,
// or a declared column that holds values of another kind than its layout (numbers of any
// numeric kind are read alike).
std::string ExportFieldFault(const Columns& exp, const ExportReads& reads, int year, int firstMonth = 1,
                             int lastMonth = 12);

}  // namespace payroll
