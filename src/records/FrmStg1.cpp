#include "records/FrmStg1.h"

#include <string_view>
#include <utility>

#include "app/Spisok_ls.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/LgotStg.h"
#include "records/LgotStg1.h"
#include "records/Otdel.h"

TFrmStg1* FrmStg1 = nullptr;

namespace {

dbf::Table* Periods() { return FrmStg ? FrmStg->AdsStag : nullptr; }

bool OldMode() { return Spisok_ls && Spisok_ls->OldServiceMode == 1; }

vcl::LookupComboBox* AddLookup(TFrmStg1& f, vcl::Container* parent, const char* name,
                               vcl::DataSource* list, const char* field) {
  auto* c = f.Add<vcl::LookupComboBox>(parent, name);
  c->SetDataSource(f.DataSource1);
  c->SetDataField(field);
  c->SetListSource(list);
  c->SetKeyField("KOD");
  c->SetListField("NAME");
  return c;
}

vcl::DBEdit* AddEdit(TFrmStg1& f, vcl::Container* parent, const char* name, const char* field,
                     int maxLength) {
  auto* e = f.Add<vcl::DBEdit>(parent, name);
  e->SetDataSource(f.DataSource1);
  e->SetDataField(field);
  e->SetMaxLength(maxLength);
  return e;
}

}  // namespace

