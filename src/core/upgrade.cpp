#include "core/upgrade.h"

#include <cmath>

#include "core/tables.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace core {

namespace {

bool Named(const std::vector<std::string>& names, std::string_view name) {
  for (const auto& n : names)
    if (tx::EqualsNoCase(n, name)) return true;
  return false;
}

template <class Pairs>
const typename Pairs::value_type* Find(const Pairs& pairs, std::string_view name) {
  for (const auto& p : pairs)
    if (tx::EqualsNoCase(p.first, name)) return &p;
  return nullptr;
}

// Copies the value of the old field into the new one by the old field's kind.
void CopyValue(const OlderLayout& older, dbf::Field& from, dbf::Field& to) {
  if (from.IsNull()) return;
  const dbf::FieldType t = from.Type();
  if (dbf::IsNumberType(t) && to.Type() == dbf::FieldType::Character) {
    const auto* fmt = Find(older.numberAsText, from.Name());
    to.SetAsString(tx::Format(fmt ? fmt->second.c_str() : "%i", static_cast<long long>(std::llround(from.AsFloat()))));
    return;
  }
  switch (t) {
    case dbf::FieldType::Integer:
    case dbf::FieldType::ShortInt: to.SetAsInteger(from.AsInteger()); break;
    case dbf::FieldType::Numeric:
    case dbf::FieldType::Float:
    case dbf::FieldType::Double:
    case dbf::FieldType::Currency: to.SetAsFloat(from.AsFloat()); break;
    case dbf::FieldType::Character: to.SetAsString(from.AsString()); break;
    case dbf::FieldType::Date:
    case dbf::FieldType::DateTime: to.SetAsDate(from.AsDate()); break;
    case dbf::FieldType::Logical: to.SetAsBoolean(from.AsBoolean()); break;
    default: break;
  }
}

// True when the field of the current row holds more than a blank, a zero or false.
bool HoldsValue(dbf::Field& f) {
  if (f.IsNull()) return false;
  switch (f.Type()) {
    case dbf::FieldType::Character: return !tx::Trim(f.AsString()).empty();
    case dbf::FieldType::Logical: return f.AsBoolean();
    case dbf::FieldType::Date:
    case dbf::FieldType::DateTime: return !f.AsDate().IsEmpty();
    default: return dbf::IsNumberType(f.Type()) ? f.AsFloat() != 0.0 : !tx::Trim(f.AsRawString()).empty();
  }
}

// The template to convert into: the program folder's, unless it is missing or itself old.
void WriteWorkFile(const std::filesystem::path& work, const std::string& fileName, const std::filesystem::path& programDir) {
  const TableLayout& today = LayoutOf(fileName);
  const std::filesystem::path tmpl = os::ResolveName(programDir, fileName);
  bool usable = os::FileExists(tmpl);
  if (usable) {
    const auto defs = dbf::Table::ReadFieldDefs(tmpl);
    usable = defs.size() >= today.fields.size() && !IsOlderLayout(fileName, defs);
  }
  if (usable)
    CopyTableFile(tmpl, work);
  else
    dbf::Table::CreateFile(work, today.fields, today.codePage);
}

}  // namespace

