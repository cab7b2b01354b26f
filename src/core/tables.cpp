#include "core/tables.h"

#include <algorithm>
#include <optional>
#include <set>

#include "core/layouts.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace core {

bool CopyTemplateIfMissing(const std::string& fileName, const std::filesystem::path& folder) {
  if (os::FileExists(os::ResolveName(folder, fileName))) return true;
  auto tmpl = os::ResolveName(State().ProgramDir, fileName);
  if (!os::FileExists(tmpl)) return false;
  os::CopyFile(tmpl, folder / fileName);
  return true;
}

void PointAt(dbf::Table& t, const std::filesystem::path& folder, const std::string& fileName) {
  if (t.Active()) t.Close();
  t.SetDatabaseName(folder);
  t.SetTableName(fileName);
  if (const TableLayout* l = FindLayout(fileName)) t.SetCodePage(l->codePage);
}

void OpenYearTable(dbf::Table& t, const std::string& fileName) {
  const auto& year = State().YearDir;
  CopyTemplateIfMissing(fileName, year);
  PointAt(t, year, fileName);
  t.SetExclusive(false);
  t.Open();
}

namespace {
// The tags and the active tag of an open table, given back after the table was reopened:
// the tags a command added for its run go when the table closes, and emptying or packing
// in the middle of the command must not take them.
class KeepTags {
 public:
  explicit KeepTags(const dbf::Table& t) : tags_(t.IndexDefs()), index_(t.IndexName()) {}
  void Restore(dbf::Table& t) const {
    const std::vector<dbf::IndexDef> now = t.IndexDefs();
    for (const dbf::IndexDef& d : tags_) {
      const bool there = std::any_of(now.begin(), now.end(), [&](const dbf::IndexDef& x) {
        return tx::EqualsNoCase(x.name, d.name) && x.expression == d.expression && x.condition == d.condition &&
               x.descending == d.descending;
      });
      if (!there) t.AddIndex(d);
    }
    if (!tx::EqualsNoCase(t.IndexName(), index_)) t.SetIndexName(index_);
  }

 private:
  std::vector<dbf::IndexDef> tags_;
  std::string index_;
};

// Reopens a table exclusively; when another program has it open, the table is opened shared
// again and the answer is false.
bool ReopenAlone(dbf::Table& t) {
  t.Close();
  t.SetExclusive(true);
  try {
    t.Open();
  } catch (const dbf::InUse&) {
    t.SetExclusive(false);
    t.Open();
    return false;
  }
  return true;
}
}  // namespace

void ZapTable(dbf::Table& t) {
  std::optional<KeepTags> keep;
  if (t.Active()) keep.emplace(t);
  if (!ReopenAlone(t)) {
    if (keep) keep->Restore(t);
    t.Zap();  // throws the engine's message naming the table
  }
  t.Zap();
  t.Close();
  t.SetExclusive(false);
  t.Open();
  if (keep) keep->Restore(t);
}

void PackTable(dbf::Table& t) {
  if (!t.Active()) return;
  const KeepTags keep(t);
  // While another program works on the table the pack waits for a later one: the deleted
  // rows stay hidden meanwhile, and nothing is lost.
  if (!ReopenAlone(t)) {
    keep.Restore(t);
    return;
  }
  t.Pack();
  t.Close();
  t.SetExclusive(false);
  t.Open();
  keep.Restore(t);
}

std::string IdentFilter(double ident) { return tx::Format("Ident==%15.2f", ident); }

std::string MonthColumn(std::string_view stem, int month) { return std::string(stem) + std::to_string(month); }

bool LocateLedgerRow(dbf::Table& t, double ident) {
  if (!t.Active()) return false;
  return t.Locate("IDENT", {dbf::Value(ident)});
}

bool EnsureLedgerRow(dbf::Table& t, double ident) {
  if (LocateLedgerRow(t, ident)) return false;
  t.Append();
  t.FieldByName("IDENT").SetAsFloat(ident);
  t.Post();
  return true;
}

