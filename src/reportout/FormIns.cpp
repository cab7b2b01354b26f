#include "reportout/FormIns.h"

#include <set>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"

TFormIns* FormIns = nullptr;

namespace fs = std::filesystem;

namespace {

constexpr const char* kConfirm = "Подтверждение";
constexpr const char* kNoneSelected = "Не выделено ни одного ЛС!";

void Say(const char* text) { vcl::MessageBox(text, kConfirm, vcl::MB_OK | vcl::MB_ICONINFORMATION); }

// A personnel number is the same person whatever blanks pad it (core PersonKey): a list saved
// before another DBF tool rewrote the year with the numbers left-justified selects the same
// accounts after it.
std::string TnKey(std::string_view tn) { return PersonKey(tn); }

std::string TnOf(dbf::Table& accounts) { return accounts.FieldByName("TN").AsRawString(); }

fs::path InsertFolder() { return os::ResolveName(core::State().ProgramDir, "insert"); }
fs::path CataloguePath() { return os::ResolveName(InsertFolder(), "sps_ins.amb"); }

void Empty(dbf::Table& t) {
  t.Close();
  t.Open();
}

}  // namespace

namespace reportout {

std::vector<std::string> ParseSelectionList(std::string_view text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.emplace_back(line);
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return out;
}

std::string SelectionLine(std::string_view tn) {
  const std::string key = TnKey(tn);
  return key.size() <= 7 ? tx::Format("%7s", key) : key;
}

std::vector<CatalogueEntry> ParseCatalogue(std::string_view text) {
  std::vector<CatalogueEntry> out;
  for (std::string line : vcl::SplitLines(text)) {
    if (tx::Trim(line).empty()) continue;
    CatalogueEntry e;
    auto first = line.find(';');
    e.poz = tx::ParseIntOr(line.substr(0, first), 0);
    if (first != std::string::npos) {
      auto last = line.rfind(';');
      int day = 0;
      if (last > first) {
        e.name = line.substr(first + 1, last - first - 1);
        day = tx::ParseIntOr(line.substr(last + 1), 0);
      } else {
        e.name = line.substr(first + 1);
      }
      if (day >= 10) e.date = tx::Date(day);
    }
    out.push_back(std::move(e));
  }
  return out;
}

std::string FormatCatalogue(const std::vector<CatalogueEntry>& entries) {
  std::string out;
  for (const CatalogueEntry& e : entries)
    out += tx::Format("%i;%s;%i\r\n", e.poz, e.name, e.date.Serial());
  return out;
}

}  // namespace reportout

namespace {

// The lines of the list file SaveSelection writes (InsTable filled as it says); empty when
// the list has no row.
std::string SelectionText(TFormIns* form, int tableFlag, const std::set<double>& leftOut) {
  dbf::Table& list = *form->InsTable;
  if (tableFlag == 0) {
    Empty(list);
    if (Spisok_ls && Spisok_ls->AdsSpsLs->Active()) {
      dbf::Table& accounts = *Spisok_ls->AdsSpsLs;
      core::AccountHooksHeld quiet(accounts);  // the list reads the mark and the number alone
      Spisok_ls->ForEachSelectedAccount(
          nullptr,
          [&] {
            if (accounts.FieldByName("PRIZ").AsBoolean() &&
                (leftOut.empty() || leftOut.count(accounts.FieldByName("IDENT").AsFloat()) == 0)) {
              list.Append();
              list.FieldByName("TN").SetAsString(reportout::SelectionLine(TnOf(accounts)));
              list.Post();
            }
            return 1;
          },
          1, 0);
    }
  }
  if (list.State() != dbf::TableState::Browse) list.Post();
  std::string text;
  for (list.First(); !list.Eof(); list.Next()) text += list.FieldByName("TN").AsString() + "\r\n";
  return text;
}

}  // namespace

void SaveArchivedSelection(TFormIns* form, const fs::path& path, int tableFlag, const std::set<double>& leftOut) {
  if (!form) return;
  const std::string text = SelectionText(form, tableFlag, leftOut);
  if (text.empty()) {
    Say(kNoneSelected);
    return;
  }
  os::WriteFile(path, tx::ToCp1251(text));
}

