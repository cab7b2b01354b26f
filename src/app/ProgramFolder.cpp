#include "app/ProgramFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "app/Update.h"
#include "platform/os/files.h"
#include "platform/os/process.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// The standard folders of a program folder, made even when the template has nothing in them.
const char* const kFolders[] = {"spr", "report", "arc", "TR", "insert", "export"};

// `relative` ("spr/2024/x.dbf") inside `folder`, each part found in any letter case; parts
// that do not exist keep the template's spelling.
fs::path ResolvePath(const fs::path& folder, const std::string& relative) {
  fs::path p = folder;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    p = os::ResolveName(p, std::string_view(relative).substr(start, end - start));
    start = end + 1;
  }
  return p;
}

std::string HashOf(const fs::path& file) { return update::Sha256Hex(os::ReadFile(file)); }

std::string RecordText(const std::map<std::string, std::string>& record) {
  std::string out;
  for (const auto& [path, hash] : record) out += hash + "  " + path + "\n";
  return out;
}

}  // namespace

std::map<std::string, std::string> ReadTemplateRecord(const fs::path& file) {
  std::map<std::string, std::string> record;
  if (!os::FileExists(file)) return record;
  std::istringstream in(os::ReadFile(file));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::optional<std::string> hash = update::ParseChecksum(line);
    if (!hash || line.size() < 67 || line.compare(64, 2, "  ") != 0) continue;
    std::string path = line.substr(66);
    // Only plain relative paths: the record never sends a write outside the folder.
    if (path.empty() || path.front() == '/' || ("/" + path + "/").find("/../") != std::string::npos) continue;
    record[path] = *hash;
  }
  return record;
}

bool IsProgramFolder(const fs::path& folder) {
  return os::FolderExists(os::ResolveName(folder, "spr")) && os::FolderExists(os::ResolveName(folder, "report"));
}

LayoutResult LayOutProgramFolder(const fs::path& templateDir, const fs::path& folder) {
  LayoutResult result;
  std::map<std::string, std::string> wanted = ReadTemplateRecord(templateDir / kTemplateRecord);
  if (wanted.empty()) {
    // A template without its record (laid out by hand): take its files as they are.
    for (const auto& e : fs::recursive_directory_iterator(templateDir)) {
      if (!e.is_regular_file() || e.path().filename() == kTemplateRecord) continue;
      wanted[fs::relative(e.path(), templateDir).generic_string()] = HashOf(e.path());
    }
  }
  if (!os::FolderExists(folder)) fs::create_directories(folder);
  for (const char* d : kFolders)
    if (!os::FolderExists(os::ResolveName(folder, d))) os::CreateFolder(folder / d);

  const fs::path recordFile = folder / kTemplateRecord;
  const std::map<std::string, std::string> had = ReadTemplateRecord(recordFile);
  std::map<std::string, std::string> now;
  for (const auto& [relative, hash] : wanted) {
    const fs::path from = templateDir / relative;
    const fs::path to = ResolvePath(folder, relative);
    auto before = had.find(relative);
    if (!os::FileExists(to)) {
      fs::create_directories(to.parent_path());
      os::CopyFile(from, to);
      ++result.copied;
      now[relative] = hash;
      continue;
    }
    // Laid out from this same template before: nothing to look at.
    if (before != had.end() && before->second == hash) {
      now[relative] = hash;
      continue;
    }
    const std::string current = HashOf(to);
    if (current == hash) {
      now[relative] = hash;
    } else if (before != had.end() && current == before->second) {
      os::CopyFile(from, to);
      ++result.replaced;
      now[relative] = hash;
    } else {
      // The user's own version (or a file that was there before any layout) stays.
      ++result.kept;
      if (before != had.end()) now[relative] = before->second;
    }
  }
  if (now != had) os::WriteFile(recordFile, RecordText(now));
  return result;
}

fs::path DefaultProgramFolder() {
  const char* home = std::getenv("HOME");
  std::string h = home != nullptr ? home : "";
  if (h.empty())
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) h = pw->pw_dir;
  return fs::path(h.empty() ? "." : h) / "Tolmarix";
}

fs::path PrepareInstalledProgramFolder() {
  const fs::path share = os::ProgramShareDir();
  if (share.empty() || !os::FolderExists(share / "template")) return {};
  const fs::path cwd = os::CurrentFolder();
  const fs::path folder = IsProgramFolder(cwd) ? cwd : DefaultProgramFolder();
  LayOutProgramFolder(share / "template", folder);
  os::SetCurrentFolder(folder);
  return folder;
}

std::string OutsideProgramFolderText(const fs::path& folder) {
  return "Папка \"" + folder.string() +
         "\" не папка программы (в ней нет папок spr и report), а шаблона, из которого папку программы можно "
         "разложить, нет: программа не установлена. Ничего не создано. Запустите программу в папке программы "
         "или установите пакет tolmarix.";
}

}  // namespace app