double LargestIdent(dbf::Table& accounts) {
  dbf::Table probe("IdentProbe");  // shares the rows of `accounts`, with a cursor of its own
  probe.SetDatabaseName(accounts.DatabaseName());
  probe.SetTableName(accounts.TableName());
  probe.Open();
  double largest = 0;
  for (probe.First(); !probe.Eof(); probe.Next()) largest = std::max(largest, probe.FieldByName("IDENT").AsFloat());
  return largest;
}

std::vector<std::filesystem::path> AccountRowTables() {
  const auto& st = State();
  std::vector<std::filesystem::path> out;
  std::set<std::string> seen;
  for (const TableLayout& l : AllLayouts()) {
    std::filesystem::path folder;
    if (l.place == TablePlace::ProgramDir)
      folder = st.YearDir;
    else if (l.place == TablePlace::OldDir)
      folder = st.OldDir;
    if (folder.empty() || tx::EqualsNoCase(l.fileName, "sps_ls.dbf")) continue;
    if (std::none_of(l.fields.begin(), l.fields.end(),
                     [](const dbf::FieldDef& f) { return tx::EqualsNoCase(f.name, "IDENT"); }))
      continue;
    std::filesystem::path file = os::ResolveName(folder, l.fileName);
    if (!os::FileExists(file)) continue;
    if (seen.insert(tx::Upper(file.string())).second) out.push_back(file);
  }
  return out;
}

namespace {
// A table of AccountRowTables(), open shared; false when the file lacks IDENT (an older
// layout that a form upgrades when it opens).
bool OpenRowTable(dbf::Table& t, const std::filesystem::path& file) {
  PointAt(t, file.parent_path(), file.filename().string());
  t.Open();
  return t.FindField("IDENT") != nullptr;
}
}  // namespace

void DeleteRowsOfAccount(double ident) {
  for (const auto& file : AccountRowTables()) {
    dbf::Table t("AccountRows");
    if (!OpenRowTable(t, file)) continue;
    t.SetFilter(IdentFilter(ident));
    t.SetFiltered(true);
    t.First();
    while (!t.IsEmpty() && !t.Eof()) t.Delete();
  }
}

double LargestIdentInUse(dbf::Table& accounts) {
  double largest = LargestIdent(accounts);
  for (const auto& file : AccountRowTables()) {
    dbf::Table t("IdentProbe");
    if (!OpenRowTable(t, file)) continue;
    dbf::Field& f = t.FieldByName("IDENT");
    for (t.First(); !t.Eof(); t.Next()) largest = std::max(largest, f.AsFloat());
  }
  return largest;
}

bool FindAccountByTn(dbf::Table& accounts, std::string_view tn) {
  if (accounts.FindKey(dbf::Value(std::string(tn)))) return true;
  const std::string key = PersonKey(tn);
  if (key.empty()) return false;
  const dbf::Field& field = accounts.FieldByName("TN");
  const int width = accounts.FieldDefAt(field.Index()).width;
  const int chars = static_cast<int>(tx::CharCount(key));
  for (const std::string& spelling :
       {key, chars < width ? std::string(static_cast<std::size_t>(width - chars), ' ') + key : key})
    if (spelling != tn && accounts.FindKey(dbf::Value(spelling))) return true;
  return false;
}

void DeleteCurrentRow(dbf::Table& t) {
  if (!t.Active()) return;
  if (t.State() == dbf::TableState::Insert) {
    t.Cancel();
    return;
  }
  if (!t.IsEmpty()) t.Delete();
}

dbf::Table* TableOwner::FindTable(std::string_view componentName) const {
  for (const auto& t : tables_)
    if (tx::EqualsNoCase(t->ComponentName(), componentName)) return t.get();
  return nullptr;
}

dbf::Table* TableOwner::AddTable(std::string componentName) {
  tables_.push_back(std::make_unique<dbf::Table>(std::move(componentName)));
  return tables_.back().get();
}

dbf::Table* TableOwner::AddMemoryTable(std::string componentName, const std::string& layoutName) {
  dbf::Table* t = AddTable(std::move(componentName));
  t->SetInMemory(LayoutOf(layoutName).fields);
  t->Open();
  return t;
}

}  // namespace core
