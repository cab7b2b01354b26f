#include "core/notices.h"

#include <cerrno>
#include <mutex>
#include <set>

#include "platform/dbf/sharing.h"
#include "platform/report/value.h"
#include "platform/text/strings.h"
#include "platform/text/messages.h"
#include "platform/vcl/application.h"

namespace core {

namespace fs = std::filesystem;

std::string ShownPath(const fs::path& p) {
  std::error_code ec;
  fs::path whole = fs::absolute(p, ec);
  if (ec) whole = p;
  return whole.lexically_normal().string();
}

std::string WrongOutputFolderText(std::string_view folderText) {
  const std::string folder = tx::Trim(folderText);
  return std::string("Неверный путь к файлу сброса!!\n") +
         (folder.empty() ? std::string("Папка не указана") : "Папка: " + ShownPath(folder));
}

namespace {
std::mutex& UncheckedMutex() {
  static std::mutex m;
  return m;
}
std::set<std::string>& Unchecked() {
  static std::set<std::string> files;
  return files;
}
}  // namespace

void NoteFileUnchecked(const fs::path& file) {
  std::lock_guard<std::mutex> lock(UncheckedMutex());
  Unchecked().insert(ShownPath(file));
}

void NoteFileChecked(const fs::path& file) {
  std::lock_guard<std::mutex> lock(UncheckedMutex());
  Unchecked().erase(ShownPath(file));
}

std::string MadeText(std::string_view heading, const std::vector<fs::path>& paths) {
  std::string text(heading);
  text += ":";
  std::lock_guard<std::mutex> lock(UncheckedMutex());
  for (const fs::path& p : paths) {
    const std::string shown = ShownPath(p);
    text += "\n" + shown + (Unchecked().count(shown) ? " (не проверен по схеме)" : "");
  }
  return text;
}

std::string WriteFailureReason(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "на диске нет места";
    case EROFS: return "диск доступен только для чтения";
    case EACCES:
    case EPERM: return "нет прав на запись в каталог";
    case EIO: return "ошибка ввода-вывода диска";
    default: return "";
  }
}

std::string FileNotWrittenText(const fs::path& file, int err) {
  const std::string reason = WriteFailureReason(err);
  const char* todo = err == ENOSPC || err == EDQUOT || err == EFBIG
                         ? "освободите место на диске и повторите команду"
                     : err == EROFS || err == EACCES || err == EPERM
                         ? "выберите каталог, доступный для записи, и повторите команду"
                         : "проверьте диск и повторите команду";
  return "Ошибка записи файла " + ShownPath(file) + (reason.empty() ? "" : ": " + reason) +
         "!!\nФайл не сформирован: " + todo + "!";
}

void SayFileNotWritten(const fs::path& file, int err) {
  vcl::MessageBox(FileNotWrittenText(file, err), "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
}

std::string FailureReason(const std::exception& e, const fs::path& folder) {
  std::string reason;
  std::error_code ec;
  const fs::space_info room = fs::space(folder.empty() ? fs::path(".") : folder, ec);
  if (!ec && room.available < (std::uintmax_t{1} << 20)) reason = WriteFailureReason(ENOSPC);
  if (const auto* w = dynamic_cast<const report::WriteError*>(&e); w && reason.empty())
    reason = WriteFailureReason(w->code());
  std::string text = e.what();
  // The engine's own words without the system's reason, which `reason` says once.
  if (const auto* w = dynamic_cast<const report::WriteError*>(&e)) {
    const std::string said = ": " + tx::SystemReason(w->code());
    if (text.size() > said.size() && text.compare(text.size() - said.size(), said.size(), said) == 0)
      text.erase(text.size() - said.size());
    else if (text.rfind(": ") != std::string::npos)
      text.erase(text.rfind(": "));
    if (reason.empty()) reason = tx::SystemReason(w->code());
  }
  // A Cyrillic letter in UTF-8 starts with 0xD0 or 0xD1.
  const bool russian = text.find('\xD0') != std::string::npos || text.find('\xD1') != std::string::npos;
  if (!russian) return reason;
  return reason.empty() ? text : text + ": " + reason;
}

std::string FileTakenBackText(const fs::path& file, const std::string& reason) {
  return "Файл " + ShownPath(file) + " не сформирован: не удалось записать его печатную форму или архивную копию" +
         (reason.empty() ? std::string() : " (" + reason + ")") +
         "!!\nПроверьте, что на диске есть место и каталоги доступны для записи, и повторите команду!";
}

namespace {
HeldNotices* g_held = nullptr;
}  // namespace

HeldNotices::HeldNotices() : outer_(g_held) { g_held = this; }

HeldNotices::~HeldNotices() {
  if (g_held == this) g_held = outer_;
}

void HeldNotices::Release() {
  if (g_held == this) g_held = outer_;
  auto held = std::move(held_);
  held_.clear();
  for (const auto& [heading, paths] : held) TellMade(heading, paths);
}

void TellMade(std::string_view heading, const std::vector<fs::path>& paths) {
  if (paths.empty()) return;
  // The outermost scope shows them: an inner one hands its notices on when released.
  if (g_held != nullptr) {
    g_held->held_.emplace_back(std::string(heading), paths);
    return;
  }
  // What the command wrote for these files (the marks a run keeps for the end of the
  // command) is on the disk before the user is told they are made.
  dbf::SyncCommandWrites();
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
