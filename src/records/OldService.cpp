// Old service mode, the numbering of the employers before 2002 and the totals of their
// service (members of TOrgForm; the window itself is in OrgForm.cpp).
#include <string>
#include <utility>
#include <vector>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/ItogStag.h"
#include "records/LgotStg.h"
#include "records/OrgForm.h"

namespace records {

ServiceLength DateDifference(tx::Date start, tx::Date end) {
  return {end.Year() - start.Year(), end.Month() - start.Month(), end.Day() - start.Day()};
}

ServiceLength PeriodLength(tx::Date start, tx::Date end) {
  if (start.IsEmpty() || end.IsEmpty() || end < start) return DateDifference(start, end.AddDays(1));
  // The days of the first month from the start, the whole months, the days of the last month
  // through the end: a day added to the end instead made a period ending on the 31st a day
  // short (02.01-31.01 was 29 days) and one ending in February days long.
  const bool fromFirst = start.Day() == 1;
  const bool toLast = end.Day() == tx::DaysInMonth(end.Year(), end.Month());
  const int startMonth = start.Year() * 12 + start.Month() - 1, endMonth = end.Year() * 12 + end.Month() - 1;
  if (startMonth == endMonth) {
    if (fromFirst && toLast) return {0, 1, 0};
    return {0, 0, end.Day() - start.Day() + 1};
  }
  const int head = fromFirst ? 0 : tx::DaysInMonth(start.Year(), start.Month()) - start.Day() + 1;
  const int tail = toLast ? 0 : end.Day();
  const int months = (toLast ? endMonth : endMonth - 1) - (fromFirst ? startMonth : startMonth + 1) + 1;
  return {months / 12, months % 12, head + tail};
}

void NormalizeServiceLength(int& years, int& months, int& days) {
  // Whole steps, so that any sum of componentwise differences comes out in range.
  int carry = days >= 0 ? days / 30 : -((29 - days) / 30);
  days -= carry * 30;
  months += carry;
  carry = months >= 0 ? months / 12 : -((11 - months) / 12);
  months -= carry * 12;
  years += carry;
}

void NormalizeServiceLength(ServiceLength& l) { NormalizeServiceLength(l.years, l.months, l.days); }

}  // namespace records

