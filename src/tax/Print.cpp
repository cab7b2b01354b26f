#include "tax/Print.h"

#include "app/Spisok_ls.h"
#include "app/core/layouts.h"
#include "app/core/program_state.h"
#include "app/core/tables.h"
#include "platform/os/files.h"
#include "reportout/Printing.h"

namespace tax {

void OpenPrintTable(dbf::Table& t, const std::string& file) {
  const std::filesystem::path folder = core::State().ReportDir;
  if (t.Active()) t.Close();
  if (!os::FileExists(os::ResolveName(folder, file))) {
    const core::TableLayout& l = core::LayoutOf(file);
    os::CreateFolder(folder);
    dbf::Table::CreateFile(folder / file, l.fields, l.codePage);
  }
  core::PointAt(t, folder, file);
  t.SetFilter("");
  t.SetFiltered(false);
  t.SetIndexName("");
  t.SetExclusive(false);
  t.Open();
  core::ZapTable(t);
}

bool ShowTemplate(TSpisok_ls& main, const std::string& name) {
  InstallReportHandlers(main);
  if (!main.frReport1.LoadAndPrepare(os::Join(core::State().ReportDir, name))) return false;
  main.frReport1.ShowPreview();
  return true;
}

bool HasPrintRows(dbf::Table& t) {
  if (!t.Active()) return false;
  const bool pending = t.State() != dbf::TableState::Browse;
  if (pending) t.Post();
  return pending || !t.IsEmpty();
}

void ClosePrintTable(dbf::Table& t) {
  if (t.Active()) core::ZapTable(t);
  t.Close();
  t.SetIndexName("");
}

AccountListHold::AccountListHold(dbf::Table& accounts)
    : t_(accounts), mark_(accounts.GetBookmark()), index_(accounts.IndexName()) {
  t_.DisableControls();
}

AccountListHold::~AccountListHold() {
  try {
    Release();
  } catch (...) {
    // Already failing: the error that ends the command is the one to show.
  }
}

void AccountListHold::Release() {
  if (released_) return;
  released_ = true;
  struct Enable {
    dbf::Table& t;
    ~Enable() { t.EnableControls(); }
  } enable{t_};
  if (!t_.Active()) return;
  if (t_.IndexName() != index_) t_.SetIndexName(index_);
  if (t_.BookmarkValid(mark_)) t_.GotoBookmark(mark_);
}

OutputFileHold::~OutputFileHold() {
  if (kept_) return;
  if (f_.is_open()) f_.close();
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

}  // namespace tax
