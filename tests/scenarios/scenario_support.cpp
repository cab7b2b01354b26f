#include "scenario_support.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <vector>

#include "app/Program.h"
#include "core/layouts.h"
#include "pfr/LabourBook.h"
#include "platform/dbf/table.h"
#include "platform/os/files.h"
#include "platform/report/preview.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "support/tempdir.h"

namespace scenariotest {

namespace fs = std::filesystem;

namespace {

dbf::Value ParseValue(const dbf::FieldDef& f, const std::string& text) {
  switch (f.type) {
    case dbf::FieldType::Character:
    case dbf::FieldType::Memo: return text;
    case dbf::FieldType::Date:
    case dbf::FieldType::DateTime: return tx::Date::ParseIso(text).value_or(tx::Date());
    case dbf::FieldType::Logical: return tx::EqualsNoCase(tx::Trim(text), "true");
    default: return tx::ParseDouble(text).value_or(0.0);
  }
}

void FixtureCommand(const std::string& rest) {
  auto space = rest.find(' ');
  std::string file = rest.substr(0, space);
  std::string assigns = space == std::string::npos ? "" : rest.substr(space + 1);
  fs::path path = os::Join(fs::current_path(), file);
  const core::TableLayout& layout = core::LayoutOf(path.filename().string());
  fs::create_directories(path.parent_path());
  if (!fs::exists(path)) dbf::Table::CreateFile(path, layout.fields, layout.codePage);
  dbf::Table t("fixture");
  t.SetDatabaseName(path.parent_path());
  t.SetTableName(path.filename().string());
  t.SetCodePage(layout.codePage);
  t.Open();
  t.Append();
  // FIELD==text: the text goes into the field's bytes as another tool left it ("*****",
  // "20240631"), which no setter of the program would store.
  std::vector<std::pair<std::string, std::string>> asLeft;
  for (const std::string& part : tx::Split(assigns, ';')) {
    auto eq = part.find('=');
    if (eq == std::string::npos) continue;
    std::string name = tx::Trim(part.substr(0, eq));
    std::string value = part.substr(eq + 1);
    if (!value.empty() && value[0] == '=') {
      asLeft.emplace_back(tx::Upper(name), tx::Trim(value.substr(1)));
      continue;
    }
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    dbf::Field& f = t.FieldByName(name);
    dbf::FieldDef def{f.Name(), f.Type(), f.Width(), f.Decimals()};
    f.SetValue(ParseValue(def, def.type == dbf::FieldType::Character ? value : tx::Trim(value)));
  }
  t.Post();
  const std::size_t row = static_cast<std::size_t>(t.RecNo() - 1);
  t.Close();
  if (asLeft.empty()) return;
  std::string bytes = testsupport::ReadFileBytes(path);
  auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  const std::size_t rowAt = u16(8) + row * u16(10);
  std::size_t offset = 1;
  for (const dbf::FieldDef& f : dbf::Table::ReadFieldDefs(path)) {
    for (const auto& [name, text] : asLeft) {
      if (name != f.name) continue;
      const std::size_t width = static_cast<std::size_t>(f.width);
      if (text.size() > width) throw vcl::ScriptFailure("fixture: " + text + " is wider than " + name);
      const std::string pad(width - text.size(), ' ');
      bytes.replace(rowAt + offset, width, f.type == dbf::FieldType::Numeric ? pad + text : text + pad);
    }
    offset += static_cast<std::size_t>(f.width);
  }
  testsupport::WriteFileBytes(path, bytes);
}

// "text FILE LINES": the text file FILE (relative to the program folder) holds LINES, "\n"
// between two lines, in windows-1251 with CR LF, as the program's settings files are kept.
void TextCommand(const std::string& rest) {
  auto space = rest.find(' ');
  fs::path path = os::Join(fs::current_path(), rest.substr(0, space));
  fs::create_directories(path.parent_path());
  std::string text = space == std::string::npos ? std::string() : rest.substr(space + 1);
  for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 2))
    text.replace(at, 2, "\r\n");
  os::WriteFile(path, tx::ToCp1251(text) + "\r\n");
}

// "book TR/N.stg FIELD=value; ...": one more event in the labour book TR/N.stg (relative to
// the program folder), as the labour-book window keeps it: VID (its kind), DN (its date),
// DOLG, PODR, STAT, PUNKT, the order DOKUM, DATA_D, N_DOC and PR (marked for the report).
void BookCommand(const std::string& rest) {
  auto space = rest.find(' ');
  const fs::path path = os::Join(fs::current_path(), rest.substr(0, space));
  pfr::LabourBook book = pfr::ReadLabourBook(path);
  pfr::LabourEvent e;
  for (const std::string& part : tx::Split(space == std::string::npos ? "" : rest.substr(space + 1), ';')) {
    auto eq = part.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = tx::Upper(tx::Trim(part.substr(0, eq)));
    const std::string value = tx::Trim(part.substr(eq + 1));
    if (name == "VID") e.vid = tx::ParseIntOr(value, 0);
    else if (name == "DN") e.dn = tx::Date::ParseIso(value).value_or(tx::Date()).Serial();
    else if (name == "DOLG") e.dolg = value;
    else if (name == "PODR") e.podr = value;
    else if (name == "STAT") e.stat = value;
    else if (name == "PUNKT") e.punkt = value;
    else if (name == "DOKUM") e.dokum = value;
    else if (name == "DATA_D") e.dataD = tx::Date::ParseIso(value).value_or(tx::Date()).Serial();
    else if (name == "N_DOC") e.nDoc = value;
    else if (name == "PR") e.pr = tx::EqualsNoCase(value, "true");
    else throw vcl::ScriptFailure("book: no field " + name);
  }
  book.events.push_back(e);
  pfr::WriteLabourBook(path, book);
}

