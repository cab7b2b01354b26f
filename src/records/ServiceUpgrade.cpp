#include "records/ServiceUpgrade.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/account_list.h"
#include "core/layouts.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/os/files.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/LgotStg.h"

namespace records {

namespace fs = std::filesystem;

namespace {

const dbf::FieldDef* FindDef(const std::vector<dbf::FieldDef>& fields, std::string_view name) {
  for (const auto& f : fields)
    if (tx::EqualsNoCase(f.name, name)) return &f;
  return nullptr;
}

// Copies one value by the kinds of both fields; a value the new field cannot hold stays
// blank, as the rest of the row must still come over.
void CopyValue(dbf::Field& from, dbf::Field& to) {
  try {
    if (from.IsNull()) return;
    switch (to.Type()) {
      case dbf::FieldType::Integer:
      case dbf::FieldType::ShortInt:
        to.SetAsInteger(from.AsInteger());
        break;
      case dbf::FieldType::Numeric:
      case dbf::FieldType::Float:
      case dbf::FieldType::Double:
        to.SetAsFloat(from.AsFloat());
        break;
      case dbf::FieldType::Date:
      case dbf::FieldType::DateTime:
        if (from.Type() == dbf::FieldType::Date || from.Type() == dbf::FieldType::DateTime)
          to.SetAsDate(from.AsDate());
        break;
      case dbf::FieldType::Logical:
        to.SetAsBoolean(from.AsBoolean());
        break;
      default:
        to.SetAsString(from.AsString());
        break;
    }
  } catch (const dbf::Error&) {
    to.Clear();
  }
}

// Items of a layout that had no link to their period. All the old tables tell of the link
// is each period's item counter: an account's items, in file order, fill its periods in the
// order of their numbers, each up to its counter. Items beyond the counters go to the
// account's first period, so that every item stays reachable. Afterwards each period's
// counter is the number of items it holds, and the items of a period are numbered 1, 2, ...
void AttachItemsToPeriods(const fs::path& yearDir, dbf::Table& items) {
  dbf::Table periods("UpgradePeriods");
  core::PointAt(periods, yearDir, ServiceTableFile(ServiceTable::Periods));
  if (!os::FileExists(periods.FilePath())) return;
  periods.Open();
  struct Period {
    dbf::Bookmark mark;
    int poz = 0;
    int counter = 0;
    int held = 0;
  };
  dbf::Field* counter = periods.FindField("COUNT_LG");
  std::map<double, std::vector<Period>> byAccount;
  for (periods.First(); !periods.Eof(); periods.Next())
    byAccount[periods.FieldByName("IDENT").AsFloat()].push_back(
        {periods.GetBookmark(), periods.FieldByName("POZ").AsInteger(), counter ? counter->AsInteger() : 0, 0});
  for (auto& [ident, list] : byAccount)
    std::stable_sort(list.begin(), list.end(), [](const Period& a, const Period& b) { return a.poz < b.poz; });

  std::map<double, std::vector<dbf::Bookmark>> itemsOf;
  for (items.First(); !items.Eof(); items.Next())
    itemsOf[items.FieldByName("IDENT").AsFloat()].push_back(items.GetBookmark());

  for (auto& [ident, marks] : itemsOf) {
    auto it = byAccount.find(ident);
    if (it == byAccount.end()) continue;  // an account without periods shows no items anyway
    std::vector<Period>& list = it->second;
    std::size_t next = 0;
    for (const dbf::Bookmark& mark : marks) {
      while (next < list.size() && list[next].held >= list[next].counter) ++next;
      Period& to = list[next < list.size() ? next : 0];
      ++to.held;
      items.GotoBookmark(mark);
      items.Edit();
      items.FieldByName("IDENT_STG").SetAsInteger(to.poz);
      items.FieldByName("POZ").SetAsInteger(to.held);
      items.Post();
    }
  }
  if (counter) {
    for (auto& [ident, list] : byAccount)
      for (const Period& p : list) {
        if (p.counter == p.held) continue;
        periods.GotoBookmark(p.mark);
        periods.Edit();
        periods.FieldByName("COUNT_LG").SetAsInteger(p.held);
        periods.Post();
      }
  }
  periods.Close();
}

}  // namespace

const char* ServiceTableFile(ServiceTable which) {
  return which == ServiceTable::Periods ? "SPS_STG.DBF" : "SPS_LGOT.DBF";
}

bool IsOlderServiceLayout(const std::vector<dbf::FieldDef>& fields, ServiceTable which) {
  const std::size_t current = which == ServiceTable::Periods ? 23 : 20;
  if (fields.size() < current) return true;
  const dbf::FieldDef* terr = FindDef(fields, "TERR_USL");
  return terr && terr->width == 3;
}

bool ServiceTableNeedsUpgrade(const fs::path& yearDir, ServiceTable which) {
  const char* file = ServiceTableFile(which);
  core::CopyTemplateIfMissing(file, yearDir);
  fs::path path = os::ResolveName(yearDir, file);
  if (!os::FileExists(path)) return false;
  return IsOlderServiceLayout(dbf::Table::ReadFieldDefs(path), which);
}

void UpgradeServiceFile(ServiceTable which, const fs::path& yearDir, const fs::path& programDir,
                        dbf::Table& oldTable, dbf::Table& work) {
  const bool periods = which == ServiceTable::Periods;
  const std::string lower = periods ? "sps_stg" : "sps_lgot";
  // Only a layout the program once wrote is converted: a table with a field missing would
  // come back with that column empty in every row. It is refused before anything changes.
  {
    const fs::path file = os::ResolveName(yearDir, ServiceTableFile(which));
    core::CheckTableLayout(file, dbf::Table::ReadFieldDefs(file));
  }
  vcl::Splash splash(periods ? "Подождите!Идет конвертация стажа!"
                             : "Подождите!Идет конвертация льготного стажа!");
  oldTable.Close();
  os::DeleteFile(os::ResolveName(yearDir, lower + ".cdx"));
  core::PointAt(oldTable, yearDir, ServiceTableFile(which));
  // The table is replaced: not while another program works on it (dbf::InUse names it).
  oldTable.SetExclusive(true);
  struct Shared {
    dbf::Table& t;
    ~Shared() {
      t.Close();
      t.SetExclusive(false);
    }
  } shared{oldTable};
  oldTable.Open();
  const fs::path oldFile = oldTable.FilePath();

  fs::path bak = os::ResolveName(yearDir, "BAK");
  if (!os::FolderExists(bak)) bak = yearDir / "BAK";
  os::CreateFolder(bak);
  os::CopyFile(oldFile, os::ResolveName(bak, lower + ".dbf"));

  const fs::path workFile = os::ResolveName(yearDir, "bak.dbf");
  os::CopyFile(os::ResolveName(programDir, lower + ".dbf"), workFile);
  core::PointAt(work, yearDir, "bak.dbf");
  work.SetCodePage(core::LayoutOf(ServiceTableFile(which)).codePage);
  work.SetExclusive(false);
  work.Open();

  const std::vector<dbf::FieldDef> oldDefs = oldTable.FieldDefs();
  const int oldCount = static_cast<int>(oldDefs.size());
  const bool withRk = oldCount >= (periods ? 18 : 15);
  std::vector<std::pair<int, int>> pairs;  // old field index -> new field index
  for (int i = 0; i < oldTable.DataFieldCount(); ++i) {
    const std::string& name = oldTable.FieldAt(i).Name();
    if (!withRk && tx::EqualsNoCase(name, "RK")) continue;
    if (dbf::Field* to = work.FindField(name)) pairs.emplace_back(i, to->Index());
  }
  for (oldTable.First(); !oldTable.Eof(); oldTable.Next()) {
    work.Append();
    for (auto [from, to] : pairs) CopyValue(oldTable.FieldAt(from), work.FieldAt(to));
    work.Post();
  }
  if (!periods && !FindDef(oldDefs, "IDENT_STG")) AttachItemsToPeriods(yearDir, work);
  work.Close();
  oldTable.Close();
  // One rename over the old file: the table is never missing nor half written.
  os::ReplaceFile(workFile, oldFile);
}

}  // namespace records

namespace {

// The year's file through the main window's conversion tables, or local ones without it.
void UpgradeYearServiceFile(records::ServiceTable kind) {
  auto& st = core::State();
  dbf::Table localOld("ConvTable"), localWork("ConvTable2");
  dbf::Table& from = Spisok_ls ? *Spisok_ls->ConvTable : localOld;
  dbf::Table& work = Spisok_ls ? *Spisok_ls->ConvTable2 : localWork;
  records::UpgradeServiceFile(kind, st.YearDir, st.ProgramDir, from, work);
}

}  // namespace

void TFrmStg::UpgradeServiceTable() { UpgradeYearServiceFile(records::ServiceTable::Periods); }

void TLgotStg::UpgradePreferentialTable() { UpgradeYearServiceFile(records::ServiceTable::Items); }
