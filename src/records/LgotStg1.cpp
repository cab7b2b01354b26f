#include "records/LgotStg1.h"

#include <string_view>
#include <utility>

#include "app/core/program_state.h"
#include "platform/vcl/application.h"
#include "records/FrmStg1.h"
#include "records/LgotStg.h"
#include "records/Otdel.h"

TLgotStg1* LgotStg1 = nullptr;

namespace {

dbf::Table* Items() { return LgotStg ? LgotStg->LgotTable : nullptr; }

vcl::LookupComboBox* AddLookup(TLgotStg1& f, vcl::Container* parent, const char* name,
                               vcl::DataSource* list, const char* field) {
  auto* c = f.Add<vcl::LookupComboBox>(parent, name);
  c->SetDataSource(f.LgotSource);
  c->SetDataField(field);
  c->SetListSource(list);
  c->SetKeyField("KOD");
  c->SetListField("NAME");
  return c;
}

vcl::DBEdit* AddEdit(TLgotStg1& f, vcl::Container* parent, const char* name, const char* field,
                     int maxLength) {
  auto* e = f.Add<vcl::DBEdit>(parent, name);
  e->SetDataSource(f.LgotSource);
  e->SetDataField(field);
  e->SetMaxLength(maxLength);
  return e;
}

}  // namespace

