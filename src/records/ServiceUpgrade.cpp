#include "records/ServiceUpgrade.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/account_list.h"
#include "core/layouts.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/upgrade.h"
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
  return core::LooksOlder(ServiceTableFile(which), fields);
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
  // Only a layout the program once wrote is converted: a table with a field missing would
  // come back with that column empty in every row. It is refused before anything changes.
  oldTable.Close();
  const fs::path file = os::ResolveName(yearDir, ServiceTableFile(which));
  const std::vector<dbf::FieldDef> oldDefs = dbf::Table::ReadFieldDefs(file);
  core::CheckTableLayout(file, oldDefs);
  const core::OlderLayout* older = core::FindOlderLayout(ServiceTableFile(which), oldDefs);
  if (!older) return;
  vcl::Splash splash(periods ? "Подождите!Идет конвертация стажа!"
                             : "Подождите!Идет конвертация льготного стажа!");
  core::UpgradeSteps steps;
  if (!periods && !FindDef(oldDefs, "IDENT_STG")) steps.afterRows = [&](dbf::Table& t) { AttachItemsToPeriods(yearDir, t); };
  core::UpgradeTable(file, *older, programDir, yearDir, oldTable, work, steps);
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