TFrmStg1::TFrmStg1() : AppForm("FrmStg1", "Стаж") {
  DataSource1 = Add<vcl::DataSource>("DataSource1", Periods());

  MainMenu1 = Add<vcl::MainMenu>("MainMenu1");
  N1 = MainMenu1->Add("N1", "Добавить");
  N2 = MainMenu1->Add("N2", "Удалить");
  N4 = MainMenu1->Add("N4", "Льготный стаж");
  N5 = MainMenu1->Add("N5", "Копирование");
  N3 = MainMenu1->Add("N3", "Выход");
  N1->OnClick = [this] { N1Click(); };
  N2->OnClick = [this] { N2Click(); };
  N4->OnClick = [this] { Button1Click(); };
  N5->OnClick = [this] { N5Click(); };
  N3->OnClick = [this] { N3Click(); };

  StPan = Add<vcl::Panel>("StPan");
  StPan->SetAlign(vcl::Align::Bottom);
  Button5 = Add<vcl::Button>(StPan, "Button5", "Сохранить");
  Button5->SetModalResult(vcl::mrOk);
  Button5->OnClick = [this] { N3Click(); };
  Button6 = Add<vcl::Button>(StPan, "Button6", "Отказаться");
  Button6->SetModalResult(vcl::mrCancel);
  Button6->SetCancel(true);

  vcl::DataSource* ter = Otdel ? Otdel->TerSource : nullptr;
  vcl::DataSource* work = Otdel ? Otdel->WorkSource : nullptr;
  vcl::DataSource* stg = Otdel ? Otdel->StgSource : nullptr;
  vcl::DataSource* dpstg = Otdel ? Otdel->DpStgSource : nullptr;
  vcl::DataSource* vsl = Otdel ? Otdel->VslSource : nullptr;

  Panel1 = Add<vcl::Panel>("Panel1");
  Panel1->SetAlign(vcl::Align::Bottom);
  Add<vcl::Label>(Panel1, "Label1", "Дата начала");
  DBDateEdit1 = Add<vcl::DBDateEdit>(Panel1, "DBDateEdit1");
  DBDateEdit1->SetDataSource(DataSource1);
  DBDateEdit1->SetDataField("DATA_N");
  Add<vcl::Label>(Panel1, "Label2", "Дата окончания");
  DBDateEdit2 = Add<vcl::DBDateEdit>(Panel1, "DBDateEdit2");
  DBDateEdit2->SetDataSource(DataSource1);
  DBDateEdit2->SetDataField("DATA_E");
  Add<vcl::Label>(Panel1, "Label3", "Территориальные  условия");
  DBLookupComboBox1 = AddLookup(*this, Panel1, "DBLookupComboBox1", ter, "TERR_USL");
  Add<vcl::Label>(Panel1, "Label4", "Особые условия труда");
  DBLookupComboBox2 = AddLookup(*this, Panel1, "DBLookupComboBox2", work, "OS_USL");
  Add<vcl::Label>(Panel1, "Label5", "Профессия");
  DBEdit5 = AddEdit(*this, Panel1, "DBEdit5", "POZ_SPS", 0);
  Add<vcl::Label>(Panel1, "Label6", "Доп.условия");
  DBLookupComboBox4 = AddLookup(*this, Panel1, "DBLookupComboBox4", dpstg, "STAG3");
  Add<vcl::Label>(Panel1, "Label7", "Исчисляемый стаж");
  DBLookupComboBox3 = AddLookup(*this, Panel1, "DBLookupComboBox3", stg, "OSN_STAG");
  Add<vcl::Label>(Panel1, "Label8", "Первый параметр");
  DBEdit1 = AddEdit(*this, Panel1, "DBEdit1", "STAG1", 5);
  Add<vcl::Label>(Panel1, "Label9", "Второй параметр");
  Edit22 = AddEdit(*this, Panel1, "Edit22", "STAG2", 4);
  Add<vcl::Label>(Panel1, "Label10", "Район.коэфф.");
  DBEdit2 = AddEdit(*this, Panel1, "DBEdit2", "RK", 5);
  Add<vcl::Label>(Panel1, "Label11", "Условия досрочного назначения пенсии");
  DBLookupComboBox5 = AddLookup(*this, Panel1, "DBLookupComboBox5", vsl, "OSN_VSL");
  Add<vcl::Label>(Panel1, "Label12", "Первый параметр");
  DBEdit3 = AddEdit(*this, Panel1, "DBEdit3", "VSL1", 5);
  Add<vcl::Label>(Panel1, "Label13", "Второй параметр");
  DBEdit4 = AddEdit(*this, Panel1, "DBEdit4", "VSL2", 2);
  Add<vcl::Label>(Panel1, "Label14", "Ставка");
  DBEdit6 = AddEdit(*this, Panel1, "DBEdit6", "VSL3", 10);

  GroupBox3 = Add<vcl::GroupBox>(Panel1, "GroupBox3", "Срециальная оценка условий труда");
  Add<vcl::Label>(GroupBox3, "Label15", "Код");
  DBComboBox1 = Add<vcl::DBComboBox>(GroupBox3, "DBComboBox1");
  DBComboBox1->SetDataSource(DataSource1);
  DBComboBox1->SetDataField("KD_STV");
  DBComboBox1->SetStyle(vcl::ComboStyle::DropDownList);
  for (const char* c : records::kAssessmentClasses) DBComboBox1->AddItem(c);
  Add<vcl::Label>(GroupBox3, "Label16", "Номер");
  DBEdit9 = AddEdit(*this, GroupBox3, "DBEdit9", "NM_RB", 10);

  LabelDolgn = Add<vcl::Label>(Panel1, "LabelDolgn", "Должность");
  DBEdit7 = Add<vcl::DBEdit>(Panel1, "DBEdit7");
  DBEdit7->SetCharCase(vcl::CharCase::Upper);

  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetAlign(vcl::Align::Client);
  DBGridEh1->SetDataSource(DataSource1);
  DBGridEh1->SetReadOnly(true);
  DBGridEh1->SetRowSelect(true);
  DBGridEh1->AddColumn("IDENT", "IDENT").visible = false;
  DBGridEh1->AddColumn("POZ", "Поз").visible = false;
  for (auto [field, title] :
       {std::pair{"DATA_N", "Дата нач"}, {"DATA_E", "Дата оконч"}, {"TERR_USL", "Тр.усл"},
        {"OS_USL", "Усл.трд"}, {"OSN_STAG", "Осн.стажа"}, {"STAG1", "Пр1"}, {"STAG2", "Пр2"},
        {"STAG3", "Пр3"}, {"OSN_VSL", "Осн.вслг"}, {"VSL1", "Пр1"}, {"VSL2", "Пр2"},
        {"VSL3", "Пр3"}, {"POZ_SPS", "Код позиции списка"}, {"COUNT_LG", "Лг.стж"}})
    DBGridEh1->AddColumn(field, title, std::string_view(title).substr(0, 4) == "Пр" ? 45 : 0);
  DBGridEh1->AddColumn("IDENT_STG", "IDENT_STG").visible = false;

  DBEdit1->OnChange = [this] { DBEdit1Change(); };
  Edit22->OnChange = [this] { Edit22Change(); };
  DBEdit3->OnChange = [this] { DBEdit3Change(); };
  DBEdit4->OnChange = [this] { DBEdit4Change(); };
  DBEdit5->OnChange = [this] { DBEdit5Change(); };

  SetBounds(0, 0, 980, 640);
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
}

