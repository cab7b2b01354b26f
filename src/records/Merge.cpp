// The three merges of duplicate accounts (see FormUnLs.h).
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/rate_groups.h"
#include "core/rate_side_files.h"
#include "core/tables.h"
#include "core/utils.h"
#include "platform/dbf/sharing.h"
#include "platform/os/binary.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormUnLs.h"

namespace records {

std::function<MergeTables()> MergeTablesOfYear;

namespace {

namespace fs = std::filesystem;

dbf::Table& Accounts() { return *Spisok_ls->AdsSpsLs; }

bool GoToAccount(double ident) {
  dbf::Table& a = Accounts();
  if (a.State() != dbf::TableState::Browse) a.Post();
  return a.Locate("IDENT", {dbf::Value(ident)});
}

// Each duplicate once, the base included, in list order.
std::vector<double> Distinct(const std::vector<double>& idents) {
  std::vector<double> out;
  std::set<double> seen;
  for (double i : idents)
    if (seen.insert(i).second) out.push_back(i);
  return out;
}

// Removes the duplicates (not the base) with all their rows when the user asked for it;
// duplicates the user keeps stay as they were, their amounts included. A duplicate in
// `holdsOtherMonths` stays too: it holds sums of months the merge did not take (a person
// dismissed and taken on again under another number), which its deletion would lose; its
// personnel number goes to `kept`. Ends on the base account.
void FinishDuplicates(const MergeRequest& r, const std::set<double>& holdsOtherMonths = {},
                      std::vector<std::string>* kept = nullptr) {
  if (r.deleteDuplicates)
    for (double ident : Distinct(r.accounts)) {
      if (ident == r.base || !GoToAccount(ident)) continue;
      if (!holdsOtherMonths.count(ident)) {
        Spisok_ls->DeleteAccount();
      } else if (kept) {
        kept->push_back(tx::Trim(Accounts().FieldByName("TN").AsString()));
      }
    }
  GoToAccount(r.base);
  Spisok_ls->ShowAccountCount();
}

// --- pension ledgers --------------------------------------------------------------------

struct Ledger {
  dbf::Table* table;
  std::vector<std::string> stems;
};

std::vector<Ledger> PensionLedgers(const MergeTables& tables) {
  std::vector<Ledger> out;
  auto add = [&](dbf::Table* t, std::vector<std::string> stems) {
    if (t && t->Active()) out.push_back({t, std::move(stems)});
  };
  if (!tables.ledger) return out;
  add(tables.ledger, {"NS", "NN", "SUM", "SUMP", "NSS"});
  add(tables.contributions, {"NLS"});
  add(tables.reduced, {"NS", "NN", "SUM", "SUMP", "NLS"});
  add(tables.tariffContributions, {"NSS", "S41", "S341", "S331", "S321", "S311"});
  add(tables.tariffs, {"S41", "S341", "S331", "S321", "S311"});
  return out;
}

// --- income tax ---------------------------------------------------------------------------

// The tax values of a rate group in the account's fields (stem and the group's field number),
// in the order of the side files.
const char* const kTaxStems[] = {"PD_NAL", "VZ_NAL", "IZLNAL", "PEREDNAL", "OLDDNAL"};
using TaxSet = std::array<double, 5>;

// The groups whose tax values are in the account's fields, and those whose side files a
// merge sums (core/rate_groups.h).
std::vector<const core::RateGroup*> FieldGroups() {
  std::vector<const core::RateGroup*> out;
  for (int g = 0; g < core::kRateGroups; ++g)
    if (core::RateGroupOf(g)->InAccountFields()) out.push_back(core::RateGroupOf(g));
  return out;
}
std::vector<int> MergedSideGroups() {
  std::vector<int> out;
  for (int g = 0; g < core::kRateGroups; ++g)
    if (core::RateGroupOf(g)->mergedSideFile) out.push_back(g);
  return out;
}
std::string TaxField(int stem, const core::RateGroup& g) { return kTaxStems[stem] + std::to_string(g.fieldNumber); }

TaxSet ReadSideFile(const fs::path& path) {
  TaxSet v{};
  if (!os::FileExists(path)) return v;
  const core::RateSideValues read = core::DecodeSideValues(os::ReadFile(path));
  for (int k = 0; k < 5; ++k) v[k] = read.At(k);
  return v;
}

void WriteSideFile(const fs::path& path, const TaxSet& v) {
  core::RateSideValues values;
  for (int k = 0; k < 5; ++k) values.At(k) = v[k];
  // Put back with the tables when the merge fails, so that a merge repeated adds nothing twice.
  dbf::NoteFileOfCommand(path);
  os::WriteFile(path, core::EncodeSideValues(values));
}

struct IncomeEntry {
  int mes = 0;
  std::string doxod;
  double sumDox = 0;
  std::string skidka;
  double sumSkd = 0;
  int prz = 0;
};

void FilterTo(dbf::Table& t, const std::string& filter) {
  t.SetFilter(filter);
  t.SetFiltered(true);
}

std::vector<dbf::Bookmark> ShownRows(dbf::Table& t) {
  std::vector<dbf::Bookmark> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.GetBookmark());
  return out;
}

// Restores a table's filter when the merge ends, also by an error.
class FilterGuard {
 public:
  explicit FilterGuard(dbf::Table& t) : t_(t), filter_(t.Filter()), on_(t.Filtered()) {}
  ~FilterGuard() {
    try {
      if (t_.Active() && t_.State() != dbf::TableState::Browse) t_.Post();
      t_.SetFilter(filter_);
      t_.SetFiltered(on_);
    } catch (...) {
    }
  }
  FilterGuard(const FilterGuard&) = delete;
  FilterGuard& operator=(const FilterGuard&) = delete;

