// Finding an account, moving to the next selected one, showing the selected ones only, and
// the mass commands that write one value into every selected account.
#include <algorithm>
#include <cstdint>
#include <set>

#include "app/Spisok_ls.h"
#include "core/account_list.h"
#include "core/utils.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/FormFnd.h"

bool TSpisok_ls::LocateAccount(int mode, const std::string& value) {
  dbf::Table& t = *AdsSpsLs;
  // A whole insurance number is found in whichever notation it is typed or stored (eleven
  // digits alone, "NNN-NNN-NNN NN"); a part of one by its beginning.
  if (const std::string whole = StoredSnils(value); mode == 6 && SnilsInForm(whole)) {
    std::int64_t hit = 0;
    const dbf::Bookmark start = t.GetBookmark();
    {
      core::AccountHooksHeld quiet(t);
      dbf::ControlsHeld still({&t});
      for (t.First(); !t.Eof() && hit == 0; t.Next())
        if (SameInsuranceNumber(t.FieldByName("STR_NOM").AsString(), whole)) hit = t.RecNo();
      if (t.BookmarkValid(start)) t.GotoBookmark(start);
    }
    if (hit == 0) return false;
    t.SetRecNo(hit);
    return true;
  }
  if (mode != 4) {
    const char* field = mode == 6 ? "STR_NOM" : "FAM";
    dbf::LocateOptions opt;
    opt.partialKey = true;
    return t.Locate(field, {dbf::Value(value)}, opt);
  }
  // A personnel number is the same whatever blanks pad it, as every match of a person takes
  // it (PersonKey in core/utils.h): the payroll import stores it right-aligned in the whole field, the
  // cards in seven characters, another DBF tool left-justified.
  const std::string key = PersonKey(value);
  if (key.empty()) return t.Locate("TN", {dbf::Value(value)});
  const int width = t.FieldDefAt(t.FieldByName("TN").Index()).width;
  const int chars = static_cast<int>(tx::CharCount(key));
  std::set<std::int64_t> found;
  const dbf::Bookmark start = t.GetBookmark();
  for (int blanks = 0; blanks <= std::max(0, width - chars); ++blanks)
    if (t.Locate("TN", {dbf::Value(std::string(static_cast<std::size_t>(blanks), ' ') + key)})) found.insert(t.RecNo());
  if (found.empty()) return false;
  if (found.size() > 1) {
    // Several spellings of one number: the first of them in the grid's order.
    std::int64_t first = 0;
    {
      core::AccountHooksHeld quiet(t);
      dbf::ControlsHeld still({&t});
      for (t.First(); !t.Eof() && first == 0; t.Next())
        if (found.count(t.RecNo())) first = t.RecNo();
      if (t.BookmarkValid(start)) t.GotoBookmark(start);
    }
    t.SetRecNo(first);
  }
  return true;
}

void TSpisok_ls::FindAccount(int mode) {
  auto fnd = vcl::MakeForm<TFormFnd>();
  fnd->FindDialogMode = mode;
  if (fnd->ShowModal() != vcl::mrOk) return;
  mode = fnd->FindDialogMode;
  std::string value = tx::Trim(fnd->FMEdit->Text());
  // Personnel numbers are stored right-aligned in seven characters.
  if (mode == 4) value = tx::Format("%7s", value);
  if (LocateAccount(mode, value)) return;
  std::string text = mode == 4   ? "ТН " + value + " не найден"
                     : mode == 6 ? "Страховой номер " + value + " не найден"
                                 : "Фамилия " + value + " не найдена";
  vcl::MessageBox(text, "Сообщение", vcl::MB_OK);
}

void TSpisok_ls::N39Click() { FindAccount(4); }
void TSpisok_ls::N40Click() { FindAccount(0); }
void TSpisok_ls::N66Click() { FindAccount(6); }

void TSpisok_ls::N146Click() {
  dbf::Table& t = *AdsSpsLs;
  if (t.IsEmpty()) return;
  const dbf::Bookmark start = t.GetBookmark();
  do {
    t.Next();
  } while (!t.Eof() && !t.FieldByName("PRIZ").AsBoolean());
  // No marked account further on: stay where the search began.
  if (t.Eof() && t.BookmarkValid(start)) t.GotoBookmark(start);
}

void TSpisok_ls::N147Click() {
  dbf::Table& t = *AdsSpsLs;
  if (t.Filtered()) {
    t.SetFiltered(false);
  } else {
    t.SetFilter("priz=True");
    t.SetFiltered(true);
  }
}

// --- mass commands ------------------------------------------------------------------------------

int TSpisok_ls::SetAccountSubdivision() {
  AdsSpsLs->Edit();
  AdsSpsLs->FieldByName("OKATO").SetAsString(tx::Trim(SelectionArgument));
  return 1;
}

void TSpisok_ls::N216Click() {
  auto fnd = vcl::MakeForm<TFormFnd>();
  fnd->FindDialogMode = 7;
  try {
    if (fnd->ShowModal() == vcl::mrOk) {
      vcl::App().ProcessMessages();
      SelectionArgument = fnd->OktmoEdit->Text();
      ForEachSelectedAccount(nullptr, [this] { return SetAccountSubdivision(); }, 0, 0);
      if (AdsSpsLs->State() != dbf::TableState::Browse) AdsSpsLs->Post();
    }
  } catch (...) {
    SelectionArgument.clear();
    throw;
  }
  fnd.reset();
  ShowAccountCount();
  SelectionArgument.clear();
}

void TSpisok_ls::N119Click() {
  SelectionArgument.clear();
  ForEachSelectedAccount(nullptr, [this] { return SetAccountSubdivision(); }, 0, 0);
  if (AdsSpsLs->State() != dbf::TableState::Browse) AdsSpsLs->Post();
  SelectionArgument.clear();
}

// The import of sums from XML is kept in the menu for its shortcut only; it does nothing.
void TSpisok_ls::XML1Click() {}