UpgradeLosses UpgradeTable(const std::filesystem::path& file, const OlderLayout& older, const std::filesystem::path& programDir,
                           const std::filesystem::path& yearDir, dbf::Table& from, dbf::Table& to, const UpgradeSteps& steps) {
  const std::filesystem::path folder = file.parent_path();
  const std::string name = file.filename().string();
  const TableLayout& today = LayoutOf(older.fileName);
  struct Closer {
    dbf::Table& a;
    dbf::Table& b;
    ~Closer() {
      a.Close();
      a.SetExclusive(false);
      b.Close();
    }
  } closer{from, to};

  from.Close();
  const std::string stem = file.stem().string();
  os::DeleteFile(os::ResolveName(folder, stem + ".cdx"));
  PointAt(from, folder, name);
  from.SetExclusive(true);  // replaced: not while another program works on it
  from.Open();

  std::filesystem::path bak = os::ResolveName(yearDir, "BAK");
  if (!os::FolderExists(bak)) bak = yearDir / "BAK";
  os::CreateFolder(bak);
  os::CopyFile(from.FilePath(), os::ResolveName(bak, tx::Lower(name)));

  const std::filesystem::path work = os::ResolveName(folder, "bak.dbf");
  WriteWorkFile(work, older.fileName, programDir);
  to.Close();
  PointAt(to, folder, work.filename().string());
  to.SetCodePage(today.codePage);
  to.SetExclusive(false);
  to.Open();

  // Old field -> new field, for the fields both have and the conversion takes.
  std::vector<std::pair<dbf::Field*, dbf::Field*>> pairs;
  std::vector<dbf::Field*> others;  // of names today's layout lacks
  for (int i = 0; i < from.DataFieldCount(); ++i) {
    dbf::Field& f = from.FieldAt(i);
    if (Named(older.dropped, f.Name())) continue;
    if (dbf::Field* t = to.FindField(f.Name()))
      pairs.emplace_back(&f, t);
    else
      others.push_back(&f);
  }
  UpgradeLosses lost;
  // Texts that may not fit today's narrower field.
  std::vector<std::pair<dbf::Field*, int>> narrower;
  for (auto [f, t] : pairs)
    if (f->Type() == dbf::FieldType::Character && t->Type() == dbf::FieldType::Character && t->Width() < f->Width())
      narrower.emplace_back(f, t->Width());
  std::vector<std::pair<dbf::Field*, dbf::Value>> values;  // starting, then reset
  for (const auto& [field, value] : older.starting)
    if (!from.FindField(field))
      if (dbf::Field* t = to.FindField(field)) values.emplace_back(t, value);
  for (const auto& [field, value] : older.reset)
    if (dbf::Field* t = to.FindField(field)) values.emplace_back(t, value);

  auto copyRow = [&] {
    for (auto [f, t] : pairs) CopyValue(older, *f, *t);
    for (dbf::Field* f : others)
      if (HoldsValue(*f) && !Named(lost.notTaken, f->Name())) lost.notTaken.push_back(f->Name());
    for (auto [f, width] : narrower)
      if (tx::CharCount(tx::TrimRight(f->AsString())) > static_cast<std::size_t>(width) && !Named(lost.cut, f->Name()))
        lost.cut.push_back(f->Name());
    for (auto& [t, v] : values) t->SetValue(v);
    if (steps.eachRow) steps.eachRow(from, to);
    to.Post();
  };
  if (older.upgrade == UpgradeKind::CopyFirstRow) {
    from.First();
    to.First();
    if (to.IsEmpty())
      to.Append();
    else
      to.Edit();
    if (!from.Eof())
      copyRow();
    else
      to.Post();
  } else {
    for (from.First(); !from.Eof(); from.Next()) {
      to.Append();
      copyRow();
    }
  }
  if (steps.afterRows) steps.afterRows(to);
  to.Close();
  from.Close();
  from.SetExclusive(false);
  // One rename over the old table: never a moment without it.
  os::ReplaceFile(work, file);
  return lost;
}

bool UpgradeIfOlder(const std::filesystem::path& folder, const std::string& fileName,
                    const std::filesystem::path& programDir, const std::filesystem::path& yearDir) {
  const std::filesystem::path file = os::ResolveName(folder, fileName);
  if (!os::FileExists(file)) return false;
  const OlderLayout* older = FindOlderLayout(fileName, dbf::Table::ReadFieldDefs(file));
  if (!older || older->upgrade != UpgradeKind::CopyRows || !older->sideTable.empty()) return false;
  dbf::Table from("ConvTable"), to("ConvTable2");
  UpgradeTable(file, *older, programDir, yearDir, from, to);
  return true;
}

}  // namespace core
