#include "core/account_list.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/help.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/os/process.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/shell.h"

core::AccountList* Spisok_ls = nullptr;
int DocumentCounter = 0;
std::string SelectionArgument;
CorrectionPeriod CorrectionReportPeriod;
double HeadcountTotal = 0.0;

namespace core {

AccountList::~AccountList() {
  // A file still open here was never finished: it is not put under its name.
  OutputFile.discard();
  if (Spisok_ls == this) Spisok_ls = nullptr;
}

AccountHooksHeld::AccountHooksHeld(dbf::Table& accounts)
    : t_(accounts),
      afterScroll_(std::exchange(accounts.AfterScroll, nullptr)),
      calcFields_(std::exchange(accounts.OnCalcFields, nullptr)) {}

AccountHooksHeld::~AccountHooksHeld() {
  t_.AfterScroll = std::move(afterScroll_);
  t_.OnCalcFields = std::move(calcFields_);
  if (!t_.Active() || t_.IsEmpty()) return;
  try {
    if (t_.OnCalcFields) t_.OnCalcFields(t_);
    if (t_.AfterScroll) t_.AfterScroll(t_);
  } catch (...) {
    // Leaving a failed walk: its own error is the one to show.
  }
}

namespace {

std::int64_t MarkedIn(dbf::Table& t) {
  if (!t.Active()) return 0;
  const int priz = t.FieldByName("PRIZ").Index();
  std::int64_t n = 0;
  for (std::int64_t i = 0, rows = t.ViewCount(); i < rows; ++i) {
    const dbf::Value v = t.ViewCellValue(i, priz);
    if (const bool* b = std::get_if<bool>(&v); b && *b) ++n;
  }
  return n;
}

}  // namespace

std::int64_t AccountList::MarkedAccounts() const { return MarkedIn(*AdsSpsLs); }

SelectedWalkCount::SelectedWalkCount(dbf::Table& accounts) : total_(MarkedIn(accounts)) {}

void SelectedWalkCount::Step() {
  ++done_;
  vcl::ShowProgress(done_, done_ <= total_ ? total_ : 0);
}

void AccountList::RecountSelection() {
  AdsSpsLs->DisableControls();
  SelectedCount = 0;
  try {
    // The count reads the mark alone.
    AccountHooksHeld quiet(*AdsSpsLs);
    dbf::Field& priz = AdsSpsLs->FieldByName("PRIZ");
    ForEachSelectedAccount(nullptr,
                           [&] {
                             if (priz.AsBoolean()) ++SelectedCount;
                             return 1;
                           },
                           1, 0);
  } catch (...) {
    AdsSpsLs->EnableControls();
    throw;
  }
  AdsSpsLs->EnableControls();
}

int AccountList::ForEachSelectedAccount(const std::function<int()>& prologue,
                                       const std::function<int()>& perRecord,
                                       const std::function<void()>& epilogue, int visitAll,
                                       int keepIndex) {
  dbf::Bookmark mark = AdsSpsLs->GetBookmark();
  if (prologue && prologue() == -1) return -1;
  vcl::Splash splash("Подождите!Идет обработка Лицевых счетов!");
  std::vector<dbf::Table*> shown = TablesFollowingAccount();
  shown.insert(shown.begin(), AdsSpsLs);
  dbf::ControlsHeld held(shown);
  bool switched = false;
  std::string savedIndex;
  if (!visitAll && !keepIndex) {
    savedIndex = AdsSpsLs->IndexName();
    AdsSpsLs->SetIndexName("tag_insert");
    switched = true;
  }
  auto restore = [&] {
    if (switched) AdsSpsLs->SetIndexName(savedIndex);
    if (AdsSpsLs->BookmarkValid(mark)) AdsSpsLs->GotoBookmark(mark);
  };
  try {
    if (perRecord) {
      // The rows the walk adds to the print table reach its file together, before the
      // epilogue prints them.
      std::optional<dbf::AppendBatch> printRows;
      if (IndsTable && IndsTable->Active()) printRows.emplace(*IndsTable);
      // The walk's marks (and other edits of the accounts) reach the file a few writes at a
      // time, not two writes a mark.
      dbf::EditBatch marks(*AdsSpsLs);
      AdsSpsLs->First();
      const std::int64_t total = visitAll ? AdsSpsLs->ViewCount() : MarkedAccounts();
      std::int64_t done = 0;
      while (!AdsSpsLs->Eof()) {
        marks.Turn();
        bool visited = visitAll || AdsSpsLs->FieldByName("PRIZ").AsBoolean();
        if (visited) {
          if (perRecord() != 1) break;
          ++done;
          vcl::ShowProgress(done, done <= total ? total : 0);
          AdsSpsLs->Next();
        } else if (keepIndex) {
          AdsSpsLs->Next();
        } else {
          break;  // under tag_insert no selected row follows an unselected one
        }
      }
      marks.Finish();
      if (printRows) printRows->Finish();
    }
    if (epilogue) epilogue();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return 1;
}

void AccountList::ToggleSelection() {
  if (AdsSpsLs->IsEmpty()) return;
  if (AdsSpsLs->State() == dbf::TableState::Browse) AdsSpsLs->Edit();
  dbf::Field& priz = AdsSpsLs->FieldByName("PRIZ");
  if (priz.AsBoolean()) {
    priz.SetAsBoolean(false);
    --SelectedCount;
  } else {
    priz.SetAsBoolean(true);
    ++SelectedCount;
  }
  ShowAccountCount();
}

void AccountList::ShowAccountCount() {
  // The rows of sps_ls.dbf, also while the grid shows the selected accounts only.
  long long rows = 0;
  if (AdsSpsLs->Active()) {
    const bool respect = AdsSpsLs->FilterCountsRows();
    AdsSpsLs->SetFilterCountsRows(false);
    rows = AdsSpsLs->RecordCount();
    AdsSpsLs->SetFilterCountsRows(respect);
  }
  StatusBar1->SetPanelText(1, tx::Format("%   i / %i", rows, SelectedCount));
}

int AccountList::SelectByCriterion() {
  dbf::Field& priz = AdsSpsLs->FieldByName("PRIZ");
  const std::string& arg = SelectionArgument;
  bool want;
  bool counts = false;
  if (arg.empty()) {
    if (priz.AsBoolean()) return 1;
    want = true;
  } else if (arg == "-1") {
    if (!priz.AsBoolean()) return 1;
    want = false;
  } else if (arg == "1") {
    want = AdsSpsLs->FieldByName("PCHK").AsInteger() == PackNumber;
    counts = true;
  } else {
    want = tx::TrimRight(AdsSpsLs->FieldByName("KAT_PAY").AsString()) == arg;
    counts = true;
  }
  if (priz.AsBoolean() != want) {
    AdsSpsLs->Edit();
    priz.SetAsBoolean(want);
  }
  if (counts && want) ++SelectedCount;
  return 1;
}

std::string AccountList::GetCurrentSnils() {
  return NormalizeSnils(AdsSpsLs->FieldByName("STR_NOM").AsRawString());
}

bool AccountList::ApplyModernFont(vcl::Form* form) {
  if (!AutoFonts || SegoeUiInstalled != 1 || WindowsVersionIndex < 5 || !form) return false;
  static const char* const kClasses[] = {
      "TDateEdit", "TLabel", "TDBGridEh", "TStatusBar", "TPanel", "TButton", "TRadioGroup",
      "TPageControl", "TCheckBox", "TTabControl", "TRxCalcEdit", "TComboEdit", "TEdit",
      "TMaskEdit", "TRxSpinEdit", "TComboBox", "TGroupBox", "TDBEdit", "TDBComboBox",
      "TDBDateEdit", "TDBLookupComboBox", "TDBCheckBox", "TRxDBCalcEdit", "TRxSpeedButton"};
  auto setFont = [](vcl::Control* c) {
    vcl::Font f = c->GetFont();
    f.name = "Segoe UI";
    c->SetFont(f);
  };
  setFont(form);
  for (vcl::Component* comp : form->Components()) {
    auto* c = dynamic_cast<vcl::Control*>(comp);
    if (!c) continue;
    for (const char* cls : kClasses)
      if (std::string_view(c->ClassName()) == cls) {
        setFont(c);
        break;
      }
  }
  return true;
}

int AccountList::ShowHelpTopic(int topic) {
  // Through the window layer, as F1 in any window: one way to the guide.
  vcl::App().ShowHelp(topic);
  return 1;
}

int AccountList::SetReportPeriod(int listPosition) {
  int code = PeriodCodeOfListPosition(listPosition);
  if (code >= 0) PeriodCode = code;
  return PeriodNumberOf(listPosition, core::State().ReportYear);
}

void AccountList::SetReportPeriodBounds() {
  tx::Date s, e;
  GetPeriodBounds(s, e, PeriodFirstMonth, PeriodMonthCount);
}

void AccountList::GetPeriodBounds(tx::Date& start, tx::Date& end, int& firstMonth, int& monthCount) {
  PeriodBounds b;
  if (!PeriodBoundsOf(PeriodCode, core::State().ReportYear, b)) return;
  start = b.start;
  end = b.end;
  firstMonth = b.firstMonth;
  monthCount = b.monthCount;
}

void AccountList::GetCorrectedPeriodBounds(tx::Date& start, tx::Date& end, int& firstMonth,
                                          int& monthCount) {
  PeriodBounds b;
  int year = CorrectionReportPeriod.Year;
  if (!PeriodBoundsOf(PeriodCode, year, b)) return;
  start = year >= 2014 ? tx::FirstDayOfMonth(year, 1) : b.start;
  end = b.end;
  firstMonth = b.firstMonth;
  monthCount = b.monthCount;
}

}  // namespace core