TLgotStg1::TLgotStg1() : AppForm("LgotStg1", "Льготный стаж") {
  LgotSource = Add<vcl::DataSource>("LgotSource", Items());

  LgStgMenu = Add<vcl::MainMenu>("LgStgMenu");
  N1 = LgStgMenu->Add("N1", "Добавить");
  N2 = LgStgMenu->Add("N2", "Удалить");
  N3 = LgStgMenu->Add("N3", "Выход");
  N1->OnClick = [this] { N1Click(); };
  N2->OnClick = [this] { N2Click(); };
  N3->OnClick = [this] { N3Click(); };

  vcl::DataSource* ter = Otdel ? Otdel->TerSource : nullptr;
  vcl::DataSource* work = Otdel ? Otdel->WorkSource : nullptr;
  vcl::DataSource* stg = Otdel ? Otdel->StgSource : nullptr;
  vcl::DataSource* dpstg = Otdel ? Otdel->DpStgSource : nullptr;
  vcl::DataSource* vsl = Otdel ? Otdel->VslSource : nullptr;

  Panel1 = Add<vcl::Panel>("Panel1");
  Panel1->SetAlign(vcl::Align::Bottom);
  Add<vcl::Label>(Panel1, "Label1", "Территориальные  условия");
  DBLookupComboBox2 = AddLookup(*this, Panel1, "DBLookupComboBox2", ter, "TERR_USL");
  Add<vcl::Label>(Panel1, "Label2", "Особые условия труда");
  DBLookupComboBox1 = AddLookup(*this, Panel1, "DBLookupComboBox1", work, "USL_WORK");
  Add<vcl::Label>(Panel1, "Label3", "Профессия");
  DBEdit5 = AddEdit(*this, Panel1, "DBEdit5", "POZ_SPS", 0);
  Add<vcl::Label>(Panel1, "Label4", "Доп.условия");
  DBLookupComboBox4 = AddLookup(*this, Panel1, "DBLookupComboBox4", dpstg, "STAG3");
  Add<vcl::Label>(Panel1, "Label5", "Исчисляемый стаж");
  DBLookupComboBox3 = AddLookup(*this, Panel1, "DBLookupComboBox3", stg, "OSN_STG");
  Add<vcl::Label>(Panel1, "Label6", "Первый параметр");
  DBEdit6 = AddEdit(*this, Panel1, "DBEdit6", "STAG1", 5);
  Add<vcl::Label>(Panel1, "Label7", "Второй параметр");
  DBEdit7 = AddEdit(*this, Panel1, "DBEdit7", "STAG2", 4);
  Add<vcl::Label>(Panel1, "Label8", "Район.коэфф.");
  DBEdit2 = AddEdit(*this, Panel1, "DBEdit2", "RK", 5);
  Add<vcl::Label>(Panel1, "Label9", "Условия досрочного назначения пенсии");
  DBLookupComboBox5 = AddLookup(*this, Panel1, "DBLookupComboBox5", vsl, "OSN_VSL");
  Add<vcl::Label>(Panel1, "Label10", "Первый параметр");
  DBEdit3 = AddEdit(*this, Panel1, "DBEdit3", "VSL1", 5);
  Add<vcl::Label>(Panel1, "Label11", "Второй параметр");
  DBEdit4 = AddEdit(*this, Panel1, "DBEdit4", "VSL2", 2);
  Add<vcl::Label>(Panel1, "Label12", "Ставка");
  DBEdit8 = AddEdit(*this, Panel1, "DBEdit8", "VSL3", 10);

  GroupBox3 = Add<vcl::GroupBox>(Panel1, "GroupBox3", "Срециальная оценка условий труда");
  Add<vcl::Label>(GroupBox3, "Label13", "Код");
  DBComboBox1 = Add<vcl::DBComboBox>(GroupBox3, "DBComboBox1");
  DBComboBox1->SetDataSource(LgotSource);
  DBComboBox1->SetDataField("KD_STV");
  DBComboBox1->SetStyle(vcl::ComboStyle::DropDownList);
  for (const char* c : records::kAssessmentClasses) DBComboBox1->AddItem(c);
  Add<vcl::Label>(GroupBox3, "Label14", "Номер");
  DBEdit9 = AddEdit(*this, GroupBox3, "DBEdit9", "NM_RB", 10);

  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetAlign(vcl::Align::Client);
  DBGridEh1->SetDataSource(LgotSource);
  DBGridEh1->SetReadOnly(true);
  DBGridEh1->SetRowSelect(true);
  for (auto [field, title] :
       {std::pair{"POZ", "Позиция"}, {"USL_WORK", "Условия труда"}, {"STAG1", "Пр1"},
        {"STAG2", "Пр2"}, {"STAG3", "Пр3"}, {"POZ_SPS", "Код позиции списка"},
        {"OSN_VSL", "Основа выслуги"}, {"VSL1", "Пр1"}, {"VSL2", "Пр2"}, {"VSL3", "Пр3"}})
    DBGridEh1->AddColumn(field, title, std::string_view(title).substr(0, 4) == "Пр" ? 45 : 0);

  DBEdit3->OnChange = [this] { DBEdit3Change(); };

  SetBounds(0, 0, 900, 580);
  SetKeepPlacement(true);
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
}

void TLgotStg1::FormCreate() {
  auto& st = core::State();
  st.IniPath = st.ProgramDir / "Tolmarix.ini";
}

void TLgotStg1::FormShow() {}

void TLgotStg1::FormClose(vcl::CloseAction&) {}

void TLgotStg1::N1Click() {
  if (LgotStg) LgotStg->AddPreferentialItem();
}

void TLgotStg1::N2Click() {
  dbf::Table* t = Items();
  if (!t || !t->Active() || t->IsEmpty()) return;
  if (vcl::MessageBox("Вы действительно хотите удалить запись о льготном стаже?", "Подтверждение",
                      vcl::MB_OKCANCEL) != vcl::IDOK)
    return;
  LgotStg->DeletePreferentialItem();
}

void TLgotStg1::N3Click() { SetModalResult(vcl::mrOk); }

void TLgotStg1::PostIfModified() {
  dbf::Table* t = Items();
  if (t && t->Active() && t->State() != dbf::TableState::Browse && t->Modified()) t->Post();
}

void TLgotStg1::DBEdit3Change() { PostIfModified(); }
void TLgotStg1::DBEdit1Change() { PostIfModified(); }
void TLgotStg1::DBEdit2Change() { PostIfModified(); }
