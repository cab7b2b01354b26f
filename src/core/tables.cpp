#include "core/tables.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "core/layouts.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "platform/os/files.h"
#include "platform/text/date.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace core {

namespace {

// Removes `folder` when it holds nothing.
void RemoveIfEmpty(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_empty(folder, ec) && !ec) std::filesystem::remove(folder, ec);
}

}  // namespace

bool CopyTemplateIfMissing(const std::string& fileName, const std::filesystem::path& folder) {
  if (os::FileExists(os::ResolveName(folder, fileName))) return true;
  auto tmpl = os::ResolveName(State().ProgramDir, fileName);
  if (!os::FileExists(tmpl)) return false;
  // A damaged template is refused by its own name: its copy would carry the damage into the
  // year, be refused there under the copy's name and stay once the template is mended.
  os::RefuseLinkOut(folder);
  dbf::Table::CopyFileIfMissing(tmpl, folder / fileName);
  return true;
}

void CopyTableFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  os::RefuseLinkOut(to.parent_path());
  dbf::Table::CopyFile(from, to);
}

void PointAt(dbf::Table& t, const std::filesystem::path& folder, const std::string& fileName) {
  // A table the commands write (and print tables they empty) is never one reached through a
  // link that leads out of the program folder.
  os::RefuseLinkOut(os::IsPlainName(fileName) ? os::ResolveName(folder, fileName) : folder);
  if (t.Active()) t.Close();
  t.SetDatabaseName(folder);
  t.SetTableName(fileName);
  // An export of another program says its code page in its header (windows-1251 or none,
  // which is DOS): read it so rather than in the layout's, or its names come out garbled.
  if (const TableLayout* l = FindLayout(fileName); l && !(l->place == TablePlace::Import && l->codePage == tx::CodePage::Cp866))
    t.SetCodePage(l->codePage);
}

void OpenYearTable(dbf::Table& t, const std::string& fileName) {
  const auto& year = State().YearDir;
  CopyTemplateIfMissing(fileName, year);
  PointAt(t, year, fileName);
  t.SetExclusive(false);
  t.Open();
}

void ZapTable(dbf::Table& t) {
  // The file alone is asked for once, by the zap itself; the component stays open, with its
  // tags and filter, whether or not the zap could run.
  if (!t.Active()) {
    t.SetExclusive(false);
    t.Open();
  }
  t.Zap();  // dbf::InUse names the table while another program has it open
}

void EmptyMemoryTable(dbf::Table& t) {
  if (!t.Active()) t.Open();
  if (t.State() != dbf::TableState::Browse) t.Cancel();
  t.Zap();
}