void TFrmStg1::FormShow() {
  DBGridEh1->SetFocus();
  if (!FrmStg) return;
  if (Spisok_ls && Spisok_ls->AdsSpsLs->Active()) {
    dbf::Table& a = *Spisok_ls->AdsSpsLs;
    SetCaption("Стаж: " + a.FieldByName("FAM").AsString() + "  " + a.FieldByName("IMA").AsString() +
               "  " + a.FieldByName("OTCH").AsString());
  }
  if (FrmStg->PeriodCount() == 0) {
    if (vcl::MessageBox("Список стажа пуст! Добавить запись?", "Запрос", vcl::MB_OKCANCEL) == vcl::IDOK)
      FrmStg->AddServicePeriod();
    else
      return;
  }
  bool old = OldMode();
  LabelDolgn->SetVisible(old);
  DBEdit7->SetVisible(old);
  if (old) {
    DBEdit7->SetDataSource(DataSource1);
    DBEdit7->SetDataField("DOLGN");
    FrmStg->AdsStag->SetIndexName("sps_stg");
  } else {
    DBEdit7->SetDataField("");
    DBEdit7->SetDataSource(nullptr);
    FrmStg->AdsStag->SetIndexName("dt_stg1");
  }
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}

void TFrmStg1::FormClose(vcl::CloseAction&) {
  DBEdit7->SetDataField("");
  DBEdit7->SetDataSource(nullptr);
}

void TFrmStg1::N1Click() {
  if (FrmStg) FrmStg->AddServicePeriod();
}

void TFrmStg1::N2Click() {
  dbf::Table* t = Periods();
  if (!t || !t->Active() || t->IsEmpty()) return;
  if (vcl::MessageBox("Вы действительно хотите удалить запись о стаже?", "Подтверждение",
                      vcl::MB_OKCANCEL) != vcl::IDOK)
    return;
  FrmStg->DeleteServicePeriod();
  FrmStg->RenumberServicePeriods();
}

// The same twelve values as the period window copies; dates, items and the special
// assessment stay with the original.
void TFrmStg1::N5Click() {
  if (FrmStg) FrmStg->N5Click();
}

void TFrmStg1::Button1Click() {
  dbf::Table* t = Periods();
  if (t && t->Active() && t->State() != dbf::TableState::Browse) t->Post();
  if (LgotStg1 && LgotStg) {
    LgotStg1->ShowModal();
    dbf::Table& lg = *LgotStg->LgotTable;
    if (lg.Active() && lg.State() != dbf::TableState::Browse) lg.Post();
  }
  DBGridEh1->SetFocus();
}

void TFrmStg1::N3Click() {
  DBGridEh1->SetFocus();
  SetModalResult(vcl::mrOk);
}

void TFrmStg1::PostIfModified() {
  dbf::Table* t = Periods();
  if (t && t->Active() && t->State() != dbf::TableState::Browse && t->Modified()) t->Post();
}

void TFrmStg1::DBEdit1Change() { PostIfModified(); }
void TFrmStg1::Edit22Change() { PostIfModified(); }
void TFrmStg1::DBEdit3Change() { PostIfModified(); }
void TFrmStg1::DBEdit4Change() { PostIfModified(); }
void TFrmStg1::DBEdit5Change() { PostIfModified(); }
