// The registry of table layouts and the writer of the empty template files.
#include "core/layouts.h"

#include <algorithm>
#include <cctype>
#include <functional>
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

bool HasField(const std::vector<dbf::FieldDef>& have, std::string_view name) {
  const std::string wanted = UpperAscii(name);
  return std::any_of(have.begin(), have.end(), [&](const dbf::FieldDef& h) { return UpperAscii(h.name) == wanted; });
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
    if (!h) return "field " + UpperAscii(w.name) + " is missing";
    if (std::string f = FieldKindFault(w, *h); !f.empty()) return f;
  }
  return "";
}

// An older layout of a table whose fields were added at its end over the years: the first n
// declared fields, in their order, with n between `least` and `most`.
bool IsPrefixOf(const TableLayout& l, const std::vector<dbf::FieldDef>& have, std::size_t least, std::size_t most,
                const std::function<bool(const dbf::FieldDef& want, const dbf::FieldDef& have)>& kindOk) {
  if (have.size() < least || have.size() > most || have.size() >= l.fields.size()) return false;
  for (std::size_t i = 0; i < have.size(); ++i) {
    if (UpperAscii(have[i].name) != UpperAscii(l.fields[i].name)) return false;
    if (!kindOk(l.fields[i], have[i])) return false;
  }
  return true;
}

// An older layout of a service table: fewer fields (or the territorial code of 3 characters),
// every field one the layout still declares, and every field the upgrade copies there.
bool IsOlderServiceTable(const TableLayout& l, const std::vector<dbf::FieldDef>& have, std::size_t current,
                         std::vector<std::string> copied, std::size_t rkFrom) {
  const dbf::FieldDef* terr = FieldOf(have, "TERR_USL");
  if (have.size() >= current && !(terr && terr->type == dbf::FieldType::Character && terr->width == 3)) return false;
  if (have.size() >= rkFrom) copied.push_back("RK");
  for (const auto& name : copied)
    if (!HasField(have, name)) return false;
  for (const auto& h : have) {
    auto w = std::find_if(l.fields.begin(), l.fields.end(),
                          [&](const dbf::FieldDef& d) { return UpperAscii(d.name) == UpperAscii(h.name); });
    if (w == l.fields.end() || !FieldKindFault(*w, h).empty()) return false;
  }
  return true;
}

bool KindFits(const dbf::FieldDef& want, const dbf::FieldDef& have) { return FieldKindFault(want, have).empty(); }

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
    if (!dbf::IsNumberType(have.type)) return "field " + name + " is of type " + Letter(have.type) + ", not " + Letter(want.type);
    // Numbers of any kind are read alike; the field must keep the decimals of the values.
    int decimals = have.decimals;
    if (have.type == T::Integer || have.type == T::ShortInt) decimals = 0;
    if (have.type == T::Currency) decimals = 4;
    if (have.type == T::Double) decimals = std::max(decimals, want.decimals);  // floating point
    if (decimals < want.decimals)
      return "field " + name + " holds " + std::to_string(decimals) + " decimals, not " + std::to_string(want.decimals);
    return "";
  }
  if (isDate(want.type)) {
    if (!isDate(have.type)) return "field " + name + " is of type " + Letter(have.type) + ", not " + Letter(want.type);
    return "";
  }
  if (want.type != have.type) return "field " + name + " is of type " + Letter(have.type) + ", not " + Letter(want.type);
  return "";
}

bool IsOlderLayout(std::string_view fileName, const std::vector<dbf::FieldDef>& have) {
  const TableLayout* l = FindLayout(fileName);
  if (!l) return false;
  const std::string name = UpperAscii(fileName);
  if (name == "SPS_LS.DBF") {
    // Layouts of fewer than 68 fields kept the document number as a number.
    const bool early = have.size() < 68;
    return IsPrefixOf(*l, have, 40, 131, [&](const dbf::FieldDef& w, const dbf::FieldDef& h) {
      return KindFits(w, h) || (early && UpperAscii(w.name) == "NOMER" && dbf::IsNumberType(h.type));
    });
  }
  if (name == "TUNING.DBF") return IsPrefixOf(*l, have, 1, 27, KindFits);
  if (name == "PAY.DBF") return IsPrefixOf(*l, have, 1, 12, KindFits);
  if (name == "SPS_BUD.DBF") return IsPrefixOf(*l, have, 6, 27, KindFits);
  if (name == "SPS_STG.DBF")
    return IsOlderServiceTable(*l, have, 23,
                               {"IDENT", "POZ", "DATA_N", "DATA_E", "TERR_USL", "OS_USL", "OSN_STAG", "STAG1",
                                "STAG2", "STAG3", "OSN_VSL", "VSL1", "VSL2", "POZ_SPS", "COUNT_LG", "IDENT_STG"},
                               18);
  if (name == "SPS_LGOT.DBF")
    return IsOlderServiceTable(*l, have, 20, {"IDENT", "POZ", "USL_WORK", "STAG1", "STAG2"}, 15);
  return false;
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
  throw dbf::Error(file.string() + ": the table is damaged: " + fault);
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
  throw std::logic_error("No table layout is declared for " + std::string(fileName));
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
