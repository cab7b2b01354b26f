#include "records/ServiceTools.h"

#include <map>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/LgotStg.h"

namespace records {

int RenumberedPeriodCount = 0;

namespace {

void PostPending(dbf::Table& t) {
  if (t.Active() && t.State() != dbf::TableState::Browse) t.Post();
}

void PostIfModified(dbf::Table& t) {
  if (t.Active() && t.State() != dbf::TableState::Browse && t.Modified()) t.Post();
}

// Sets a whole-number field of the current row; the row is posted unless the caller
// already had it in edit.
void SetCount(dbf::Table& t, const char* field, int value) {
  if (!t.Active() || t.IsEmpty()) return;
  if (t.FieldByName(field).AsInteger() == value) return;
  bool own = t.State() == dbf::TableState::Browse;
  if (own) t.Edit();
  t.FieldByName(field).SetAsInteger(value);
  if (own) t.Post();
}

bool Ready() {
  return Spisok_ls && FrmStg && Spisok_ls->AdsSpsLs->Active() && FrmStg->AdsStag->Active() &&
         !Spisok_ls->AdsSpsLs->IsEmpty();
}

void DeleteAllPeriods() {
  dbf::Table& stag = *FrmStg->AdsStag;
  PostPending(stag);
  while (!stag.IsEmpty()) {
    stag.First();
    FrmStg->DeleteServicePeriod();
  }
}

}  // namespace

// --- standard period ----------------------------------------------------------------------

std::optional<std::pair<tx::Date, tx::Date>> StandardPeriodOf(tx::Date hired, tx::Date dismissed,
                                                              int year) {
  if (!hired.IsEmpty() && hired.Year() > year) return std::nullopt;
  if (!dismissed.IsEmpty() && dismissed.Year() < year) return std::nullopt;
  const tx::Date first = tx::FirstDayOfMonth(year, 1);
  const tx::Date last = tx::LastDayOfMonth(year, 12);
  tx::Date end = !dismissed.IsEmpty() && dismissed < last ? dismissed : last;
  tx::Date start = hired > first ? hired : first;
  // Dismissed before the hiring date: no day of service to cover.
  if (end < start) return std::nullopt;
  return std::pair{start, end};
}

int SetStandardServicePeriod() {
  if (!Ready()) return 1;
  dbf::Table& acc = *Spisok_ls->AdsSpsLs;
  dbf::Table& stag = *FrmStg->AdsStag;
  DeleteAllPeriods();
  SetCount(acc, "COUNT_STG", 0);
  auto span = StandardPeriodOf(acc.FieldByName("DATE_POST").AsDate(),
                               acc.FieldByName("DATE_UVOL").AsDate(), core::State().ReportYear);
  if (!span) return 1;
  stag.Append();
  stag.FieldByName("POZ").SetAsInteger(1);
  stag.FieldByName("IDENT").SetAsFloat(acc.FieldByName("IDENT").AsFloat());
  stag.FieldByName("COUNT_LG").SetAsInteger(0);
  stag.FieldByName("DATA_N").SetAsDate(span->first);
  stag.FieldByName("DATA_E").SetAsDate(span->second);
  stag.Post();
  SetCount(acc, "COUNT_STG", 1);
  return 1;
}

// --- renumbering --------------------------------------------------------------------------

int RenumberAccountService() {
  RenumberedPeriodCount = 0;
  if (!Ready()) return 1;
  dbf::Table& acc = *Spisok_ls->AdsSpsLs;
  dbf::Table& stag = *FrmStg->AdsStag;
  PostPending(stag);

  struct Period {
    dbf::Bookmark mark;
    int oldPoz;
    int countLg;
  };
  std::vector<Period> periods;
  for (stag.First(); !stag.Eof(); stag.Next())
    periods.push_back({stag.GetBookmark(), stag.FieldByName("POZ").AsInteger(),
                       stag.FieldByName("COUNT_LG").AsInteger()});
  const int n = static_cast<int>(periods.size());

  // The period each old number belongs to: the first that counts items, else the first.
  std::map<int, int> owner;
  for (int i = 0; i < n; ++i)
    if (periods[i].countLg > 0) owner.emplace(periods[i].oldPoz, i);
  for (int i = 0; i < n; ++i) owner.emplace(periods[i].oldPoz, i);

  std::vector<int> itemCount(n, 0);
  if (LgotStg && LgotStg->LgotTable->Active()) {
    dbf::Table& lg = *LgotStg->LgotTable;
    PostPending(lg);
    const double ident = acc.FieldByName("IDENT").AsFloat();
    // Before 2002 the periods are one employer's, and so are the items that go with them.
    if (Spisok_ls->OldServiceMode == 1 && n > 0) {
      stag.GotoBookmark(periods.front().mark);
      lg.SetFilter(tx::Format("Ident==%15.2f and Ident_pdr==%i", ident, stag.FieldByName("IDENT_PDR").AsInteger()));
    } else {
      lg.SetFilter(core::IdentFilter(ident));
    }
    lg.SetFiltered(true);
    struct Item {
      dbf::Bookmark mark;
      int period;
      int poz;
    };
    std::vector<Item> items;  // in position order (tag sps_lgot)
    for (lg.First(); !lg.Eof(); lg.Next())
      items.push_back({lg.GetBookmark(), lg.FieldByName("IDENT_STG").AsInteger(),
                       lg.FieldByName("POZ").AsInteger()});
    for (const Item& item : items) {
      auto it = owner.find(item.period);
      if (it == owner.end()) continue;
      const int i = it->second;
      const int newPoz = ++itemCount[i];
      if (item.period == i + 1 && item.poz == newPoz) continue;
      lg.GotoBookmark(item.mark);
      lg.Edit();
      lg.FieldByName("IDENT_STG").SetAsInteger(i + 1);
      lg.FieldByName("POZ").SetAsInteger(newPoz);
      lg.Post();
    }
  }

  for (int i = 0; i < n; ++i) {
    const Period& p = periods[i];
    if (p.oldPoz == i + 1 && p.countLg == itemCount[i]) continue;
    stag.GotoBookmark(p.mark);
    stag.Edit();
    stag.FieldByName("POZ").SetAsInteger(i + 1);
    stag.FieldByName("COUNT_LG").SetAsInteger(itemCount[i]);
    stag.Post();
  }
  stag.First();
  SetCount(acc, "COUNT_STG", n);
  RenumberedPeriodCount = n;
  return 1;
}

int RenumberServiceOfAllAccounts() {
  if (!Spisok_ls || !FrmStg || !FrmStg->AdsStag->Active()) return 1;
  dbf::Table& stag = *FrmStg->AdsStag;
  const std::string tag = stag.IndexName();
  stag.SetIndexName("dt_stg1");
  try {
    Spisok_ls->ForEachSelectedAccount(nullptr, RenumberAccountService, 1, 0);
  } catch (...) {
    stag.SetIndexName(tag);
    throw;
  }
  stag.SetIndexName(tag);
  if (LgotStg) PostIfModified(*LgotStg->LgotTable);
  PostIfModified(stag);
  PostIfModified(*Spisok_ls->AdsSpsLs);
  return 1;
}

// --- state and municipal service ------------------------------------------------------------

const char* StateServiceCode(int kind) {
  switch (kind) {
    case 1: return "ЗГДС";
    case 2: return "ЗГД";
    case 3: return "ЗГГС";
    case 4: return "ЗМС";
    case 5: return "ЗМД";
    default: return "";
  }
}

std::optional<std::vector<StateRun>> BuildStateServiceRuns(const std::vector<StatePeriod>& periods,
                                                           const std::string& code) {
  for (const StatePeriod& p : periods) {
    std::string s = tx::Trim(p.stag3);
    if (s == "ДОГОВОР" || s == "НЕОПЛДОГ" || s == "НЕОПЛАВТ" || p.countLg > 0) return std::nullopt;
  }
  std::vector<StateRun> runs;
  bool begin = true;
  for (std::size_t i = 0; i < periods.size();) {
    const StatePeriod& p = periods[i];
    if (begin) {
      runs.push_back({static_cast<int>(runs.size()) + 1, p.start, p.end, p.terr, code});
      begin = false;
      ++i;
      continue;
    }
    StateRun& run = runs.back();
    // A period without an end goes on to the end of the year (the person still works): a
    // run that has one takes every later period, and one that reaches it keeps it open.
    if (!run.end.IsEmpty() && p.start > run.end.AddDays(1)) {
      begin = true;  // this period opens the next run
      continue;
    }
    // Contiguous, inside, or overlapping the run's end: the run covers every day of it.
    if (p.end.IsEmpty() || (!run.end.IsEmpty() && p.end > run.end)) run.end = p.end;
    ++i;
  }
  for (const StatePeriod& p : periods) {
    std::string s = tx::Trim(p.stag3);
    if (s.empty() || s == "ЗГДС" || s == "ЗГД" || s == "ЗГГС" || s == "ЗМД" || s == "ЗМС") continue;
    runs.push_back({static_cast<int>(runs.size()) + 1, p.start, p.end, p.terr, s});
  }
  return runs;
}

int SetStateServicePeriods() {
  if (!Ready()) return 1;
  dbf::Table& acc = *Spisok_ls->AdsSpsLs;
  dbf::Table& stag = *FrmStg->AdsStag;
  const int kind = acc.FieldByName("BL_D").AsInteger();
  if (kind < 1 || kind > 5) return 1;
  PostPending(stag);
  if (stag.IsEmpty()) return 1;

  std::vector<StatePeriod> periods;
  for (stag.First(); !stag.Eof(); stag.Next())
    periods.push_back({stag.FieldByName("DATA_N").AsDate(), stag.FieldByName("DATA_E").AsDate(),
                       stag.FieldByName("TERR_USL").AsString(), stag.FieldByName("STAG3").AsString(),
                       stag.FieldByName("COUNT_LG").AsInteger()});
  auto runs = BuildStateServiceRuns(periods, StateServiceCode(kind));
  if (!runs) {
    vcl::MessageBox("Номер справки ТН: " + tx::Trim(acc.FieldByName("TN").AsString()) +
                        " стаж не соответствует госслужбе(муниц)!Проверьте стаж и исправьте вручную!",
                    "Сообщение", vcl::MB_OK);
    return 1;
  }

  dbf::Table& work = *Spisok_ls->StagGos;
  work.Close();
  work.Open();  // a memory table opens empty
  for (const StateRun& r : *runs) {
    work.Append();
    work.FieldByName("POZ").SetAsInteger(r.poz);
    work.FieldByName("DATA_N").SetAsDate(r.start);
    work.FieldByName("DATA_E").SetAsDate(r.end);
    work.FieldByName("TERR_USL").SetAsString(r.terr);
    work.FieldByName("STAG3").SetAsString(r.stag3);
    work.Post();
  }

  DeleteAllPeriods();
  const double ident = acc.FieldByName("IDENT").AsFloat();
  int count = 0;
  for (work.First(); !work.Eof(); work.Next()) {
    stag.Append();
    stag.FieldByName("IDENT").SetAsFloat(ident);
    stag.FieldByName("POZ").SetAsInteger(work.FieldByName("POZ").AsInteger());
    stag.FieldByName("DATA_N").SetAsDate(work.FieldByName("DATA_N").AsDate());
    stag.FieldByName("DATA_E").SetAsDate(work.FieldByName("DATA_E").AsDate());
    stag.FieldByName("TERR_USL").SetAsString(work.FieldByName("TERR_USL").AsString());
    stag.FieldByName("STAG3").SetAsString(work.FieldByName("STAG3").AsString());
    stag.FieldByName("COUNT_LG").SetAsInteger(0);
    stag.Post();
    ++count;
  }
  stag.First();
  SetCount(acc, "COUNT_STG", count);
  return 1;
}

}  // namespace records
