#pragma once
// The end of a command's print table (the main window's IndsTable, opened by
// OpenEmptyPrintTable), when no print is kept: a file that was not made, a tax print done.
namespace dbf { class Table; }

namespace reportout {

// Empties the print table (when open), closes it and clears its index name, so that the
// next command finds the component as OpenEmptyPrintTable expects it and no row of a file
// that was not made is left to print.
void ClosePrintTable(dbf::Table& t);

}  // namespace reportout
