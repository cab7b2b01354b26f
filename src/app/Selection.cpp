// The selection commands of "Навигация / Выборка ЛС": every account is visited and its
// mark PRIZ set by one criterion; SelectedCount follows.
#include "app/Selection.h"

#include <functional>
#include <memory>

#include "app/Spisok_ls.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/os/binary.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "reportout/FormFnd.h"
#include "tax/FormNal.h"

namespace selection {

bool HasInsuranceNumber(std::string_view strNom) { return tx::CharCount(tx::Trim(strNom)) > 13; }

bool HasInn(std::string_view inn) { return tx::CharCount(tx::Trim(inn)) > 11; }

std::string DepartmentKey(std::string_view typed) { return tx::Format("%7s", tx::Trim(typed)); }

bool IsSimpleService(int countStg, dbf::Table* periods) {
  if (countStg >= 2) return false;
  if (!periods || !periods->Active()) return true;
  dbf::Table& p = *periods;
  if (p.FieldByName("COUNT_LG").AsInteger() != 0) return false;
  for (const char* f : {"POZ_SPS", "TERR_USL", "OS_USL", "OSN_STAG", "OSN_VSL", "STAG3"})
    if (tx::CharCount(tx::Trim(p.FieldByName(f).AsString())) > 2) return false;
  for (const char* f : {"STAG1", "STAG2", "VSL1", "VSL2", "VSL3"})
    if (p.FieldByName(f).AsFloat() != 0) return false;
  return true;
}

int PeriodsWithin(dbf::Table& periods, tx::Date start, tx::Date end) {
  if (!periods.Active()) return 0;
  int n = 0;
  for (periods.First(); !periods.Eof(); periods.Next()) {
    tx::Date from = periods.FieldByName("DATA_N").AsDate();
    tx::Date to = periods.FieldByName("DATA_E").AsDate();
    if (from.Serial() <= end.Serial() && to.Serial() >= start.Serial()) ++n;
  }
  periods.First();
  return n;
}

bool HasSpecialConditions(dbf::Table& periods, const records::ComplexServiceFlagSet& flags) {
  struct Attribute {
    int flag;  // position in the settings
    const char* field;
    bool text;
  };
  static constexpr Attribute kAttributes[] = {
      {0, "OS_USL", true}, {1, "POZ_SPS", true}, {2, "TERR_USL", true}, {3, "OSN_STAG", true},
      {4, "STAG1", false}, {5, "STAG2", false},  {6, "STAG3", true},    {7, "OSN_VSL", true},
      {8, "VSL1", false},  {9, "VSL2", false},   {10, "VSL3", false}};
  for (const Attribute& a : kAttributes) {
    if (flags[static_cast<std::size_t>(a.flag)] != 1) continue;
    dbf::Field& f = periods.FieldByName(a.field);
    if (a.text ? tx::CharCount(tx::Trim(f.AsString())) >= 2 : f.AsFloat() > 0) return true;
  }
  return false;
}

}  // namespace selection

namespace {

// The one-question dialog of a command, made for one use.
std::unique_ptr<TFormFnd> AskQuestion(int mode, const std::function<void(TFormFnd&)>& prepare = nullptr) {
  auto fnd = vcl::MakeForm<TFormFnd>();
  fnd->FindDialogMode = mode;
  if (prepare) prepare(*fnd);
  if (fnd->ShowModal() != vcl::mrOk) return nullptr;
  vcl::App().ProcessMessages();
  return fnd;
}

}  // namespace

// --- the frame ------------------------------------------------------------------------------

void TSpisok_ls::RunSelection(const std::function<int()>& rule) {
  SelectedCount = 0;
  ForEachSelectedAccount(nullptr, rule, 1, 0);
  if (AdsSpsLs->State() != dbf::TableState::Browse) AdsSpsLs->Post();
  ShowAccountCount();
}

namespace {

// Sets the mark of the current account to `want` (editing only on a change) and counts it.
int Mark(TSpisok_ls& s, bool want) {
  dbf::Table& t = *s.AdsSpsLs;
  dbf::Field& priz = t.FieldByName("PRIZ");
  if (priz.AsBoolean() != want) {
    t.Edit();
    priz.SetAsBoolean(want);
  }
  if (want) ++s.SelectedCount;
  return 1;
}

}  // namespace

