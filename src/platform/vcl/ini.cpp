#include "platform/vcl/ini.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/os/files.h"
#include "platform/text/strings.h"

namespace vcl {

IniFile IniFile::Load(const std::filesystem::path& path) {
  IniFile ini;
  std::ifstream in(path, std::ios::binary);
  if (!in) return ini;
  std::string line;
  Section* cur = nullptr;
  bool first = true;
  while (std::getline(in, line)) {
    // A file saved by an editor that marks UTF-8 begins with the mark: its first section is
    // still a section.
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    std::string_view l = tx::TrimView(line);
    if (l.empty()) continue;
    if (l[0] == ';' || l[0] == '#') {
      // Comments are the user's: kept where they stand (before any section, in one without a
      // name, which is saved without a heading).
      if (!cur) {
        ini.sections_.push_back({"", {}});
        cur = &ini.sections_.back();
      }
      cur->entries.emplace_back("", std::string(l));
      continue;
    }
    if (l.front() == '[' && l.back() == ']') {
      ini.sections_.push_back({std::string(tx::TrimView(l.substr(1, l.size() - 2))), {}});
      cur = &ini.sections_.back();
      continue;
    }
    auto eq = l.find('=');
    if (!cur || eq == std::string_view::npos) continue;
    cur->entries.emplace_back(std::string(tx::TrimView(l.substr(0, eq))),
                              std::string(tx::TrimView(l.substr(eq + 1))));
  }
  return ini;
}

void IniFile::Save(const std::filesystem::path& path) const {
  std::ostringstream out;
  for (const auto& s : sections_) {
    if (!s.name.empty()) out << '[' << s.name << "]\r\n";
    for (const auto& [k, v] : s.entries) out << (k.empty() ? v : k + '=' + v) << "\r\n";
    out << "\r\n";
  }
  try {
    os::WriteFile(path, out.str());
  } catch (const os::Error& e) {
    throw std::runtime_error(e.what());
  }
}

std::optional<std::string> IniFile::Read(std::string_view section, std::string_view key) const {
  for (const auto& s : sections_) {
    if (!tx::EqualsNoCase(s.name, section)) continue;
    for (const auto& [k, v] : s.entries) {
      if (!k.empty() && tx::EqualsNoCase(k, key)) return v;
    }
  }
  return std::nullopt;
}

void IniFile::Write(std::string_view section, std::string_view key, std::string value) {
  Section* sec = nullptr;
  for (auto& s : sections_) {
    if (tx::EqualsNoCase(s.name, section)) sec = &s;
  }
  if (!sec) {
    sections_.push_back({std::string(section), {}});
    sec = &sections_.back();
  }
  for (auto& [k, v] : sec->entries) {
    if (tx::EqualsNoCase(k, key)) {
      v = std::move(value);
      return;
    }
  }
  sec->entries.emplace_back(std::string(key), std::move(value));
}

}  // namespace vcl