int SaveSelection(TFormIns* form, const fs::path& path, int tableFlag, const std::set<double>& leftOut) {
  if (!form) return 0;
  const std::string text = SelectionText(form, tableFlag, leftOut);
  if (text.empty()) {
    Say(kNoneSelected);
    return 0;
  }
  try {
    os::WriteFile(path, tx::ToCp1251(text));
  } catch (const os::Error& e) {
    vcl::MessageBox(e.what(), "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return 0;
  }
  return 1;
}

int LoadSelection(TFormIns* form, const fs::path& path) {
  if (!form) return 0;
  dbf::Table& list = *form->InsTable;
  Empty(list);
  std::string text;
  try {
    if (!os::FileExists(path)) throw os::Error("Нет сохраненного списка!");
    text = tx::FromCp1251(os::ReadFile(path));
  } catch (const os::Error&) {
    Say("Нет сохраненного списка!");
    return 0;
  }
  std::set<std::string> wanted;
  for (const std::string& tn : reportout::ParseSelectionList(text)) {
    list.Append();
    list.FieldByName("TN").SetAsString(tn);
    list.Post();
    wanted.insert(TnKey(tn));  // a blank line stands for the accounts without a number
  }
  if (list.IsEmpty()) {
    Say(kNoneSelected);
    return 0;
  }
  if (!Spisok_ls || !Spisok_ls->AdsSpsLs->Active()) return 0;
  core::AccountList& main = *Spisok_ls;
  dbf::Table& accounts = *main.AdsSpsLs;
  main.SelectedCount = 0;
  main.ForEachSelectedAccount(
      nullptr,
      [&] {
        bool want = wanted.count(TnKey(TnOf(accounts))) > 0;
        dbf::Field& priz = accounts.FieldByName("PRIZ");
        if (priz.AsBoolean() != want) {
          accounts.Edit();
          priz.SetAsBoolean(want);
          accounts.Post();
        }
        if (want) ++main.SelectedCount;
        return 1;
      },
      1, 0);
  main.ShowAccountCount();
  return 1;
}

TFormIns::TFormIns() : AppForm("FormIns", "Выбор пользователя") {
  SetCentered(true);
  SetKeepPlacement(true);
  InsertData = AddMemoryTable("InsertData", "InsertData");
  InsTable = AddMemoryTable("InsTable", "InsTable");
  MainMenu1 = Add<vcl::MainMenu>("MainMenu1");
  vcl::MenuItem* choice = MainMenu1->Add("Menu1", "Выбор");
  N1 = choice->Add("N1", "Сохранить");
  N2 = choice->Add("N2", "Добавить");
  N3 = choice->Add("N3", "Установить");
  N4 = MainMenu1->Add("N4", "Выход");
  DataSource1 = Add<vcl::DataSource>("DataSource1", InsertData);
  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetDataSource(DataSource1);
  DBGridEh1->AddColumn("POZ", "№", 40).readOnly = true;
  DBGridEh1->AddColumn("NAME", "Наименование", 320);
  DBGridEh1->AddColumn("DATA", "Дата", 90).readOnly = true;
  DBGridEh1->SetAllowInsert(false);
  DBGridEh1->SetAllowDelete(false);

  OnCreate = [this] { FormCreate(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
  N1->OnClick = [this] { N1Click(); };
  N2->OnClick = [this] { N2Click(); };
  N3->OnClick = [this] { N3Click(); };
  N4->OnClick = [this] { N4Click(); };
}

void TFormIns::FormCreate() {
  Empty(*InsertData);
  fs::path file = CataloguePath();
  if (!os::FileExists(file)) return;
  for (const auto& e : reportout::ParseCatalogue(tx::FromCp1251(os::ReadFile(file)))) {
    InsertData->Append();
    InsertData->FieldByName("POZ").SetAsInteger(e.poz);
    InsertData->FieldByName("NAME").SetAsString(e.name);
    InsertData->FieldByName("DATA").SetAsDate(e.date);
    InsertData->Post();
  }
  InsertData->First();
}

fs::path TFormIns::CurrentListPath() const {
  return os::ResolveName(InsertFolder(),
                         tx::Format("list%i.amb", InsertData->FieldByName("POZ").AsInteger()));
}

void TFormIns::N2Click() {
  if (InsertData->State() != dbf::TableState::Browse) InsertData->Post();
  long long count = InsertData->RecordCount();
  InsertData->Append();
  InsertData->FieldByName("POZ").SetAsInteger(static_cast<int>(count + 1));
  InsertData->Post();
}

void TFormIns::N1Click() {
  if (InsertData->State() != dbf::TableState::Browse) InsertData->Post();
  if (InsertData->IsEmpty()) {
    Say("Добавьте запись!");
    return;
  }
  os::CreateFolder(InsertFolder());
  if (SaveSelection(this, CurrentListPath(), 0) != 1) return;
  InsertData->Edit();
  InsertData->FieldByName("DATA").SetAsDate(tx::Date::Today());
  InsertData->Post();
}

void TFormIns::N3Click() {
  if (InsertData->State() != dbf::TableState::Browse) InsertData->Post();
  if (InsertData->IsEmpty()) {
    Say("В списке нет ни одной записи!");
    return;
  }
  LoadSelection(this, CurrentListPath());
  Close();
}

void TFormIns::N4Click() { Close(); }

void TFormIns::FormClose(vcl::CloseAction&) {
  if (InsertData->State() != dbf::TableState::Browse) InsertData->Post();
  if (InsertData->IsEmpty()) return;
  std::vector<reportout::CatalogueEntry> entries;
  dbf::Bookmark mark = InsertData->GetBookmark();
  for (InsertData->First(); !InsertData->Eof(); InsertData->Next()) {
    entries.push_back({InsertData->FieldByName("POZ").AsInteger(),
                       InsertData->FieldByName("NAME").AsString(),
                       InsertData->FieldByName("DATA").AsDate()});
  }
  if (InsertData->BookmarkValid(mark)) InsertData->GotoBookmark(mark);
  os::CreateFolder(InsertFolder());
  os::WriteFile(CataloguePath(), tx::ToCp1251(reportout::FormatCatalogue(entries)));
}
