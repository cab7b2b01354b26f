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
#include "reportout/PrintForms.h"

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
// so a command that fails half way never leaves a file in the output folder that the user
// could send. The report-archive folder the run made for the file (Archive) goes with it.
//
// A command that prints and archives its file does so before the file takes its name:
//
//   OutputFileHold hold(main.OutputFile, file);
//   ... write, check (the file stays open under its temporary name) ...
//   if (!hold.Finish([&] { print; archive = CreateReportArchiveFolder(...); hold.Archive(*archive);
//                          save 1.frp; hold.CopyTo(*archive / name); save 1.amb; },
//                    [&] { empty the print table; }))
//     return;                                   // said once; no new file, no archive
//   core::TellFilesMade({file});
class OutputFileHold {
 public:
  OutputFileHold(os::AtomicOutputFile& f, std::filesystem::path path) : f_(f), path_(std::move(path)) {}
  ~OutputFileHold();
  OutputFileHold(const OutputFileHold&) = delete;
  OutputFileHold& operator=(const OutputFileHold&) = delete;
  // The run's print forms go in place first: a failure there takes the file back too.
  void Keep() {
    forms_.Keep();
    kept_ = true;
  }
  // The archive folder (with the file's copy and print forms) this run made.
  void Archive(const std::filesystem::path& folder) { archive_ = folder; }

  // The end of a run whose file is written and checked: `steps` print it and keep it in the
  // report archive, then the file, still open under its temporary name, is put under its
  // name (a file the caller already closed stays as it is), and only then are the previews
  // the steps asked for shown (report::PreviewsHeld), before `cleanup`. When a step throws or the file
  // cannot be put in place (a full disk: the print form, the copy, the list of accounts or
  // the file itself cannot be written), nothing of the run stays: the target keeps what it
  // held before, the run's archive folder is removed, one message ("Ошибка") names the file
  // and says it was not made, and false is returned; `cleanup` (emptying the print table)
  // still runs, its own failure then unsaid. Otherwise the file is kept, `cleanup` runs and
  // true is returned. A run that fails shows none of its previews.
  bool Finish(const std::function<void()>& steps, const std::function<void()>& cleanup = {});
  // Puts a copy of the file's bytes written so far (from its temporary name while it is
  // open) at `to` (os::CopyFile: a file of its own, never a second name of the file sent);
  // throws os::Error when they cannot be read or written.
  void CopyTo(const std::filesystem::path& to);

 private:
  void TakeBack() noexcept;

  os::AtomicOutputFile& f_;
  std::filesystem::path path_;
  std::filesystem::path archive_;
  bool kept_ = false;
  // The print forms the run saves (SavePrintForm): the earlier ones come back when it fails.
  PrintFormsHeld forms_;
};

// Points `t` at the print table `fileName` of the report folder (made from its declared
// layout when the installation lacks it or holds it in an older layout), opens it without an index and empties it. The
// table's filter is left as it is. While another program has the table open it throws
// dbf::InUse, the table closed.
void OpenEmptyPrintTable(dbf::Table& t, const std::string& fileName);

// Closes the output stream, putting the file under its name; false, with "Ошибка записи
// файла ...!!" shown, when the written bytes did not all reach the disk (the file is then
// not there).
bool CloseOutputFile(os::AtomicOutputFile& out, const std::filesystem::path& file);

// Puts an output file still open under its name (nothing when none is open). When not all
// of it reached the disk, throws os::Error worded for the user (core::FileNotWrittenText):
// the command ends with that one message and leaves no file, instead of going on to count
// and describe a pack that is not there.
void CommitOutputFile(os::AtomicOutputFile& out);

// The frame of the check reports over the ledgers that write no file: points main.IndsTable
// at `table` of the report folder, empties it, indexes it by surname (tag `tag`), walks the
// selected accounts with `perAccount` (DocumentCounter numbers the rows from 1), shows
// `templateName` and leaves the print table closed without a tag.
void RunCheckReport(core::AccountList& main, const std::string& table, const std::string& tag,
                    const std::function<int()>& perAccount, const std::string& templateName);

}  // namespace reportout
