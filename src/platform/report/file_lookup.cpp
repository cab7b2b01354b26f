#include "platform/report/file_lookup.h"

#include "platform/text/strings.h"

namespace report {

std::filesystem::path FindFileNoCase(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return path;
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  const std::string want = path.filename().string();
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (tx::EqualsNoCase(e.path().filename().string(), want)) return e.path();
  }
  return path;
}

}  // namespace report
