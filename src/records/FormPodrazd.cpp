#include "records/FormPodrazd.h"

#include <algorithm>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/os/files.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

TFormPodrazd* FormPodrazd = nullptr;

namespace fs = std::filesystem;

TFormPodrazd::TFormPodrazd() : AppForm("FormPodrazd", "Список отдельных подразделений организации") {
  OkatoTable = AddTable("OkatoTable");
  DataSource1 = Add<vcl::DataSource>("DataSource1", OkatoTable);

  PopupMenu1 = Add<vcl::PopupMenu>("PopupMenu1");
  N1 = PopupMenu1->Add("N1", "Добавить", "F7");
  // F10 is the grid's key for choosing, so "Выход" carries no shortcut of its own.
  N3 = PopupMenu1->Add("N3", "Выход");
  MainMenu1 = Add<vcl::MainMenu>("MainMenu1");
  N2 = MainMenu1->Add("N2", "Добавить");
  N4 = MainMenu1->Add("N4", "Выход");
  N1->OnClick = N2->OnClick = [this] { N1Click(); };
  N3->OnClick = N4->OnClick = [this] { N3Click(); };

  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetAlign(vcl::Align::Client);
  DBGridEh1->SetDataSource(DataSource1);
  DBGridEh1->SetPopupMenu(PopupMenu1);
  DBGridEh1->OnAddRow = [this] { N1Click(); };  // Insert, and Down on the last row (edit mode)
  struct Column {
    const char* field;
    const char* title;
    int width;
  };
  for (Column c : {Column{"PODR", "Наименование подразделение", 220}, {"OKATO", "ОКАТО/ОКТМО", 110},
                   {"KPP", "КПП", 90}, {"N_NAL", "N налог.", 70}, {"NAME_N", "Наименование налог.", 200},
                   {"FIO", "Ф.И.О. ответственного лица", 200},
                   {"PR", "Уполномоченный представитель|Пр", 40},
                   {"DOC", "Уполномоченный представитель|Документ", 160},
                   {"ORG", "Уполномоченный представитель|Организация", 160}})
    DBGridEh1->AddColumn(c.field, c.title, c.width);
  DBGridEh1->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { DBGridEh1KeyDown(k, s); };
  DBGridEh1->OnDblClick = [this] { DBGridEh1DblClick(); };

  SetBounds(0, 0, 900, 420);
  OkatoTable->BeforeOpen = [this](dbf::Table&) { OkatoTableBeforeOpen(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
}

void TFormPodrazd::OkatoTableBeforeOpen() {
  core::PointAt(*OkatoTable, core::State().YearDir, "pdr2015.dbf");
}

void TFormPodrazd::FormCreate() {
  auto& st = core::State();
  if (os::FileExists(os::ResolveName(st.YearDir, "pdr2015.dbf"))) {
    OkatoTable->Open();
    return;
  }
  core::CopyTableFile(os::ResolveName(st.ProgramDir, "pdr2015.dbf"), os::ResolveName(st.YearDir, "pdr2015.dbf"));
  OkatoTable->Open();
  records::TakeOverOlderSubdivisions(*OkatoTable, st.YearDir);
}

void TFormPodrazd::FormShow() {
  bool edit = EditMode == 1;
  DBGridEh1->SetReadOnly(!edit);
  N1->SetVisible(edit);
  N2->SetVisible(edit);
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}

int TFormPodrazd::LastSubdivisionNumber() {
  if (OkatoTable->State() != dbf::TableState::Browse) OkatoTable->Post();
  int last = 0;
  for (OkatoTable->First(); !OkatoTable->Eof(); OkatoTable->Next())
    last = std::max(last, OkatoTable->FieldByName("NM_PDR").AsInteger());
  return last;
}

void TFormPodrazd::N1Click() {
  if (EditMode != 1 || !OkatoTable->Active()) return;
  int number = LastSubdivisionNumber() + 1;
  OkatoTable->Append();
  OkatoTable->FieldByName("NM_PDR").SetAsInteger(number);
  OkatoTable->Post();
  DBGridEh1->SetFocus();
}

void TFormPodrazd::N3Click() { SetModalResult(vcl::mrCancel); }

void TFormPodrazd::DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState) {
  // While the list is being edited, Enter belongs to the grid's cell.
  core::ChooseByKey(*this, key, EditMode != 1);
}

void TFormPodrazd::DBGridEh1DblClick() {
  if (EditMode != 1) SetModalResult(vcl::mrOk);
}

bool TFormPodrazd::FindSubdivision(std::string_view code, std::string_view kpp,
                                   std::string_view taxOffice, int kind) {
  std::string c = tx::Trim(code);
  if (c.empty() || !OkatoTable->Active()) return false;
  dbf::Table& t = *OkatoTable;
  if (t.State() != dbf::TableState::Browse) t.Post();
  if (kind == 1) {
    std::string k = tx::Trim(kpp), n = tx::Trim(taxOffice);
    for (t.First(); !t.Eof(); t.Next()) {
      if (tx::Trim(t.FieldByName("OKATO").AsString()) == c && tx::Trim(t.FieldByName("KPP").AsString()) == k &&
          tx::Trim(t.FieldByName("N_NAL").AsString()) == n)
        return true;
    }
    return false;
  }
  if (tx::CharCount(c) > 7) return t.Locate("OKATO", {c});
  auto number = tx::ParseInt(c);
  if (!number) return false;
  for (t.First(); !t.Eof(); t.Next())
    if (t.FieldByName("NM_PDR").AsInteger() == *number) return true;
  return false;
}

int TFormPodrazd::AppendSubdivision(std::string_view okato, std::string_view kpp,
                                    std::string_view taxOffice, std::string_view fio, int signerKind,
                                    std::string_view document) {
  int number = LastSubdivisionNumber() + 1;
  dbf::Table& t = *OkatoTable;
  t.Append();
  t.FieldByName("NM_PDR").SetAsInteger(number);
  t.FieldByName("OKATO").SetAsString(okato);
  t.FieldByName("KPP").SetAsString(kpp);
  t.FieldByName("N_NAL").SetAsString(taxOffice);
  t.FieldByName("FIO").SetAsString(fio);
  t.FieldByName("PR").SetAsInteger(signerKind);
  t.FieldByName("DOC").SetAsString(document);
  t.Post();
  return number;
}

namespace records {

void TakeOverOlderSubdivisions(dbf::Table& pdr, const fs::path& yearDir) {
  fs::path older = os::ResolveName(yearDir, "sps_okt.dbf");
  if (!os::FileExists(older)) return;
  dbf::Table local("ConvTable3");
  dbf::Table& from = Spisok_ls ? *Spisok_ls->ConvTable3 : local;
  core::PointAt(from, yearDir, "sps_okt.dbf");
  from.SetIndexName("");
  from.SetFiltered(false);
  from.Open();
  int number = 0;
  try {
    for (from.First(); !from.Eof(); from.Next()) {
      std::string podr = from.FieldByName("PODR").AsString();
      std::string okato = tx::Trim(from.FieldByName("OKATO").AsString());
      std::string kpp = from.FieldByName("KPP").AsString();
      // Blank rows of the older list carry no subdivision.
      if (tx::Trim(podr).empty() && okato.empty() && tx::Trim(kpp).empty()) continue;
      pdr.Append();
      pdr.FieldByName("PODR").SetAsString(podr);
      pdr.FieldByName("OKATO").SetAsString(okato);
      pdr.FieldByName("KPP").SetAsString(kpp);
      pdr.FieldByName("N_NAL").SetAsString(from.FieldByName("N_NAL").AsString());
      pdr.FieldByName("NAME_N").SetAsString(from.FieldByName("NAME_N").AsString());
      pdr.FieldByName("NM_PDR").SetAsInteger(++number);
      pdr.Post();
    }
  } catch (...) {
    from.Close();
    throw;
  }
  from.Close();
  pdr.First();
}

}  // namespace records
