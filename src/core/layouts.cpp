// The registry of table layouts and the writer of the empty template files.
#include "core/layouts.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>
#include <system_error>

namespace core {

namespace fields {

Fields Numbered(const dbf::FieldDef& proto, int from, int to) {
  Fields out;
  for (int k = from; k <= to; ++k) {
    dbf::FieldDef f = proto;
    f.name += std::to_string(k);
    out.push_back(std::move(f));
  }
  return out;
}

Fields Join(std::initializer_list<Fields> parts) {
  Fields out;
  for (const Fields& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace fields

namespace {

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<TableLayout> BuildAll() {
  std::vector<TableLayout> all;
  layout_parts::AddAccountLayouts(all);
  layout_parts::AddLedgerLayouts(all);
  layout_parts::AddTaxLayouts(all);
  layout_parts::AddPacketLayouts(all);
  layout_parts::AddPayrollLayouts(all);
  layout_parts::AddPrintLayouts(all);
  layout_parts::AddMemoryLayouts(all);
  return all;
}

// The files of the folder whose names equal `name` whatever the case of their letters.
std::vector<std::filesystem::path> SameNameFiles(const std::filesystem::path& folder,
                                                 const std::string& name) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return found;
  const std::string wanted = UpperAscii(name);
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (UpperAscii(entry.path().filename().string()) == wanted) found.push_back(entry.path());
  }
  return found;
}

std::string Letter(dbf::FieldType t) {
  return std::string(1, t == dbf::FieldType::ShortInt ? 'I' : static_cast<char>(t));
}

// "поле DATA_POST типа C, а должно быть типа D": the kinds by their letters and words.
std::string KindWord(dbf::FieldType t) {
  using T = dbf::FieldType;
  if (dbf::IsNumberType(t)) return "число";
  if (t == T::Date || t == T::DateTime) return "дата";
  if (t == T::Logical) return "логическое";
  if (t == T::Character) return "текст";
  return "другое";
}

std::string KindText(const std::string& name, dbf::FieldType have, dbf::FieldType want) {
  return "поле " + name + " типа " + Letter(have) + " (" + KindWord(have) + "), а должно быть типа " + Letter(want) + " (" +
         KindWord(want) + ")";
}

const dbf::FieldDef* FieldOf(const std::vector<dbf::FieldDef>& have, std::string_view name) {
  const std::string wanted = UpperAscii(name);
  for (const auto& h : have)
    if (UpperAscii(h.name) == wanted) return &h;
  return nullptr;
}

// The first fault of `have` against the declared `want`, or "".
std::string LayoutFault(const TableLayout& want, const std::vector<dbf::FieldDef>& have) {
  for (const dbf::FieldDef& w : want.fields) {
    const dbf::FieldDef* h = FieldOf(have, w.name);
    if (!h) return "в ней нет поля " + UpperAscii(w.name);
    if (std::string f = FieldKindFault(w, *h); !f.empty()) return f;
  }
  return "";
}

// Every table a component opens is held against its declared layout: a table that lacks a
// field, or holds one that cannot take its values, is refused with the file and the field
// named, before anything is written to it (files read from other programs are checked by
// their readers). An older layout that the program upgrades itself passes to the upgrade.
void CheckDeclaredLayout(const std::filesystem::path& file, const std::vector<dbf::FieldDef>& have) {
  CheckTableLayout(file, have);
}

const bool kLayoutCheckInstalled = (dbf::SetLayoutCheck(&CheckDeclaredLayout), true);

}  // namespace

std::string FieldKindFault(const dbf::FieldDef& want, const dbf::FieldDef& have) {
  using T = dbf::FieldType;
  const std::string name = UpperAscii(want.name);
  auto isDate = [](T t) { return t == T::Date || t == T::DateTime; };
  if (dbf::IsNumberType(want.type)) {
    if (!dbf::IsNumberType(have.type)) return KindText(name, have.type, want.type);
    // Numbers of any kind are read alike; the field must keep the decimals of the values.
    int decimals = have.decimals;
    if (have.type == T::Integer || have.type == T::ShortInt) decimals = 0;
    if (have.type == T::Currency) decimals = 4;
    if (have.type == T::Double) decimals = std::max(decimals, want.decimals);  // floating point
    if (decimals < want.decimals)
      return "поле " + name + " хранит знаков после точки " + std::to_string(decimals) + ", а нужно " + std::to_string(want.decimals);
    return "";
  }
  if (isDate(want.type)) {
    if (!isDate(have.type)) return KindText(name, have.type, want.type);
    return "";
  }
  if (want.type != have.type) return KindText(name, have.type, want.type);
  return "";
}

void CheckTableLayout(const std::filesystem::path& file, const std::vector<dbf::FieldDef>& have) {
  const std::string name = UpperAscii(file.filename().string());
  std::string fault;
  bool declared = false;
  for (const TableLayout& l : AllLayouts()) {
    if (UpperAscii(l.fileName) != name) continue;
    if (l.place == TablePlace::Import || l.place == TablePlace::Legacy || l.place == TablePlace::Memory ||
        l.place == TablePlace::ExportDir)
      return;
    declared = true;
    std::string f = LayoutFault(l, have);
    if (f.empty()) return;  // one declared version fits
    if (fault.empty()) fault = f;
  }
  if (!declared) return;
  if (IsOlderLayout(name, have)) return;  // the upgrade's
  // A table of fewer fields is held against the older layouts it may be of: what they lack
  // is the fault, not the fields later versions added.
  if (const std::string older = OlderLayoutFault(name, have); !older.empty()) fault = older;
  throw dbf::Error("Таблица " + file.string() + " повреждена: " + fault +
                   ". Восстановите ее из архива года или другой копии; до тех пор год не открывается с этой таблицей.");
}

const std::vector<TableLayout>& AllLayouts() {
  static const std::vector<TableLayout> all = BuildAll();
  return all;
}

const TableLayout* FindLayout(std::string_view fileName) {
  const std::string wanted = UpperAscii(fileName);
  for (const TableLayout& l : AllLayouts()) {
    if (UpperAscii(l.fileName) == wanted) return &l;
  }
  return nullptr;
}

const TableLayout* FindLayout(std::string_view fileName, int reportYear) {
  const std::string wanted = UpperAscii(fileName);
  for (const TableLayout& l : AllLayouts()) {
    if (UpperAscii(l.fileName) == wanted && l.AppliesTo(reportYear)) return &l;
  }
  return nullptr;
}

const TableLayout& LayoutOf(std::string_view fileName) {
  if (const TableLayout* l = FindLayout(fileName)) return *l;
  throw std::logic_error("Не объявлен состав полей таблицы " + std::string(fileName) + ".");
}

std::optional<std::filesystem::path> TemplateFolder(TablePlace place) {
  switch (place) {
    case TablePlace::ProgramDir:
    case TablePlace::OldDir:
    case TablePlace::ExportDir:
      return std::filesystem::path();
    case TablePlace::SprDir:
      return std::filesystem::path("spr");
    case TablePlace::ReportDir:
      return std::filesystem::path("report");
    case TablePlace::Import:
    case TablePlace::Legacy:
    case TablePlace::Memory:
      break;
  }
  return std::nullopt;
}

void WriteTemplates(const std::filesystem::path& programDir) {
  for (const TableLayout& l : AllLayouts()) {
    const std::optional<std::filesystem::path> sub = TemplateFolder(l.place);
    if (!sub) continue;
    const std::filesystem::path folder = sub->empty() ? programDir : programDir / *sub;
    std::filesystem::create_directories(folder);
    const std::vector<std::filesystem::path> existing = SameNameFiles(folder, l.fileName);
    // Reference tables may ship with rows: never overwrite one that is there.
    if (l.place == TablePlace::SprDir && !existing.empty()) continue;
    // The program finds files whatever their case; keep a single file of the name.
    for (const auto& p : existing) {
      if (p.filename() != l.fileName) std::filesystem::remove(p);
    }
    dbf::Table::CreateFile(folder / l.fileName, l.fields, l.codePage);
  }
}

}  // namespace core