 private:
  dbf::Table& t_;
  std::string filter_;
  bool on_;
};

}  // namespace

bool MergePensionLedgers(const MergeRequest& r, std::vector<std::string>* kept) {
  if (!Spisok_ls) return false;
  std::vector<Ledger> ledgers = PensionLedgers(r.tables);
  if (ledgers.empty()) return false;
  const std::vector<double> accounts = Distinct(r.accounts);
  const int firstMonth = r.quarter * 3 + 1;
  auto inQuarter = [&](int month) { return month >= firstMonth && month < firstMonth + 3; };

  // A duplicate to delete that has sums in the ledgers outside the quarter is kept.
  std::set<double> holdsOtherMonths;
  if (r.deleteDuplicates)
    for (double ident : accounts) {
      if (ident == r.base) continue;
      for (const Ledger& l : ledgers) {
        if (!core::LocateLedgerRow(*l.table, ident)) continue;
        for (const std::string& stem : l.stems)
          for (int m = 1; m <= 12; ++m) {
            const dbf::Field* f = inQuarter(m) ? nullptr : l.table->FindField(core::MonthColumn(stem, m));
            if (f && f->AsFloat() != 0) holdsOtherMonths.insert(ident);
          }
      }
    }

  // sums[table][stem][month of the quarter]
  std::vector<std::vector<std::array<double, 3>>> sums(ledgers.size());
  for (std::size_t t = 0; t < ledgers.size(); ++t) sums[t].assign(ledgers[t].stems.size(), {0, 0, 0});
  for (double ident : accounts) {
    for (std::size_t t = 0; t < ledgers.size(); ++t) {
      dbf::Table& tab = *ledgers[t].table;
      if (!core::LocateLedgerRow(tab, ident)) continue;
      for (std::size_t s = 0; s < ledgers[t].stems.size(); ++s)
        for (int m = 0; m < 3; ++m)
          if (dbf::Field* f = tab.FindField(core::MonthColumn(ledgers[t].stems[s], firstMonth + m)))
            sums[t][s][m] += f->AsFloat();
    }
  }

  for (std::size_t t = 0; t < ledgers.size(); ++t) {
    dbf::Table& tab = *ledgers[t].table;
    core::EnsureLedgerRow(tab, r.base);
    tab.Edit();
    for (std::size_t s = 0; s < ledgers[t].stems.size(); ++s)
      for (int m = 0; m < 3; ++m)
        if (dbf::Field* f = tab.FindField(core::MonthColumn(ledgers[t].stems[s], firstMonth + m)))
          f->SetAsFloat(Round2(sums[t][s][m]));
    tab.Post();
  }
  // Its quarter is in the base now: a duplicate kept gives it up, so that no month counts
  // twice.
  for (double ident : holdsOtherMonths)
    for (const Ledger& l : ledgers) {
      dbf::Table& tab = *l.table;
      if (!core::LocateLedgerRow(tab, ident)) continue;
      tab.Edit();
      for (const std::string& stem : l.stems)
        for (int m = firstMonth; m < firstMonth + 3; ++m)
          if (dbf::Field* f = tab.FindField(core::MonthColumn(stem, m))) f->SetAsFloat(0);
      tab.Post();
    }

  FinishDuplicates(r, holdsOtherMonths, kept);
  return true;
}