void PackTable(dbf::Table& t) {
  if (!t.Active()) return;
  // Asked once, without waiting: while another program works on the table the deleted rows
  // stay hidden for a later pack, and nothing is lost.
  t.PackIfAlone();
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

void SetNewAccountValues(dbf::Table& accounts) {
  accounts.FieldByName("COUNT_STG").SetAsInteger(0);
  accounts.FieldByName("TYPE_FORM").SetAsString("ИСХД");
  accounts.FieldByName("KAT_PAY").SetAsString("НР");
  accounts.FieldByName("REZ").SetAsBoolean(true);
  accounts.FieldByName("TP_NDFL").SetAsInteger(1);
}

double LargestIdentInUse(dbf::Table& accounts) {
  // Deleted rows count: until a table is packed they are in the file, and a DBF tool that
  // shows them would give them to the account that took their Ident. The engine keeps the
  // largest of each table, so that a card added to a year of any size costs the same.
  double largest = accounts.LargestStored("IDENT");
  for (const auto& file : AccountRowTables()) {
    dbf::Table t("IdentProbe");
    t.SetShowDeleted(true);
    if (!OpenRowTable(t, file)) continue;
    largest = std::max(largest, t.LargestStored("IDENT"));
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
  // Every padding the number may have there: left-justified, right-aligned in seven
  // characters as the card writes it, in the whole field as the payroll program does, and
  // whatever lies between.
  for (int blanks = 0; blanks <= std::max(0, width - chars); ++blanks) {
    const std::string spelling = std::string(static_cast<std::size_t>(blanks), ' ') + key;
    if (spelling != tn && accounts.FindKey(dbf::Value(spelling))) return true;
  }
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

namespace {

// The table files of `folder` (its .dbf files; with `declaredOnly`, only those of a declared
// layout), none when there is no such folder.
void TableFilesOf(const std::filesystem::path& folder, bool declaredOnly, std::vector<std::filesystem::path>& files) {
  if (folder.empty() || !os::FolderExists(folder)) return;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || !tx::EqualsNoCase(it->path().extension().string(), ".dbf")) continue;
    if (declaredOnly) {
      // The program's own tables only: a file another program wrote for it to read (an
      // export) is taken whole or refused where it is read, never cut here.
      const TableLayout* l = FindLayout(it->path().filename().string());
      if (!l || l->place == TablePlace::Import || l->place == TablePlace::ExportDir || l->place == TablePlace::Legacy) continue;
    }
    files.push_back(it->path());
  }
}

// Sets aside what lies past the counted rows of each of `files` (see SetAsideUncountedRows),
// the copies in `bak`; `shown` names a table in the notice.
void SetAsideIn(std::vector<std::filesystem::path> files, const std::filesystem::path& bak,
                const std::function<std::string(const std::filesystem::path&)>& shown, std::vector<SetAsideTable>& out) {
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    if (!dbf::FindUncountedTail(file)) continue;  // the usual case: nothing past the counted rows
    // A table the opening refuses as damaged gets that one answer, and is left as it is.
    try {
      CheckTableLayout(file, dbf::Table::ReadFieldDefs(file));
    } catch (const dbf::Error&) {
      continue;
    }
    const std::string stem = file.stem().string() + "-" + tx::Date::Today().ToDbf();
    std::filesystem::path copy = bak / (stem + ".dbf");
    for (int n = 2; os::FileExists(os::ResolveName(bak, copy.filename().string())); ++n)
      copy = bak / (stem + "-" + std::to_string(n) + ".dbf");
    // The folder is made only for a table that has something to set aside, and goes again
    // when nothing was.
    const bool made = !os::FolderExists(bak);
    os::CreateFolder(bak);
    std::optional<dbf::UncountedTail> tail;
    try {
      tail = dbf::SetAsideUncountedTail(file, copy);
    } catch (...) {
      if (made) RemoveIfEmpty(bak);
      throw;
    }
    if (tail)
      out.push_back({file, copy, *tail, shown(file)});
    else if (made)
      RemoveIfEmpty(bak);
  }
}

std::filesystem::path BakOf(const std::filesystem::path& yearDir) {
  std::filesystem::path bak = os::ResolveName(yearDir, "BAK");
  return os::FolderExists(bak) ? bak : yearDir / "BAK";
}

}  // namespace

std::vector<SetAsideTable> SetAsideUncountedRows(const std::filesystem::path& yearDir) {
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::path& folder : {yearDir, os::ResolveName(yearDir, "OLD")}) TableFilesOf(folder, false, files);
  std::vector<SetAsideTable> out;
  // Named with the year's folder ("2024/OLD/old_org.dbf"): the program folder's templates
  // of the same names are named in the same notice.
  const std::filesystem::path programDir = yearDir.parent_path();
  SetAsideIn(std::move(files), BakOf(yearDir),
             [&](const std::filesystem::path& f) {
               const std::filesystem::path rel = programDir.empty() ? f : f.lexically_relative(programDir);
               return rel.empty() ? f.filename().string() : rel.generic_string();
             },
             out);
  return out;
}