namespace {

const char* const kNotDeleted = "Deleted()!=true";

dbf::Table* Accounts() {
  if (!Spisok_ls || !Spisok_ls->AdsSpsLs->Active() || Spisok_ls->AdsSpsLs->IsEmpty()) return nullptr;
  return Spisok_ls->AdsSpsLs;
}

double AccountIdent() {
  dbf::Table* a = Accounts();
  return a ? a->FieldByName("IDENT").AsFloat() : 0.0;
}

void PostIfEditing(dbf::Table& t) {
  if (t.Active() && t.State() != dbf::TableState::Browse) t.Post();
}

// Declares a tag on the table, then opens the table on it. The tags live in memory: no
// exclusive open, so another program on the year keeps the table.
void MakeTag(dbf::Table& t, const dbf::IndexDef& def) {
  t.Close();
  t.SetExclusive(false);
  t.AddIndex(def);
  t.SetIndexName(def.name);
  try {
    t.Open();
  } catch (...) {
    t.SetIndexName("");
    t.DeleteIndex(def.name);  // a tag the file cannot take is not kept for the next opening
    throw;
  }
}

// Rows of the account in an OLD table, walked by a component of its own.
template <class Fn>
void ForAccountRows(const char* file, double ident, Fn fn) {
  dbf::Table t(file);
  core::PointAt(t, core::State().OldDir, file);
  t.SetFilter(core::IdentFilter(ident));
  t.SetFiltered(true);
  t.Open();
  try {
    fn(t);
  } catch (...) {
    t.Close();
    throw;
  }
  t.Close();
}

struct PeriodData {
  tx::Date start, end;
  std::string terr, work, vsl;
  double rk = 0;
  int stag0 = 0, stag1 = 0, stag2 = 0;
};

void AddToOldServiceTotal(dbf::Table& t, double ident, const std::string& code,
                          const records::ServiceLength& l, int& counter, double rk) {
  if (tx::CharCount(tx::Trim(code)) < 2) return;
  if (t.Locate("KOD", {code})) {
    t.Edit();
  } else {
    t.Append();
    ++counter;
    t.FieldByName("POZ").SetAsInteger(counter);
  }
  t.FieldByName("IDENT").SetAsFloat(ident);
  t.FieldByName("KOD").SetAsString(code);
  for (auto [field, add] : {std::pair{"YEAR", l.years}, {"MONTH", l.months}, {"DAY", l.days}}) {
    dbf::Field& f = t.FieldByName(field);
    f.SetAsInteger(f.AsInteger() + add);
  }
  if (rk != 0) t.FieldByName("RK").SetAsFloat(rk);
  t.Post();
}

void NormalizeTotalsTable(dbf::Table& t, double ident) {
  if (t.IsEmpty()) {
    t.Append();
    t.FieldByName("IDENT").SetAsFloat(ident);
    t.Post();
    return;
  }
  std::vector<dbf::Bookmark> rows;
  for (t.First(); !t.Eof(); t.Next()) rows.push_back(t.GetBookmark());
  for (const dbf::Bookmark& b : rows) {
    t.GotoBookmark(b);
    int y = t.FieldByName("YEAR").AsInteger(), m = t.FieldByName("MONTH").AsInteger(),
        d = t.FieldByName("DAY").AsInteger();
    records::NormalizeServiceLength(y, m, d);
    t.Edit();
    t.FieldByName("YEAR").SetAsInteger(y);
    t.FieldByName("MONTH").SetAsInteger(m);
    t.FieldByName("DAY").SetAsInteger(d);
    t.Post();
  }
}

void FilterTotals(double ident) {
  if (!ItogStag) return;
  for (dbf::Table* t : {ItogStag->VslItTable, ItogStag->TerrItog, ItogStag->OsItog}) {
    t->SetFilter(core::IdentFilter(ident));
    t->SetFiltered(true);
  }
}

}  // namespace

// --- old service mode ---------------------------------------------------------------------------

void TOrgForm::EnterOldServiceMode(int mode) {
  if (!Spisok_ls) return;
  // A year folder made by hand may lack some of the OLD tables: start them empty.
  auto& st = core::State();
  os::CreateFolder(st.OldDir);
  for (const char* t : {"old_org.dbf", "old_stg.dbf", "old_lgot.dbf", "old_terr.dbf", "old_work.dbf", "old_vsl.dbf"})
    core::CopyTemplateIfMissing(t, st.OldDir);
  Spisok_ls->OldServiceMode = 1;
  // Their before-open handlers now choose OLD_STG.dbf and OLD_LGOT.dbf.
  if (FrmStg) FrmStg->AdsStag->Close();
  if (LgotStg) LgotStg->LgotTable->Close();
  PodrTable->Close();
  PodrTable->SetIndexName("old_org");
  PodrTable->Open();
  if (ItogStag) ItogStag->OpenTotals();
  FilterOldServiceTables();
  PrepareOldServiceIndexes(mode);
}

void TOrgForm::PrepareOldServiceIndexes(int mode) {
  if (FrmStg) MakeTag(*FrmStg->AdsStag, dbf::IndexDef{"old_stg", mode == 1 ? "Data_n" : "Poz", kNotDeleted});
  if (LgotStg) MakeTag(*LgotStg->LgotTable, dbf::IndexDef{"old_lgot", "Poz", kNotDeleted});
}

