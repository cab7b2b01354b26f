#pragma once
// The print step of the tax commands: a print table of the report folder filled through
// the main window's IndsTable and shown through a template of the same folder.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dbf/table.h"

class TSpisok_ls;

namespace tax {

// Points `t` at `file` of the report folder (made from its declared layout when the
// installation lacks it), without index, opens it and empties it.
void OpenPrintTable(dbf::Table& t, const std::string& file);

// Loads the template `name` ("forma_3.frf") of the report folder into frReport1, prepares
// it and shows the preview. A missing or faulty template is reported by the report engine
// and gives false.
bool ShowTemplate(TSpisok_ls& main, const std::string& name);

// Posts a pending row and tells whether the table holds rows to print.
bool HasPrintRows(dbf::Table& t);

// Empties the print table, closes it and clears its index name.
void ClosePrintTable(dbf::Table& t);

// Keeps the account list's current account and index for the length of a command and
// stops its grid from following the walk; gives both back at Release, at the latest when
// it ends (also by an exception).
class AccountListHold {
 public:
  explicit AccountListHold(dbf::Table& accounts);
  ~AccountListHold();
  AccountListHold(const AccountListHold&) = delete;
  AccountListHold& operator=(const AccountListHold&) = delete;
  void Release();

 private:
  dbf::Table& t_;
  dbf::Bookmark mark_;
  std::string index_;
  bool released_ = false;
};

// The output file of a writer: closed and removed unless Keep() was called, so a command
// that fails half way leaves no half file behind.
class OutputFileHold {
 public:
  OutputFileHold(std::ofstream& file, std::filesystem::path path) : f_(file), path_(std::move(path)) {}
  ~OutputFileHold();
  OutputFileHold(const OutputFileHold&) = delete;
  OutputFileHold& operator=(const OutputFileHold&) = delete;
  void Keep() { kept_ = true; }

 private:
  std::ofstream& f_;
  std::filesystem::path path_;
  bool kept_ = false;
};

}  // namespace tax
