#pragma once
// Export of a prepared report to CSV, the way a spreadsheet opens it.
//
// Every band instance of the pages becomes one line; its texts are the cells, ordered
// from left to right. Lines without any text are left out, and so are page headers and
// page footers (they repeat on every page) unless `pageBands` is set. A cell that holds
// the delimiter, a quote or a line break is quoted, quotes doubled. A cell that a
// spreadsheet would take for a formula (starting with "=", "@", or "+"/"-" not followed by
// a number) gets a leading apostrophe, so opening an export never runs anything.
// Lines end with CR LF.
#include <filesystem>
#include <string>

#include "platform/report/prepared.h"
#include "platform/text/codepage.h"

namespace report {

struct CsvOptions {
  char delimiter = ';';
  tx::CodePage codePage = tx::CodePage::Cp1251;  // what spreadsheets on the users' machines expect
  bool pageBands = false;
};

// The CSV text, UTF-8 (no code-page conversion).
std::string CsvText(const PreparedReport& report, const CsvOptions& options = {});

// Writes the CSV file in the options' code page, through a temporary file renamed over
// the target. Throws report::Error when the file cannot be written.
void ExportCsv(const PreparedReport& report, const std::filesystem::path& path, const CsvOptions& options = {});

}  // namespace report