void TOrgForm::LeaveOldServiceMode() {
  PostIfEditing(*PodrTable);
  PodrTable->Close();
  if (ItogStag) ItogStag->CloseTotals();
  if (Spisok_ls) Spisok_ls->OldServiceMode = 0;
  if (FrmStg) {
    dbf::Table& s = *FrmStg->AdsStag;
    s.Close();
    s.SetIndexName("sps_stg");
    s.Open();
  }
  if (LgotStg) {
    dbf::Table& lg = *LgotStg->LgotTable;
    lg.Close();
    lg.SetIndexName("sps_lgot");
    lg.Open();
  }
}

void TOrgForm::FilterOldServiceTables() {
  if (!Spisok_ls || Spisok_ls->OldServiceMode != 1) return;
  double ident = AccountIdent();
  std::string filter = core::IdentFilter(ident);
  PodrTable->SetFilterCountsRows(true);
  PodrTable->SetFilter(filter);
  PodrTable->SetFiltered(true);
  if (ReportMode == 1) {
    Spisok_ls->IndsTable->SetFilter(filter);
    Spisok_ls->IndsTable->SetFiltered(true);
  }
  FilterTotals(ident);
}

// --- employers ----------------------------------------------------------------------------------

void TOrgForm::AdjustEmployerCount(int delta) {
  dbf::Table* a = Accounts();
  if (!a) return;
  a->Edit();
  dbf::Field& f = a->FieldByName("CN_PR");
  f.SetAsInteger(f.AsInteger() + delta);
  a->Post();
}

void TOrgForm::AddEmployer(int number) {
  dbf::Table* a = Accounts();
  if (!a || !PodrTable->Active()) return;
  PostIfEditing(*PodrTable);
  if (number == 0) {
    number = 1;
    if (!PodrTable->IsEmpty()) {
      PodrTable->Last();
      number = PodrTable->FieldByName("POZ").AsInteger() + 1;
    }
  }
  PodrTable->Append();
  PodrTable->FieldByName("POZ").SetAsInteger(number);
  PodrTable->FieldByName("IDENT").SetAsFloat(a->FieldByName("IDENT").AsFloat());
  PodrTable->FieldByName("CN_STG").SetAsInteger(0);
  PodrTable->Post();
  FilterServiceToAccount(0);
  AdjustEmployerCount(1);
}

void TOrgForm::RenumberEmployers(const std::map<int, int>& numbers) {
  double ident = AccountIdent();
  if (FrmStg) PostIfEditing(*FrmStg->AdsStag);
  if (LgotStg) PostIfEditing(*LgotStg->LgotTable);
  PostIfEditing(*PodrTable);
  // All new numbers are taken from the old ones in one pass, so numbers may cross freely.
  auto renumber = [&](dbf::Table& t, const char* field) {
    std::vector<std::pair<dbf::Bookmark, int>> changes;
    for (t.First(); !t.Eof(); t.Next()) {
      auto it = numbers.find(t.FieldByName(field).AsInteger());
      if (it != numbers.end() && it->second != it->first) changes.emplace_back(t.GetBookmark(), it->second);
    }
    for (auto& [mark, n] : changes) {
      t.GotoBookmark(mark);
      t.Edit();
      t.FieldByName(field).SetAsInteger(n);
      t.Post();
    }
  };
  ForAccountRows("OLD_STG.dbf", ident, [&](dbf::Table& t) { renumber(t, "IDENT_PDR"); });
  ForAccountRows("OLD_LGOT.dbf", ident, [&](dbf::Table& t) { renumber(t, "IDENT_PDR"); });
  renumber(*PodrTable, "POZ");
}

void TOrgForm::InsertEmployer() {
  if (!Accounts() || !PodrTable->Active()) return;
  PostIfEditing(*PodrTable);
  if (PodrTable->IsEmpty()) {
    AddEmployer(0);
    return;
  }
  int p = PodrTable->FieldByName("POZ").AsInteger();
  std::map<int, int> numbers;
  for (PodrTable->First(); !PodrTable->Eof(); PodrTable->Next()) {
    int n = PodrTable->FieldByName("POZ").AsInteger();
    if (n >= p) numbers[n] = n + 1;
  }
  RenumberEmployers(numbers);
  AddEmployer(p);
}

