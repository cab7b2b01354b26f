#pragma once
// What the report commands that write a file and print through a table of the report
// folder share (the Pension Fund, ЕФС-1 and tax-office commands): keeping the account
// table's place while a walk moves it, removing a half-written output file, preparing an
// empty print table, and the frame of the check reports that only print.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/dbf/table.h"
#include "platform/os/atomic_file.h"

namespace core { class AccountList; }

namespace reportout {

// Keeps the account table's current account and index for the length of a command and
// stops its grid from following the walk; gives both back once, at Release or at the
// latest when it ends (also by an exception).
class AccountTableHold {
 public:
  explicit AccountTableHold(dbf::Table& t);
  ~AccountTableHold();
  AccountTableHold(const AccountTableHold&) = delete;
  AccountTableHold& operator=(const AccountTableHold&) = delete;
  void Release();

 private:
  dbf::Table& t_;
  dbf::Bookmark mark_;
  std::string index_;
  bool released_ = false;
};

// The output file of one run: a file still open at the end is discarded (its target keeps
// what it held before), and one already put in place is removed unless Keep() was called,
// so a command that fails half way never leaves a half file in the output folder.
class OutputFileHold {
 public:
  OutputFileHold(os::AtomicOutputFile& f, std::filesystem::path path) : f_(f), path_(std::move(path)) {}
  ~OutputFileHold();
  OutputFileHold(const OutputFileHold&) = delete;
  OutputFileHold& operator=(const OutputFileHold&) = delete;
  void Keep() { kept_ = true; }

 private:
  os::AtomicOutputFile& f_;
  std::filesystem::path path_;
  bool kept_ = false;
};

// Points `t` at the print table `fileName` of the report folder (made from its declared
// layout when the installation lacks it), opens it without an index and empties it. The
// table's filter is left as it is.
void OpenEmptyPrintTable(dbf::Table& t, const std::string& fileName);

// Closes the output stream, putting the file under its name; false, with "Ошибка записи
// файла ...!!" shown, when the written bytes did not all reach the disk (the file is then
// not there).
bool CloseOutputFile(os::AtomicOutputFile& out, const std::filesystem::path& file);

// The frame of the check reports over the ledgers that write no file: points main.IndsTable
// at `table` of the report folder, empties it, indexes it by surname (tag `tag`), walks the
// selected accounts with `perAccount` (DocumentCounter numbers the rows from 1), shows
// `templateName` and leaves the print table closed without a tag.
void RunCheckReport(core::AccountList& main, const std::string& table, const std::string& tag,
                    const std::function<int()>& perAccount, const std::string& templateName);

}  // namespace reportout
