#pragma once
// Export of a prepared report to PDF (and printing, when Qt's print support is built).
//
// Both work without a display: EnsureApplication (application.h) is called first. Texts
// are embedded as text in the DejaVu faces, so Cyrillic reads back with pdftotext and
// can be searched in a PDF viewer. Each page keeps its own size and orientation.
#include <filesystem>

#include "platform/report/prepared.h"

class QPrinter;

namespace report::qt {

// Writes the pages to `path` through a temporary file renamed over the target. Throws
// report::Error for a report without pages or a file that cannot be written.
void ExportPdf(const PreparedReport& report, const std::filesystem::path& path);

#ifdef TX_REPORT_PRINT
// Prints on a printer the caller has set up (a QPrintDialog, or a PDF printer in tests):
// the page range the printer holds (fromPage..toPage, 1-based; 0 = all pages). The
// printer's own copy count is left to the printer. Throws report::Error when printing
// cannot start.
void PrintReport(const PreparedReport& report, QPrinter& printer);
#endif

}  // namespace report::qt
