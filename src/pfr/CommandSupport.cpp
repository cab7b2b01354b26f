#include "pfr/CommandSupport.h"

#include "app/core/layouts.h"
#include "app/core/program_state.h"
#include "app/core/tables.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"

namespace pfr {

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

OutputFileHold::~OutputFileHold() {
  if (kept_) return;
  if (f_.is_open()) f_.close();
  std::error_code ec;
  fs::remove(path_, ec);
}

void OpenEmptyPrintTable(dbf::Table& t, const std::string& fileName) {
  const fs::path folder = core::State().ReportDir;
  if (t.Active()) t.Close();
  if (!os::FileExists(os::ResolveName(folder, fileName))) {
    const core::TableLayout& l = core::LayoutOf(fileName);
    os::CreateFolder(folder);
    dbf::Table::CreateFile(folder / fileName, l.fields, l.codePage);
  }
  core::PointAt(t, folder, fileName);
  t.SetIndexName("");
  t.SetExclusive(false);
  t.Open();
  core::ZapTable(t);
}

bool OpenOutputFile(std::ofstream& out, const fs::path& file) {
  if (out.is_open()) out.close();
  out.clear();
  out.open(file, std::ios::binary | std::ios::trunc);
  if (out.is_open()) return true;
  Say("Не удалось создать файл сброса " + file.string() + "!!", "Предупреждение");
  return false;
}

bool CloseOutputFile(std::ofstream& out, const fs::path& file) {
  out.close();
  if (!out.fail()) return true;
  Say("Ошибка записи файла " + file.string() + "!!", "Ошибка");
  return false;
}

void Say(const std::string& text, const char* caption) {
  const std::string c = caption;
  const int icon = c == "Ошибка"           ? vcl::MB_ICONERROR
                   : c == "Предупреждение" ? vcl::MB_ICONWARNING
                                           : vcl::MB_ICONINFORMATION;
  vcl::MessageBox(text, caption, vcl::MB_OK | icon);
}

bool TemplateAvailable(const std::string& templateName) {
  const fs::path folder = core::State().ReportDir;
  if (os::FileExists(os::ResolveName(folder, templateName))) return true;
  Say("Не найден шаблон печатной формы " + (folder / templateName).string() + "!!", "Предупреждение");
  return false;
}

}  // namespace pfr
