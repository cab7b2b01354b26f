#include "tax/Print.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/os/files.h"
#include "reportout/Printing.h"

namespace tax {

void OpenPrintTable(dbf::Table& t, const std::string& file) {
  if (t.Active()) t.Close();
  // A filter left by another command would hide the new rows.
  t.SetFilter("");
  t.SetFiltered(false);
  reportout::OpenEmptyPrintTable(t, file);
}

bool ShowTemplate(core::AccountList& main, const std::string& name) {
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

void MemoryPrintTable::Release() {
  open_ = false;
  if (!t_.InMemory()) return;
  t_.Close();
  t_.SetInFile();
  t_.SetIndexName("");
}

void MemoryPrintTable::Open() {
  if (open_ && t_.InMemory() && t_.Active()) {
    // The next fragment's rows go where the last one's were: memory once touched costs
    // nothing more, new memory a page fault a page. The file stays as the first Open left it.
    if (t_.State() != dbf::TableState::Browse) t_.Cancel();
    t_.SetFilter("");
    t_.SetFiltered(false);
    t_.SetIndexName("");
    t_.Zap();
    return;
  }
  Release();
  OpenPrintTable(t_, file_);
  std::vector<dbf::FieldDef> fields = t_.FieldDefs();
  const tx::CodePage cp = t_.CodePage();
  t_.Close();
  t_.SetInMemory(std::move(fields));
  t_.SetCodePage(cp);
  t_.Open();
  open_ = true;
}

MemoryPrintTable::~MemoryPrintTable() {
  try {
    Release();
  } catch (...) {
    // The command is done: a component left in memory is pointed at the file by the next one.
  }
}

PrintTableRelease::~PrintTableRelease() {
  try {
    ClosePrintTable(t);
  } catch (...) {
    // Already failing, or the command is done: a print table left open harms nothing.
  }
}

}  // namespace tax
