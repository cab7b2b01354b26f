#pragma once
// Export of a prepared report to an Excel workbook (.xlsx, written with libxlsxwriter).
//
// Every text of the pages goes into the cell at the place the page shows it (see
// sheet_grid.h): column widths and row heights come from the page layout, a text that
// spans several columns or rows is a merged cell, frames and lines are cell borders, and
// fonts (family as the template names it, size, bold, italic, underline), alignment and
// line breaks are kept. A text that is one number (a sum, a total) is written as a number,
// shown under the template's display format ("%.2f" becomes 0.00), and a text that is one
// date as a date under the template's pattern (see report::SheetValue for what counts), so
// that a SUM over a column of the sheet works; every other text is written as text, so a
// personnel number "0011" keeps its zeros and nothing in a cell is ever taken for a formula.
//
// One sheet holds the whole report, its pages one under another with a page break
// between them, or (sheetPerPage) every page has a sheet of its own.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/report/prepared.h"

namespace report {

struct XlsxOptions {
  bool sheetPerPage = false;
  bool pageBands = true;  // page headers and page footers too
};

// The spreadsheet number format for a template's display format: "%.2f" → "0.00",
// "%d" → "0", "%08.2f" → "00000.00", text around the conversion quoted ("%.2f руб." →
// 0.00" руб."); "General" when the format shows a number as it is (none, "%s", "%g",
// a date pattern) or holds more than one conversion.
std::string SpreadsheetNumberFormat(std::string_view format);

// The spreadsheet date format for a template's date pattern: "dd.mm.yyyy" stays so, "/"
// is kept as a slash ("dd\/mm\/yyyy"), other text is quoted ("«dd» mmmm yyyy г." gives
// [$-FC19]"«"dd"» "mmmm yyyy" г."", month names in the genitive as the print shows them).
std::string SpreadsheetDateFormat(std::string_view pattern);

// Writes the workbook through a temporary file renamed over the target. Throws
// report::Error for a report without pages or a file that cannot be written.
void ExportXlsx(const PreparedReport& report, const std::filesystem::path& path, const XlsxOptions& options = {});

}  // namespace report
