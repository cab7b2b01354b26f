#pragma once
// The print step of the tax commands: a print table of the report folder filled through
// the main window's IndsTable and shown through a template of the same folder.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dbf/table.h"
#include "reportout/CommandSupport.h"
#include "reportout/PrintTable.h"

namespace core { class AccountList; }

namespace tax {

// Points `t` at `file` of the report folder (made from its declared layout when the
// installation lacks it), without index or filter, opens it and empties it.
void OpenPrintTable(dbf::Table& t, const std::string& file);

// Loads the template `name` ("forma_3.frf") of the report folder into frReport1, prepares
// it and shows the preview. A missing or faulty template is reported by the report engine
// and gives false.
bool ShowTemplate(core::AccountList& main, const std::string& name);

// Posts a pending row and tells whether the table holds rows to print.
bool HasPrintRows(dbf::Table& t);

// Empties the print table, closes it and clears its index name (reportout/PrintTable.h).
using reportout::ClosePrintTable;

// Empties and closes the print table when the command ends, however it ends.
struct PrintTableRelease {
  dbf::Table& t;
  ~PrintTableRelease();
};

// For a command that empties the print table when it ends: `file` of the report folder is
// emptied as OpenPrintTable does, and its rows are kept in memory with the file's fields,
// so that rows nobody reads after the command are never written. The end (or a new Open)
// empties and closes it and points it at the file again.
class MemoryPrintTable {
 public:
  MemoryPrintTable(dbf::Table& t, std::string file) : t_(t), file_(std::move(file)) {}
  ~MemoryPrintTable();
  MemoryPrintTable(const MemoryPrintTable&) = delete;
  MemoryPrintTable& operator=(const MemoryPrintTable&) = delete;
  void Open();

 private:
  void Release();
  dbf::Table& t_;
  std::string file_;
  bool open_ = false;  // t_ holds this object's rows in memory
};

// The holds of the tax commands (reportout/CommandSupport.h).
using AccountListHold = reportout::AccountTableHold;
using reportout::CloseOutputFile;
using reportout::OutputFileHold;

}  // namespace tax
