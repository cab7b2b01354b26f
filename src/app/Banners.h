#pragma once
// The payroll program's exports waiting in the card's Import folder, as the banners of the
// main window announce them, and the work-mode panel's one-step quarterly report.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dbf/table.h"

namespace banners {

// YEAR (and KVRT) of the first row of an export table.
struct ExportPeriod {
  int year = 0;
  int quarter = 0;  // KVRT; 0 when the table has no such field
  // Why the import would refuse the export (payroll::ExportDamage); read only when the
  // export is of `reportYear`, "" when nothing is wrong.
  std::string damage;
  // The table has no YEAR: written by a version of the payroll program before 4.4, which
  // its import refuses (year 0).
  bool before44 = false;
};
// Points `imp` (the main window's spare table) at the export table `name` of `folder`,
// without index or filter, reads its first row and closes it again. Nothing when the folder
// is empty, the file is missing or cannot be read as a table (an export that another
// program left half written must not stop the opening of a year); in the last case `fault`,
// when given, gets the reason, so that the damage can be told. An export of `reportYear`
// (when not 0) is checked as its import would check it.
std::optional<ExportPeriod> ReadExportPeriod(dbf::Table& imp, const std::filesystem::path& folder,
                                             const std::string& name, std::string* fault = nullptr,
                                             int reportYear = 0);

// Why an export table without a period (fr01.dbf) cannot be taken in `reportYear`: it cannot
// be read, or its import would refuse it. "" when it can, or when there is no such file.
std::string ExportFault(dbf::Table& imp, const std::filesystem::path& folder, const std::string& name,
                        int reportYear);

// The text that tells a damaged export table `name`, with the reason of the table engine.
std::string DamagedExportText(const std::string& name, const std::string& reason);

// The text that tells an export table `name` without YEAR (ExportPeriod::before44), with the
// payroll program's advice of the import of `reportYear`.
std::string Before44ExportText(const std::string& name, int reportYear);

}  // namespace banners
