#include "platform/os/zip_names.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/text/codepage.h"
#include "platform/text/strings.h"

namespace os {

namespace {

// The Russian letters of a UTF-8 text: А-я, Ё, ё.
int RussianLetters(std::string_view utf8) {
  int n = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t c = tx::NextCodePoint(utf8, pos);
    if ((c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451) ++n;
  }
  return n;
}

// Whether the names of one folder that are not UTF-8 read better as windows-1251 than as
// cp866 (a tie: windows-1251, what a Windows share leaves).
bool FolderIsCp1251(const std::vector<std::string_view>& names) {
  int cp1251 = 0, cp866 = 0;
  for (std::string_view n : names) {
    if (tx::IsValidUtf8(n)) continue;
    cp1251 += RussianLetters(tx::FromCp1251(n));
    cp866 += RussianLetters(tx::FromCp866(n));
  }
  return cp1251 >= cp866;
}

// "name (k).ext": the mark of a name that came out as another's.
std::string Numbered(const std::string& name, int k) {
  const std::string mark = " (" + std::to_string(k) + ")";
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + mark;
  return name.substr(0, dot) + mark + name.substr(dot);
}

struct Split {
  std::string parent;  // "" at the top
  std::string leaf;
};

Split SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

std::string EntryNameOf(std::string_view name, bool cp1251) {
  const std::string text = tx::IsValidUtf8(name) ? std::string(name)
                           : cp1251             ? tx::FromCp1251(name)
                                                : tx::FromCp866(name);
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = tx::NextCodePoint(text, pos);
    if (c < 0x20)
      c = 0x2400 + c;  // ␀ .. ␟
    else if (c == 0x7F)
      c = 0x2421;  // ␡
    else if (tx::IsControlChar(c))
      c = 0xFFFD;  // no picture of its own; a name it makes like another's is numbered
    tx::AppendUtf8(out, c);
  }
  return out;
}

std::vector<std::string> EntryNames(const std::vector<std::string>& paths) {
  // The names of each folder, with the code page the folder's names are read in.
  std::map<std::string, std::vector<std::string_view>> leaves;
  std::vector<Split> split;
  split.reserve(paths.size());
  for (const std::string& p : paths) {
    split.push_back(SplitPath(p));
    leaves[split.back().parent];
  }
  for (const Split& s : split) leaves[s.parent].push_back(s.leaf);

  // The entry name of each name in its folder: names that come out as they are first, the
  // others in byte order, numbered when their name is taken.
  std::map<std::string, std::unordered_map<std::string, std::string>> named;  // folder -> raw -> entry
  for (auto& [folder, names] : leaves) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    const bool cp1251 = FolderIsCp1251(names);
    auto& out = named[folder];
    std::set<std::string> taken;
    std::vector<std::pair<std::string_view, std::string>> changed;
    for (std::string_view n : names) {
      std::string e = EntryNameOf(n, cp1251);
      if (e == n) {
        taken.insert(e);
        out[std::string(n)] = std::move(e);
      } else {
        changed.emplace_back(n, std::move(e));
      }
    }
    for (auto& [n, e] : changed) {
      std::string name = e;
      for (int k = 2; taken.count(name) != 0; ++k) name = Numbered(e, k);
      taken.insert(name);
      out[std::string(n)] = std::move(name);
    }
  }

  std::unordered_map<std::string, std::string> full;  // raw path -> entry name
  std::function<std::string(const std::string&)> entryOf = [&](const std::string& raw) -> std::string {
    if (raw.empty()) return {};
    if (auto it = full.find(raw); it != full.end()) return it->second;
    const Split s = SplitPath(raw);
    std::string leaf;
    auto folder = named.find(s.parent);
    if (folder != named.end() && folder->second.count(s.leaf) != 0)
      leaf = folder->second.at(s.leaf);
    else
      leaf = EntryNameOf(s.leaf, FolderIsCp1251({s.leaf}));
    std::string name = s.parent.empty() ? leaf : entryOf(s.parent) + "/" + leaf;
    full.emplace(raw, name);
    return name;
  };
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const std::string& p : paths) out.push_back(entryOf(p));
  return out;
}

}  // namespace os