bool MergeIncomeTax(const MergeRequest& r) {
  if (!Spisok_ls || !r.tables.income || !r.tables.income->Active()) return false;
  const fs::path& yearDir = core::State().YearDir;
  const std::vector<double> accounts = Distinct(r.accounts);
  dbf::Table& dox = *r.tables.income;
  FilterGuard keepFilter(dox);

  const std::vector<const core::RateGroup*> fieldGroups = FieldGroups();
  const std::vector<int> mergedSideGroups = MergedSideGroups();
  // Personnel numbers first: every side file must lie in the year folder.
  std::map<double, std::string> tnOf;
  for (double ident : accounts) {
    if (!GoToAccount(ident)) return false;
    std::string tn = tx::Trim(Accounts().FieldByName("TN").AsString());
    // An empty number has no side files (the income-tax data keeps none for it).
    if (!tn.empty() && core::SideFileName(tn, mergedSideGroups.front()).empty()) {
      vcl::MessageBox("Недопустимый табельный номер: " + tn, "Ошибка", vcl::MB_OK);
      return false;
    }
    tnOf[ident] = tn;
  }

  std::array<TaxSet, core::kRateGroups> totals{};  // by rate group
  std::set<std::string> sideFilesRead;
  std::vector<IncomeEntry> entries;
  for (double ident : accounts) {
    GoToAccount(ident);
    dbf::Table& acc = Accounts();
    for (const core::RateGroup* g : fieldGroups)
      for (int k = 0; k < 5; ++k) totals[g->group][k] += acc.FieldByName(TaxField(k, *g)).AsFloat();
    for (int g : mergedSideGroups) {
      // Accounts with one personnel number share their side files: count each file once.
      std::string name = core::SideFileName(tnOf[ident], g);
      if (name.empty() || !sideFilesRead.insert(tx::Upper(name)).second) continue;
      TaxSet v = ReadSideFile(os::ResolveName(yearDir, name));
      for (int k = 0; k < 5; ++k) totals[g][k] += v[k];
    }
    FilterTo(dox, core::IdentFilter(ident));
    for (dox.First(); !dox.Eof(); dox.Next()) {
      IncomeEntry row{dox.FieldByName("MES").AsInteger(), tx::Trim(dox.FieldByName("DOXOD").AsString()),
                      dox.FieldByName("SUM_DOX").AsFloat(), tx::Trim(dox.FieldByName("SKIDKA").AsString()),
                      dox.FieldByName("SUM_SKD").AsFloat(), dox.FieldByName("PRZ").AsInteger()};
      // One entry per month, income code and rate group; a rate group of its own keeps
      // an income taxed at another rate apart.
      auto same = std::find_if(entries.begin(), entries.end(), [&](const IncomeEntry& e) {
        return e.mes == row.mes && e.doxod == row.doxod && e.prz == row.prz;
      });
      if (same == entries.end()) {
        entries.push_back(row);
      } else {
        same->sumDox += row.sumDox;
        same->sumSkd += row.sumSkd;
      }
    }
  }

  // The base account: tax fields, side files, income rows.
  GoToAccount(r.base);
  dbf::Table& acc = Accounts();
  acc.Edit();
  for (const core::RateGroup* g : fieldGroups)
    for (int k = 0; k < 5; ++k) acc.FieldByName(TaxField(k, *g)).SetAsFloat(Round2(totals[g->group][k]));
  acc.Post();
  const std::string baseTn = tnOf[r.base];
  for (int g : mergedSideGroups) {
    const TaxSet& t = totals[g];
    const std::string name = core::SideFileName(baseTn, g);
    if (name.empty() || std::all_of(t.begin(), t.end(), [](double v) { return v == 0; })) continue;
    TaxSet rounded;
    for (int k = 0; k < 5; ++k) rounded[k] = Round2(t[k]);
    WriteSideFile(os::ResolveName(yearDir, name), rounded);
  }

  FilterTo(dox, core::IdentFilter(r.base));
  std::vector<dbf::Bookmark> rows = ShownRows(dox);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IncomeEntry& e = entries[i];
    if (i < rows.size()) {
      dox.GotoBookmark(rows[i]);
      dox.Edit();
    } else {
      dox.Append();
      dox.FieldByName("IDENT").SetAsFloat(r.base);
    }
    dox.FieldByName("MES").SetAsInteger(e.mes);
    dox.FieldByName("DOXOD").SetAsString(e.doxod);
    dox.FieldByName("SUM_DOX").SetAsFloat(Round2(e.sumDox));
    dox.FieldByName("SKIDKA").SetAsString(e.skidka);
    dox.FieldByName("SUM_SKD").SetAsFloat(Round2(e.sumSkd));
    dox.FieldByName("PRZ").SetAsInteger(e.prz);
    dox.Post();
  }
  // Rows the entries did not need would count their old amounts a second time.
  for (std::size_t i = entries.size(); i < rows.size(); ++i) {
    dox.GotoBookmark(rows[i]);
    dox.Delete();
  }

  // The deleted duplicates' rate side files go with them (DeleteAccount), unless another
  // account, the base among them, has their personnel number.
  FinishDuplicates(r);
  return true;
}