void TOrgForm::DeleteEmployer() {
  // An account without employers has nothing to delete.
  if (!Accounts() || !PodrTable->Active() || PodrTable->IsEmpty() || !FrmStg) return;
  PostIfEditing(*PodrTable);
  double ident = AccountIdent();
  int gone = PodrTable->FieldByName("POZ").AsInteger();
  dbf::Bookmark employer = PodrTable->GetBookmark();

  dbf::Table& stag = *FrmStg->AdsStag;
  FilterServiceToAccount(0);
  while (stag.Active() && !stag.IsEmpty()) {
    stag.First();
    FrmStg->DeleteServicePeriod();
  }
  // Items or periods that no period list reaches must not pass to the employer that takes
  // this number next.
  for (const char* file : {"OLD_LGOT.dbf", "OLD_STG.dbf"}) {
    ForAccountRows(file, ident, [&](dbf::Table& t) {
      std::vector<dbf::Bookmark> rows;
      for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("IDENT_PDR").AsInteger() == gone) rows.push_back(t.GetBookmark());
      for (const dbf::Bookmark& b : rows) {
        t.GotoBookmark(b);
        t.Delete();
      }
    });
  }
  FrmStg->PackServiceTables();

  PodrTable->GotoBookmark(employer);
  PodrTable->Delete();
  int next = PodrTable->IsEmpty() ? 0 : PodrTable->FieldByName("POZ").AsInteger();
  core::PackTable(*PodrTable);

  std::map<int, int> numbers;
  int i = 0;
  for (PodrTable->First(); !PodrTable->Eof(); PodrTable->Next()) numbers[PodrTable->FieldByName("POZ").AsInteger()] = ++i;
  RenumberEmployers(numbers);
  if (next != 0 && numbers.count(next)) PodrTable->Locate("POZ", {static_cast<double>(numbers[next])});
  AdjustEmployerCount(-1);
}

void TOrgForm::AppendEmployerRow() {
  dbf::Table& t = *Spisok_ls->IndsTable;
  t.Append();
  t.FieldByName("IDENT_PDR").SetAsInteger(PodrTable->FieldByName("POZ").AsInteger());
  t.FieldByName("IDENT").SetAsFloat(PodrTable->FieldByName("IDENT").AsFloat());
  t.FieldByName("VD_WORK").SetAsString(PodrTable->FieldByName("VD_WORK").AsString());
  t.FieldByName("NAME_RBD").SetAsString(PodrTable->FieldByName("NAME").AsString());
}

// --- totals -------------------------------------------------------------------------------------

