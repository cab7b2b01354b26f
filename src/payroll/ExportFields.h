#pragma once
// The fields the imports read from the payroll program's exports, and the check of an export
// against them before anything is written. Internal to the payroll subsystem.
#include <string>
#include <vector>

#include "payroll/ImportSteps.h"

namespace payroll {

// The fields of a person's own period: dates, code and the conditions copied into it.
const std::vector<std::string>& PeriodFieldNames();
// The personal-data fields of pf.dbf and pf_stg.dbf.
const std::vector<std::string>& PersonFieldNames();

// The fields an import of `file` ("pf.dbf", "pf_stg.dbf", "pf63.dbf", "trd.dbf", "fr01.dbf",
// "budg.dbf") in the reporting year `year` reads without a test of presence.
std::vector<std::string> RequiredExportFields(const std::string& file, int year);

// Why the open export `exp` of `file` cannot be taken in `year`, in the words of the
// refusal ("в нем нет поля SUM5"); "" when it can:
//   - a field of `required` is missing;
//   - a field the import reads (any field of the export's declared layout that the export
//     has) holds values of another kind than the import reads (text where a date is read;
//     numbers of any kind are read alike);
//   - a month from `firstMonth` to `lastMonth` that the export carries (any monthly column
//     of it) lacks the month's earnings ("SUM5"; "S_V5" of the income-tax export). Other
//     monthly columns may be missing: the import skips them for that month.
std::string ExportFieldFault(const Columns& exp, const std::string& file, int year,
                             const std::vector<std::string>& required, int firstMonth = 1, int lastMonth = 12);

// The refusal of a damaged export: names the file and the fault and says the file is kept.
std::string DamagedExportMessage(const std::string& file, const std::string& fault);

}  // namespace payroll