// "rows FILE N": the table FILE (relative to the program folder) holds N rows.
void RowsCommand(const fs::path& programDir, const std::string& rest) {
  auto space = rest.rfind(' ');
  std::string file = tx::Trim(rest.substr(0, space));
  int expected = tx::ParseIntOr(rest.substr(space + 1), -1);
  fs::path path = os::Join(programDir, file);
  dbf::Table t("rows");
  t.SetDatabaseName(path.parent_path());
  t.SetTableName(path.filename().string());
  t.Open();
  auto n = t.RecordCount();
  t.Close();
  if (n != expected) throw vcl::ScriptFailure(file + " holds " + std::to_string(n) + " rows");
}

// "previewed NAME": a print of the template NAME was shown since the previous check.
void PreviewedCommand(std::size_t& seen, const std::string& rest) {
  const std::string name = tx::Trim(rest);
  const auto& log = report::PreviewLog();
  if (seen > log.size()) seen = 0;  // the log was cleared by a new run
  for (std::size_t i = seen; i < log.size(); ++i) {
    if (tx::EqualsNoCase(log[i].templateName, name) && log[i].pageCount > 0) {
      seen = i + 1;
      return;
    }
  }
  throw vcl::ScriptFailure("no print of " + name + " was shown");
}

}  // namespace

void MakeProgramFolder(const fs::path& dir) {
  core::WriteTemplates(dir);
  // The report templates of the installation, as an installed program folder holds them.
  for (const auto& e : fs::directory_iterator(fs::path(TX_SOURCE_DIR) / "install/report"))
    if (e.path().extension() == ".frf") fs::copy_file(e.path(), dir / "report" / e.path().filename());
  // And its published schemas, against which the written files are checked.
  if (!fs::exists(dir / "schemas"))
    fs::create_directory_symlink(fs::path(TX_SOURCE_DIR) / "install/schemas", dir / "schemas");
}

vcl::ScenarioHooks Hooks(const fs::path& dir) {
  vcl::ScenarioHooks hooks = app::MakeScenarioHooks();
  hooks.commands["fixture"] = [](const std::string& rest, std::ostream&) { FixtureCommand(rest); };
  hooks.commands["text"] = [](const std::string& rest, std::ostream&) { TextCommand(rest); };
  hooks.commands["book"] = [](const std::string& rest, std::ostream&) { BookCommand(rest); };
  hooks.commands["rows"] = [dir](const std::string& rest, std::ostream&) { RowsCommand(dir, rest); };
  report::ClearPreviewLog();
  auto seen = std::make_shared<std::size_t>(0);
  hooks.commands["previewed"] = [seen](const std::string& rest, std::ostream&) { PreviewedCommand(*seen, rest); };
  return hooks;
}

std::string Lines(const std::string& s) {
  std::string out;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = s.find(";;", from);
    out += tx::Trim(s.substr(from, at == std::string::npos ? std::string::npos : at - from)) + "\n";
    if (at == std::string::npos) return out;
    from = at + 2;
  }
}

OutputRecorder::OutputRecorder(fs::path dir, Normaliser normalise) : dir_(std::move(dir)), normalise_(std::move(normalise)) {
  report::SetPreviewHandler([this](const report::PreparedReport& r) {
    prints_.push_back(r.templateName + "\n" + r.ToText());
  });
  Scan(true);
}

OutputRecorder::~OutputRecorder() { report::SetPreviewHandler(nullptr); }

void OutputRecorder::Capture(const std::string& label) {
  Output out = Scan(false);
  for (std::size_t i = 0; i < prints_.size(); ++i) out["print " + std::to_string(i)] = normalise_(prints_[i]);
  prints_.clear();
  captures_.push_back({label, std::move(out)});
}

Output OutputRecorder::Scan(bool first) {
  Output out;
  // In name order: of two files whose names the normaliser makes one, the first is the same
  // on every file system.
  std::vector<fs::directory_entry> entries;
  for (const auto& e : fs::recursive_directory_iterator(dir_)) entries.push_back(e);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const auto& e : entries) {
    if (!e.is_regular_file()) continue;
    const std::string ext = tx::Lower(e.path().extension().string());
    // Tables hold the year's data and the engine's state; prints are read through the preview.
    if (ext == ".dbf" || ext == ".cdx" || ext == ".fpt" || ext == ".lck" || ext == ".log") continue;
    const std::string rel = fs::relative(e.path(), dir_).generic_string();
    const auto when = e.last_write_time();
    auto it = seen_.find(rel);
    const bool changed = it == seen_.end() || it->second != when;
    seen_[rel] = when;
    if (first || !changed) continue;
    std::string content = "<archive>";
    if (ext != ".zip") {
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream ss;
      ss << in.rdbuf();
      content = normalise_(ss.str());
    }
    // Prints kept in an archive folder are numbered on from the ones already there.
    static const std::regex numbered("/[0-9]+\\.frp$");
    std::string key = "file " + std::regex_replace(normalise_(rel), numbered, "/<n>.frp");
    for (int copy = 2; out.count(key); ++copy) key += " #" + std::to_string(copy);
    out[key] = content;
  }
  return out;
}

}  // namespace scenariotest