bool MergeBudgetData(const MergeRequest& r, std::vector<std::string>* kept) {
  if (!Spisok_ls || !r.tables.budget || !r.tables.budget->Active()) return false;
  dbf::Table& budg = *r.tables.budget;
  std::vector<dbf::Table*> lines;
  for (dbf::Table* t : {r.tables.budgetSums, r.tables.budgetHours})
    if (t && t->Active()) lines.push_back(t);
  FilterGuard keepBudg(budg);
  std::vector<std::unique_ptr<FilterGuard>> keepLines;
  for (dbf::Table* t : lines) keepLines.push_back(std::make_unique<FilterGuard>(*t));
  const int month = r.month;

  // A duplicate to delete that has pay records of another month is kept; the records of the
  // month move to the base all the same.
  std::set<double> holdsOtherMonths;
  if (r.deleteDuplicates)
    for (double ident : Distinct(r.accounts)) {
      if (ident == r.base) continue;
      FilterTo(budg, tx::Format("Ident==%15.2f and month!=%i", ident, month));
      budg.First();
      if (!budg.Eof()) holdsOtherMonths.insert(ident);
    }

  FilterTo(budg, tx::Format("Ident==%15.2f and month==%i", r.base, month));
  int next = 0;
  for (budg.First(); !budg.Eof(); budg.Next()) next = std::max(next, budg.FieldByName("POZ").AsInteger());

  for (double ident : Distinct(r.accounts)) {
    if (ident == r.base) continue;
    FilterTo(budg, tx::Format("Ident==%15.2f and month==%i", ident, month));
    for (dbf::Bookmark row : ShownRows(budg)) {
      budg.GotoBookmark(row);
      const int oldPoz = budg.FieldByName("POZ").AsInteger();
      const int newPoz = ++next;
      // The sums and the hours of the record go with it.
      for (dbf::Table* t : lines) {
        FilterTo(*t, tx::Format("Ident==%15.2f and month==%i and poz==%i", ident, month, oldPoz));
        for (dbf::Bookmark line : ShownRows(*t)) {
          t->GotoBookmark(line);
          t->Edit();
          t->FieldByName("POZ").SetAsInteger(newPoz);
          t->FieldByName("IDENT").SetAsFloat(r.base);
          t->Post();
        }
      }
      budg.GotoBookmark(row);
      budg.Edit();
      budg.FieldByName("POZ").SetAsInteger(newPoz);
      budg.FieldByName("IDENT").SetAsFloat(r.base);
      budg.Post();
    }
  }
  FinishDuplicates(r, holdsOtherMonths, kept);
  return true;
}

std::string KeptDuplicatesText(const std::vector<std::string>& tns) {
  if (tns.empty()) return "";
  std::string list;
  for (const std::string& tn : tns) list += (list.empty() ? "" : ", ") + tn;
  if (tns.size() == 1) return "ЛС ТН: " + list + " не удален: у него есть суммы за другие месяцы.";
  return "ЛС ТН: " + list + " не удалены: у них есть суммы за другие месяцы.";
}

}  // namespace records
