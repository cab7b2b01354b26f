#include "platform/report/csv_export.h"

#include <algorithm>

#include "platform/os/atomic_file.h"
#include "platform/report/value.h"
#include "platform/text/strings.h"

namespace report {

namespace {

std::string Cell(std::string s, char delimiter) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  if (!s.empty()) {
    char c = s[0];
    bool formula = c == '=' || c == '@';
    if ((c == '+' || c == '-') && s.size() > 1 && !tx::ParseDouble(s)) formula = true;
    if (formula) s.insert(s.begin(), '\'');
  }
  if (s.find(delimiter) != std::string::npos || s.find('"') != std::string::npos) {
    std::string q = "\"";
    for (char c : s) {
      if (c == '"') q.push_back('"');
      q.push_back(c);
    }
    q.push_back('"');
    return q;
  }
  return s;
}

// The lines of one page.
void AppendPageLines(const Page& page, const CsvOptions& options, std::string& out) {
  std::vector<const PageItem*> texts;
  for (const PageItem& it : page.items) {
    if (it.kind != PageItem::Kind::Text) continue;
    if (!options.pageBands && (it.band == BandKind::PageHeader || it.band == BandKind::PageFooter)) continue;
    texts.push_back(&it);
  }
  std::stable_sort(texts.begin(), texts.end(), [](const PageItem* a, const PageItem* b) {
    if (a->row != b->row) return a->row < b->row;
    return a->x < b->x;
  });
  for (std::size_t i = 0; i < texts.size();) {
    std::size_t j = i;
    bool any = false;
    std::string line;
    while (j < texts.size() && texts[j]->row == texts[i]->row) {
      std::string t = tx::Trim(texts[j]->text);
      any |= !t.empty();
      if (j > i) line.push_back(options.delimiter);
      line += Cell(std::move(t), options.delimiter);
      ++j;
    }
    if (any) out += line + "\r\n";
    i = j;
  }
}

}  // namespace

std::string CsvText(const PreparedReport& report, const CsvOptions& options) {
  std::string out;
  report.ForEachPage([&](int, const Page& page) { AppendPageLines(page, options, out); });
  return out;
}

void ExportCsv(const PreparedReport& report, const std::filesystem::path& path, const CsvOptions& options) {
  const std::string failure = "Не удалось записать файл " + path.string();
  os::AtomicOutputFile file(path);
  if (!file.is_open()) throw Error(failure);
  // A page at a time, from the form's file to this one.
  std::string lines;
  report.ForEachPage([&](int, const Page& page) {
    lines.clear();
    AppendPageLines(page, options, lines);
    const std::string bytes = tx::Encode(lines, options.codePage);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  });
  file.close();
  if (file.fail()) throw Error(failure);
}

}  // namespace report