// --- per-record rules -------------------------------------------------------------------------

int TSpisok_ls::SelectWithInsuranceNumber() {
  return Mark(*this, selection::HasInsuranceNumber(AdsSpsLs->FieldByName("STR_NOM").AsString()));
}

int TSpisok_ls::SelectWithoutInsuranceNumber() {
  return Mark(*this, !selection::HasInsuranceNumber(AdsSpsLs->FieldByName("STR_NOM").AsString()));
}

int TSpisok_ls::SelectWithoutInn() {
  return Mark(*this, !selection::HasInn(AdsSpsLs->FieldByName("INN").AsString()));
}

int TSpisok_ls::SelectByCategory() {
  return Mark(*this, tx::Trim(AdsSpsLs->FieldByName("KAT_PAY").AsString()) == tx::Trim(SelectionArgument));
}

int TSpisok_ls::SelectByDepartment() {
  // The number as the card and the list of departments store it (typed, "12"), or as the
  // payroll import does (right-aligned, "     12"): the same department.
  return Mark(*this, tx::Trim(AdsSpsLs->FieldByName("OTDEL").AsString()) == tx::Trim(SelectionArgument));
}

int TSpisok_ls::SelectBySubdivision() {
  return Mark(*this, tx::Trim(AdsSpsLs->FieldByName("OKATO").AsString()) == tx::Trim(SelectionArgument));
}

int TSpisok_ls::SelectBySimpleService(int kind) {
  bool numbered = !tx::Trim(AdsSpsLs->FieldByName("STR_NOM").AsString()).empty();
  bool simple = selection::IsSimpleService(AdsSpsLs->FieldByName("COUNT_STG").AsInteger(),
                                           FrmStg ? FrmStg->AdsStag : nullptr);
  return Mark(*this, numbered && (kind == 1 ? simple : !simple));
}

int TSpisok_ls::SelectWithoutService() {
  bool none = true;
  if (FrmStg && FrmStg->AdsStag->Active()) {
    dbf::Table& stag = *FrmStg->AdsStag;
    stag.First();
    none = stag.Eof();
  }
  return Mark(*this, none);
}

int TSpisok_ls::SelectByIncomeTax(bool withIncome) {
  // Income in a group that counts as income (the rate groups table's) decides. Income of
  // the 15 % groups alone does not count before 2021; from 2021 they hold the 15 % part of
  // an income above five million, which the certificates report like any other.
  const int year = core::State().ReportYear;
  bool income = false;
  if (FormNal)
    for (int g = 0; g < tax::kRateGroups && !income; ++g) {
      if (!core::RateGroupOf(g, year)->countsAsIncome) continue;
      ComputeIncomeTotalsForRate(FormNal, g);
      income = FormNal->GroupIncomeTotal != 0;
    }
  return Mark(*this, income == withIncome);
}

int TSpisok_ls::SelectNegativeIncome() {
  bool negative = false;
  if (FormNal)
    for (int g = 0; g < tax::kRateGroups && !negative; ++g) {
      if (!core::RateGroupOf(g)->searchedForNegative) continue;
      ComputeIncomeTotalsForRate(FormNal, g);
      dbf::Table& income = *FormNal->DoxTable;
      if (!income.Active()) break;
      for (income.First(); !income.Eof(); income.Next())
        if (!(income.FieldByName("SUM_DOX").AsFloat() >= 0)) {
          negative = true;
          break;
        }
    }
  return Mark(*this, negative);
}

int TSpisok_ls::InvertSelection() {
  return Mark(*this, !AdsSpsLs->FieldByName("PRIZ").AsBoolean());
}

// --- commands ---------------------------------------------------------------------------------

void TSpisok_ls::N54Click() {
  SelectionArgument.clear();
  RunSelection([this] { return SelectByCriterion(); });
  SelectedCount = static_cast<int>(AdsSpsLs->RecordCount());
  ShowAccountCount();
}

void TSpisok_ls::N28Click() {
  SelectionArgument = "-1";
  RunSelection([this] { return SelectByCriterion(); });
  SelectedCount = 0;
  ShowAccountCount();
}