std::vector<SetAsideTable> SetAsideUncountedRowsOf(const std::filesystem::path& table,
                                                   const std::filesystem::path& yearDir) {
  std::vector<SetAsideTable> out;
  if (!os::FileExists(table)) return out;
  SetAsideIn({table}, BakOf(yearDir),
             [&](const std::filesystem::path& f) { return (yearDir.filename() / f.filename()).generic_string(); }, out);
  return out;
}

std::vector<SetAsideTable> SetAsideUncountedRows(const std::filesystem::path& programDir,
                                                 const std::filesystem::path& yearDir, int year) {
  std::vector<SetAsideTable> out = SetAsideUncountedRows(yearDir);
  // The program-wide tables: the reference tables of spr (and of the year's own spr folder),
  // the print tables of report and the empty templates beside the program. Files of the
  // program folder that the program does not declare are no concern of it.
  std::vector<std::filesystem::path> files;
  const std::filesystem::path spr = os::ResolveName(programDir, "spr");
  TableFilesOf(spr, false, files);
  if (os::FolderExists(spr)) TableFilesOf(os::ResolveName(spr, std::to_string(year)), false, files);
  TableFilesOf(os::ResolveName(programDir, "report"), true, files);
  TableFilesOf(programDir, true, files);
  SetAsideIn(std::move(files), BakOf(yearDir),
             [&](const std::filesystem::path& f) { return f.lexically_relative(programDir).generic_string(); }, out);
  return out;
}

std::string OpenWholeTable(dbf::Table& imp, bool exclusive) {
  if (imp.Active()) imp.Close();
  imp.SetExclusive(exclusive);
  try {
    imp.Open();
  } catch (const dbf::DamagedTable& e) {
    imp.SetExclusive(false);
    return e.Fault();
  }
  // Rows past the count are no part of the table for the engine: a file with them was
  // stopped while it was written, and a row there would be dropped without a word.
  if (const auto tail = dbf::FindUncountedTail(imp.FilePath())) {
    const long long counted = imp.PhysicalRecordCount();
    imp.Close();
    imp.SetExclusive(false);
    if (tail->rows > 0)
      return tx::Format("за строками, учтенными в его заголовке (%lld), записаны еще строки (%u): файл записан не до конца",
                        counted, tail->rows);
    return tx::Format("за строками, учтенными в его заголовке, записаны еще данные (байт %llu): файл записан не до конца",
                      static_cast<unsigned long long>(tail->bytes));
  }
  return {};
}

std::string SetAsideNotice(const std::vector<SetAsideTable>& tables) {
  std::string text =
      "В таблицах за строками, которые учтены в заголовке таблицы, были записаны данные, не входящие в "
      "таблицу: так их оставляет другая программа, остановленная во время записи. Программа работает только "
      "с учтенными строками. Прежние файлы сохранены целиком:";
  bool cut = false, kept = false;
  for (const SetAsideTable& t : tables) {
    text += "\n" + (t.shown.empty() ? t.table.filename().string() : t.shown) + ": ";
    text += t.tail.rows > 0 ? tx::Format("строк %u (байт %llu)", t.tail.rows, static_cast<unsigned long long>(t.tail.bytes))
                            : tx::Format("байт %llu", static_cast<unsigned long long>(t.tail.bytes));
    text += " — " + t.copy.string();
    if (!t.tail.cut) text += " (таблица открыта в другой программе, лишние данные остались в ней)";
    (t.tail.cut ? cut : kept) = true;
  }
  if (cut) text += "\nЛишние данные убраны из таблиц.";
  if (kept)
    text += "\nИз таблиц, открытых в другой программе, лишние данные будут убраны при следующем открытии года, "
            "когда таблицы не будут открыты в других программах; новая строка такой таблицы будет записана поверх "
            "них, но они уже сохранены в копии.";
  text += "\nЕсли эти строки нужны, внесите их заново.";
  return text;
}

}  // namespace core
