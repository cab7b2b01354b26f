#include "reportout/CommandSupport.h"

#include "core/account_list.h"
#include "core/layouts.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/report/preview.h"
#include "platform/vcl/application.h"
#include "reportout/Printing.h"

namespace reportout {

namespace fs = std::filesystem;

AccountTableHold::AccountTableHold(dbf::Table& t) : t_(t), mark_(t.GetBookmark()), index_(t.IndexName()) {
  t_.DisableControls();
}

AccountTableHold::~AccountTableHold() {
  try {
    Release();
  } catch (...) {
    // Already failing: the error that ends the command is the one to show.
  }
}

void AccountTableHold::Release() {
  if (released_) return;
  released_ = true;
  struct Enable {
    dbf::Table& t;
    ~Enable() { t.EnableControls(); }
  } enable{t_};
  if (t_.IndexName() != index_) t_.SetIndexName(index_);
  if (t_.BookmarkValid(mark_)) t_.GotoBookmark(mark_);
}

OutputFileHold::~OutputFileHold() { TakeBack(); }

void OutputFileHold::TakeBack() noexcept {
  if (kept_) return;
  forms_.TakeBack();
  std::error_code ec;
  if (!archive_.empty()) {
    fs::remove_all(archive_, ec);
    archive_.clear();
  }
  if (f_.is_open()) {
    f_.discard();
    return;
  }
  if (!f_.committed() || f_.path() != path_) return;
  fs::remove(path_, ec);
}

bool OutputFileHold::Finish(const std::function<void()>& steps, const std::function<void()>& cleanup) {
  std::string failure;
  // The previews the steps ask for come once the file has its name: the user looking at a
  // print finds the file it shows in place, and a run that fails shows none.
  report::PreviewsHeld previews;
  try {
    if (steps) steps();
    // The print forms go in place before the file: a later failure puts the earlier back.
    forms_.Commit();
  } catch (const std::exception& e) {
    failure = core::FileTakenBackText(path_, core::FailureReason(e, archive_.empty() ? path_.parent_path() : archive_));
  }
  if (failure.empty() && f_.is_open()) {
    f_.close();
    if (f_.fail()) failure = core::FileNotWrittenText(path_, f_.error_number());
  }
  if (failure.empty()) {
    Keep();
    // What the command wrote to the tables for this file (certificate numbers, print rows)
    // stays whatever a later file of the same run does. It goes to the disk with the end of
    // the run: the marks of the next file land on the same pages of the account table,
    // which would otherwise be written once a file.
    dbf::KeepCommandWrites(dbf::KeptSync::AtCommandEnd);
    try {
      previews.Show();
    } catch (...) {
      if (cleanup) cleanup();
      throw;
    }
    if (cleanup) cleanup();
    return true;
  }
  try {
    if (cleanup) cleanup();
  } catch (...) {
    // The first failure is the one to say.
  }
  TakeBack();
  // A file not made leaves the tables as the command found them.
  const dbf::TakenBack back = dbf::TakeBackCommand();
  if (!back.whole) failure += "\n\n" + back.fault;
  vcl::MessageBox(failure, "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
  return false;
}

void OutputFileHold::CopyTo(const fs::path& to) {
  if (f_.is_open()) {
    f_.flush();
    if (f_.fail()) {
      const std::string reason = core::WriteFailureReason(f_.error_number());
      throw os::Error("Ошибка записи файла " + path_.string() + (reason.empty() ? "" : ": " + reason));
    }
    os::CopyFile(f_.temp_path(), to);
    return;
  }
  os::CopyFile(path_, to);
}

void OpenEmptyPrintTable(dbf::Table& t, const std::string& fileName) {
  const fs::path folder = core::State().ReportDir;
  if (t.Active()) t.Close();
  const fs::path existing = os::ResolveName(folder, fileName);
  if (!os::FileExists(existing)) {
    const core::TableLayout& l = core::LayoutOf(fileName);
    os::CreateFolder(folder);
    dbf::Table::CreateFile(folder / fileName, l.fields, l.codePage);
  } else if (core::FindOlderLayout(fileName, dbf::Table::ReadFieldDefs(existing))) {
    // A print table an earlier version made lacks fields the forms now read; its rows are
    // emptied anyway, so it is made again in today's layout (a new file renamed over it, never
    // while another program has it open).
    const core::TableLayout& l = core::LayoutOf(fileName);
    dbf::Table::CreateFile(existing, l.fields, l.codePage);
  }
  core::PointAt(t, folder, fileName);
  t.SetIndexName("");
  t.SetExclusive(false);
  t.Open();
  try {
    core::ZapTable(t);
  } catch (const dbf::InUse&) {
    // Another run empties it at the same moment: closed, it lets that one have it alone.
    t.Close();
    throw;
  }
}

bool CloseOutputFile(os::AtomicOutputFile& out, const fs::path& file) {
  out.close();
  if (!out.fail()) return true;
  core::SayFileNotWritten(file, out.error_number());
  return false;
}

void CommitOutputFile(os::AtomicOutputFile& out) {
  if (!out.is_open()) return;
  const fs::path file = out.path();
  out.close();
  if (out.fail()) throw os::Error(core::FileNotWrittenText(file, out.error_number()));
}

void RunCheckReport(core::AccountList& main, const std::string& table, const std::string& tag,
                    const std::function<int()>& perAccount, const std::string& templateName) {
  dbf::Table& print = *main.IndsTable;
  print.Close();
  print.SetIndexName("");
  print.SetFilter("");
  print.SetFiltered(false);
  core::PointAt(print, core::State().ReportDir, table);
  core::ZapTable(print);
  DocumentCounter = 0;
  // Whatever happens, the spare component is left closed and without its tag.
  struct Release {
    dbf::Table& t;
    ~Release() {
      try {
        t.SetIndexName("");
        t.Close();
      } catch (...) {
      }
    }
  } release{print};
  print.AddIndex({tag, "FAM", "Deleted()!=true", false});
  print.SetIndexName(tag);
  main.ForEachSelectedAccount(nullptr, perAccount, 0, 0);
  if (print.State() != dbf::TableState::Browse) print.Post();
  InstallReportHandlers(main);
  if (main.frReport1.LoadAndPrepare(os::Join(core::State().ReportDir, templateName))) main.frReport1.ShowPreview();
}

}  // namespace reportout
