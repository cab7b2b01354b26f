// Upgrade of an account table of an older layout: backup, copy by field name into the
// current template, starting values for the fields older layouts lacked.
#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/upgrade.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

void TSpisok_ls::ConvertAccountList(int n) {
  auto& st = core::State();
  const std::filesystem::path file = os::ResolveName(st.YearDir, "SPS_LS.dbf");
  const auto defs = dbf::Table::ReadFieldDefs(file);
  const core::OlderLayout* older = core::FindOlderLayout("sps_ls.dbf", defs);
  if (!older) return;  // refused by the layout check before
  vcl::Splash splash("Подождите!Идет конвертация списка ЛС!");

  // The oldest lists kept their monthly sums in a table of their own; those the list holds
  // itself stay as they are. A year opened with a carry-over pending starts its sums from
  // zero anyway.
  std::vector<std::string> ownSums;
  for (int m = 1; m <= 12; ++m)
    for (const char* stem : {"SUMMA", "SUM_B"}) {
      const std::string f = stem + std::to_string(m);
      for (const auto& d : defs)
        if (tx::EqualsNoCase(d.name, f)) ownSums.push_back(f);
    }
  const bool withSums = !older->sideTable.empty() && st.CarryOverPending != 1 && n < 68 && ownSums.size() < 24;
  bool sumsMissing = false;
  if (withSums) {
    const std::filesystem::path sums = os::ResolveName(st.YearDir, older->sideTable);
    sumsMissing = !os::FileExists(sums);
    if (!sumsMissing) {
      core::PointAt(*ConvTable3, st.YearDir, older->sideTable);
      ConvTable3->Open();
    }
  }
  struct CloseSums {
    dbf::Table& t;
    ~CloseSums() { t.Close(); }
  } closeSums{*ConvTable3};

  core::UpgradeSteps steps;
  steps.eachRow = [&](dbf::Table& from, dbf::Table& to) {
    if (!withSums) return;
    bool found = false;
    if (ConvTable3->Active()) {
      ConvTable3->SetFilter(core::IdentFilter(from.FieldByName("IDENT").AsFloat()));
      ConvTable3->SetFiltered(true);
      ConvTable3->First();
      found = !ConvTable3->Eof();
    }
    for (int m = 1; m <= 12; ++m) {
      for (const char* stem : {"SUMMA", "SUM_B"}) {
        const std::string f = stem + std::to_string(m);
        if (from.FindField(f)) continue;
        to.FieldByName(f).SetAsFloat(found ? ConvTable3->FieldByName(f).AsFloat() : 0.0);
      }
    }
  };
  const core::UpgradeLosses lost =
      core::UpgradeTable(file, *older, st.ProgramDir, st.YearDir, *ConvTable, *ConvTable2, steps);
  if (!sumsMissing && !lost.Any()) return;
  auto names = [](const std::vector<std::string>& fields) {
    std::string out;
    for (const std::string& f : fields) out += (out.empty() ? "" : ", ") + f;
    return out;
  };
  std::string text = "Список лицевых счетов переведен в новый формат.";
  if (sumsMissing)
    text += tx::Format(" Таблица месячных сумм %s не найдена: суммы за месяцы записаны нулями.",
                       (st.YearDir / older->sideTable).string().c_str());
  if (!lost.notTaken.empty())
    text += " Полей " + names(lost.notTaken) + " в новом формате нет: их значения в новый список не перенесены.";
  if (!lost.cut.empty())
    text += " Значения полей " + names(lost.cut) + " длиннее, чем эти поля вмещают в новом формате: они записаны не полностью.";
  text += " Прежний список сохранен в " + (st.YearDir / "BAK" / "sps_ls.dbf").string() + ".";
  vcl::MessageBox(text, "Предупреждение", vcl::MB_OK | vcl::MB_ICONWARNING);
}

bool RecoverAccountListConversion(const std::filesystem::path& yearDir) {
  if (os::FileExists(os::ResolveName(yearDir, "sps_ls.dbf"))) return false;
  const std::filesystem::path work = os::ResolveName(yearDir, "bak.dbf");
  if (!os::FileExists(work)) return false;
  // Only a finished account table of the current layout is taken; bak.dbf is also the
  // working name of the other upgrades.
  try {
    const auto defs = dbf::Table::ReadFieldDefs(work);
    if (defs.size() < core::TodaysFieldCount("sps_ls.dbf")) return false;
    for (const char* name : {"IDENT", "TN", "FAM", "TP_NDFL"}) {
      bool found = false;
      for (const auto& d : defs) found = found || tx::EqualsNoCase(d.name, name);
      if (!found) return false;
    }
  } catch (const std::exception&) {
    return false;
  }
  os::ReplaceFile(work, yearDir / "sps_ls.dbf");
  return true;
}
