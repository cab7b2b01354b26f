#include "core/notices.h"

#include "platform/vcl/application.h"

namespace core {

namespace fs = std::filesystem;

std::string ShownPath(const fs::path& p) {
  std::error_code ec;
  fs::path whole = fs::absolute(p, ec);
  if (ec) whole = p;
  return whole.lexically_normal().string();
}

std::string MadeText(std::string_view heading, const std::vector<fs::path>& paths) {
  std::string text(heading);
  text += ":";
  std::size_t shown = 0;
  for (const fs::path& p : paths) {
    if (shown == kMadeListLimit) {
      text += "\nи еще " + std::to_string(paths.size() - shown);
      break;
    }
    text += "\n" + ShownPath(p);
    ++shown;
  }
  return text;
}

void TellMade(std::string_view heading, const std::vector<fs::path>& paths) {
  if (paths.empty()) return;
  vcl::MessageBox(MadeText(heading, paths), "Сообщение", vcl::MB_OK | vcl::MB_ICONINFORMATION);
}

void TellFilesMade(const std::vector<fs::path>& files) {
  TellMade(files.size() == 1 ? "Сформирован файл" : "Сформированы файлы", files);
}

namespace {
MadeFiles* g_current = nullptr;
}  // namespace

MadeFiles::MadeFiles() : outer_(g_current) { g_current = this; }

MadeFiles::~MadeFiles() { g_current = outer_; }

void MadeFiles::Note(const fs::path& file) {
  const fs::path whole = fs::path(ShownPath(file));
  for (const fs::path& f : files_)
    if (f == whole) return;
  files_.push_back(whole);
}

void NoteFileMade(const fs::path& file) {
  if (g_current) g_current->Note(file);
}

}  // namespace core