int TOrgForm::ComputeOldServiceTotals() {
  dbf::Table* a = Accounts();
  if (!a || !ItogStag || !FrmStg || !PodrTable->Active()) return -1;
  double ident = a->FieldByName("IDENT").AsFloat();
  auto refuse = [&] {
    vcl::MessageBox("Неверно заполнен стаж!ТН: " + tx::Trim(a->FieldByName("TN").AsString()), "Ошибка",
                    vcl::MB_OK);
    return -1;
  };
  PostIfEditing(*PodrTable);
  dbf::Table& stag = *FrmStg->AdsStag;
  PostIfEditing(stag);

  // Every period is read and checked before anything is changed, so that a wrongly filled
  // service leaves the stored totals as they were.
  std::vector<PeriodData> periods;
  bool complete = !PodrTable->IsEmpty();
  dbf::Bookmark current = PodrTable->GetBookmark();
  for (PodrTable->First(); complete && !PodrTable->Eof(); PodrTable->Next()) {
    if (tx::Trim(PodrTable->FieldByName("VD_WORK").AsString()) == "ДВСТО" && IncludeStudy != 1) continue;
    FilterServiceToAccount(0);
    std::size_t before = periods.size();
    for (stag.First(); !stag.Eof(); stag.Next()) {
      PeriodData p;
      p.start = stag.FieldByName("DATA_N").AsDate();
      p.end = stag.FieldByName("DATA_E").AsDate();
      if (p.start.IsEmpty() || p.end.IsEmpty()) {
        complete = false;
        break;
      }
      p.terr = stag.FieldByName("TERR_USL").AsString();
      p.work = stag.FieldByName("OS_USL").AsString();
      p.vsl = stag.FieldByName("OSN_VSL").AsString();
      p.rk = stag.FieldByName("RK").AsFloat();
      p.stag0 = stag.FieldByName("STAG0").AsInteger();
      p.stag1 = stag.FieldByName("STAG1").AsInteger();
      p.stag2 = stag.FieldByName("STAG2").AsInteger();
      periods.push_back(std::move(p));
    }
    if (periods.size() == before) complete = false;
  }
  if (PodrTable->BookmarkValid(current)) PodrTable->GotoBookmark(current);
  FilterServiceToAccount(0);
  if (!complete) return refuse();

  FilterTotals(ident);
  for (dbf::Table* t : {ItogStag->TerrItog, ItogStag->OsItog, ItogStag->VslItTable}) {
    PostIfEditing(*t);
    while (!t->IsEmpty()) {
      t->First();
      t->Delete();
    }
  }
  ItogStag->TerrCounter = ItogStag->WorkCounter = ItogStag->VslCounter = 0;

  records::ServiceLength total;
  for (const PeriodData& p : periods) {
    // The general total counts each period through its last day; the code totals take the
    // plain difference of the dates and never an added day.
    records::ServiceLength counted = records::PeriodLength(p.start, p.end);
    total.years += counted.years;
    total.months += counted.months;
    total.days += counted.days;
    records::ServiceLength calendar = records::DateDifference(p.start, p.end);
    AddToOldServiceTotal(*ItogStag->TerrItog, ident, p.terr, calendar, ItogStag->TerrCounter, p.rk);
    bool stated = p.stag0 != 0 || p.stag1 != 0 || p.stag2 != 0;
    records::ServiceLength statedLength{p.stag0, p.stag1, p.stag2};
    std::string work = tx::Trim(p.work), vsl = tx::Trim(p.vsl);
    bool workStated = stated && !work.empty() && work != "СЕВ26";
    AddToOldServiceTotal(*ItogStag->OsItog, ident, p.work, workStated ? statedLength : calendar,
                         ItogStag->WorkCounter, 0);
    bool vslStated = stated && (vsl == "УВД" || vsl == "ИТС");
    AddToOldServiceTotal(*ItogStag->VslItTable, ident, p.vsl, vslStated ? statedLength : calendar,
                         ItogStag->VslCounter, 0);
  }
  records::NormalizeServiceLength(total);

  a->Edit();
  a->FieldByName("CN_TER").SetAsInteger(ItogStag->TerrCounter);
  a->FieldByName("CN_WK").SetAsInteger(ItogStag->WorkCounter);
  a->FieldByName("CN_VS").SetAsInteger(ItogStag->VslCounter);
  a->FieldByName("YEAR").SetAsInteger(total.years);
  a->FieldByName("MONTH").SetAsInteger(total.months);
  a->FieldByName("DAY").SetAsInteger(total.days);
  a->Post();

  for (dbf::Table* t : {ItogStag->VslItTable, ItogStag->OsItog, ItogStag->TerrItog}) NormalizeTotalsTable(*t, ident);
  return 1;
}

void TOrgForm::PackOldServiceTotals() {
  if (!ItogStag) return;
  for (dbf::Table* t : {ItogStag->VslItTable, ItogStag->OsItog, ItogStag->TerrItog}) core::PackTable(*t);
}