void TSpisok_ls::N51Click() { RunSelection([this] { return SelectWithInsuranceNumber(); }); }
void TSpisok_ls::N52Click() { RunSelection([this] { return SelectWithoutInsuranceNumber(); }); }
void TSpisok_ls::N123Click() { RunSelection([this] { return SelectWithoutInn(); }); }
void TSpisok_ls::N59Click() { RunSelection([this] { return SelectBySimpleService(1); }); }
void TSpisok_ls::N62Click() { RunSelection([this] { return SelectBySimpleService(2); }); }
void TSpisok_ls::N80Click() { RunSelection([this] { return SelectWithoutService(); }); }
void TSpisok_ls::N220Click() { RunSelection([this] { return SelectByIncomeTax(true); }); }
void TSpisok_ls::N219Click() { RunSelection([this] { return SelectByIncomeTax(false); }); }
void TSpisok_ls::N145Click() { RunSelection([this] { return SelectNegativeIncome(); }); }
void TSpisok_ls::N158Click() { RunSelection([this] { return InvertSelection(); }); }

void TSpisok_ls::N27Click() {
  auto fnd = AskQuestion(1);
  if (!fnd) return;
  // The category is compared as it is: an empty answer or a category spelt "1" or "-1"
  // must not turn into the other meanings of SelectByCriterion's argument.
  SelectionArgument = tx::Trim(fnd->PlatEdit->KeyValue());
  RunSelection([this] { return SelectByCategory(); });
}

void TSpisok_ls::N55Click() {
  auto fnd = AskQuestion(5);
  if (!fnd) return;
  PackNumber = static_cast<int>(fnd->NmPchkEdit->Value());
  SelectionArgument = "1";
  RunSelection([this] { return SelectByCriterion(); });
}

void TSpisok_ls::N82Click() {
  auto fnd = AskQuestion(8);
  if (!fnd) return;
  SelectionArgument = tx::Trim(fnd->FMEdit->Text());
  RunSelection([this] { return SelectByDepartment(); });
}

void TSpisok_ls::N88Click() {
  // The subdivision is picked from the list or typed: accounts may carry a code the list
  // does not hold (an OKATO code of the older lists).
  auto fnd = AskQuestion(7, [](TFormFnd& f) { f.OktmoEdit->SetReadOnly(false); });
  if (!fnd) return;
  SelectionArgument = tx::Trim(fnd->OktmoEdit->Text());
  RunSelection([this] { return SelectBySubdivision(); });
}

void TSpisok_ls::N133Click() { MarkDuplicates("STR_NOM", "tag_str_nm"); }
void TSpisok_ls::N165Click() { MarkDuplicates("INN", "tag_inn_nm"); }

void TSpisok_ls::MarkDuplicates(const char* field, const char* tag) {
  dbf::Table& t = *AdsSpsLs;
  t.DisableControls();
  const std::string savedIndex = t.IndexName();
  const dbf::Bookmark mark = t.GetBookmark();
  auto restore = [&] {
    if (t.State() != dbf::TableState::Browse) t.Post();
    t.SetIndexName(savedIndex);
    if (t.BookmarkValid(mark)) t.GotoBookmark(mark);
    t.EnableControls();
  };
  try {
    SelectionArgument = "-1";
    ForEachSelectedAccount(nullptr, [this] { return SelectByCriterion(); }, 1, 0);
    SelectedCount = 0;
    ShowAccountCount();
    t.SetIndexName(tag);
    vcl::Splash splash("Подождите!Идет обработка Лицевых счетов!");
    // Accounts with an empty value follow the empty starting value, so they are marked
    // too: the list then also shows the accounts that have no number at all.
    std::string previous;
    const std::int64_t total = t.ViewCount();
    std::int64_t walked = 0;
    for (t.First(); !t.Eof(); t.Next()) {
      ++walked;
      vcl::ShowProgress(walked, walked <= total ? total : 0);
      std::string value = t.FieldByName(field).AsString();
      if (value != previous) {
        previous = value;
        continue;
      }
      t.Edit();
      t.FieldByName("PRIZ").SetAsBoolean(true);
      ++SelectedCount;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  ShowAccountCount();
}
