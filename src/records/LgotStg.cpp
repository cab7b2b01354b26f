#include "records/LgotStg.h"

#include <string_view>
#include <vector>

#include "app/Spisok_ls.h"
#include "app/core/program_state.h"
#include "app/core/tables.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/Otdel.h"
#include "records/ServiceUpgrade.h"

TLgotStg* LgotStg = nullptr;

namespace {

bool OldMode() { return Spisok_ls && Spisok_ls->OldServiceMode == 1; }

vcl::LookupComboBox* AddLookup(TLgotStg& f, vcl::Container* parent, const char* name,
                               vcl::DataSource* list, const char* field) {
  auto* c = f.Add<vcl::LookupComboBox>(parent, name);
  c->SetDataSource(f.LgotSource);
  c->SetDataField(field);
  c->SetListSource(list);
  c->SetKeyField("KOD");
  c->SetListField("NAME");
  return c;
}

vcl::DBEdit* AddEdit(TLgotStg& f, vcl::Container* parent, const char* name, const char* field,
                     int maxLength) {
  auto* e = f.Add<vcl::DBEdit>(parent, name);
  e->SetDataSource(f.LgotSource);
  e->SetDataField(field);
  e->SetMaxLength(maxLength);
  return e;
}

}  // namespace

TLgotStg::TLgotStg() : AppForm("LgotStg", "Льготный стаж") {
  LgotTable = AddTable("LgotTable");
  // Until the period window sets the first filter.
  LgotTable->SetFilter("Ident==0.01 and Ident_stg==1");
  LgotTable->SetFiltered(true);
  LgotSource = Add<vcl::DataSource>("LgotSource", LgotTable);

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
  Add<vcl::Label>(Panel1, "Label1", "Особые условия труда");
  DBLookupComboBox1 = AddLookup(*this, Panel1, "DBLookupComboBox1", work, "USL_WORK");
  Add<vcl::Label>(Panel1, "Label2", "Код позиции списка");
  DBEdit3 = AddEdit(*this, Panel1, "DBEdit3", "POZ_SPS", 0);
  Add<vcl::Label>(Panel1, "Label3", "Территориальные условия");
  DBLookupComboBox2 = AddLookup(*this, Panel1, "DBLookupComboBox2", ter, "TERR_USL");
  Add<vcl::Label>(Panel1, "Label4", "Районный коэффициент");
  DBEdit4 = AddEdit(*this, Panel1, "DBEdit4", "RK", 0);
  LabelDolgn = Add<vcl::Label>(Panel1, "LabelDolgn", "Должность");
  DBEdit5 = Add<vcl::DBEdit>(Panel1, "DBEdit5");
  DBEdit5->SetCharCase(vcl::CharCase::Upper);

  GroupBox1 = Add<vcl::GroupBox>(Panel1, "GroupBox1", "Трудовой стаж");
  Add<vcl::Label>(GroupBox1, "Label5", "Основание");
  DBLookupComboBox3 = AddLookup(*this, GroupBox1, "DBLookupComboBox3", stg, "OSN_STG");
  Add<vcl::Label>(GroupBox1, "Label6", "Первый параметр");
  DBEdit6 = AddEdit(*this, GroupBox1, "DBEdit6", "STAG1", 5);
  Add<vcl::Label>(GroupBox1, "Label7", "Второй параметр");
  DBEdit7 = AddEdit(*this, GroupBox1, "DBEdit7", "STAG2", 2);
  Add<vcl::Label>(GroupBox1, "Label8", "Третий параметр");
  DBLookupComboBox4 = AddLookup(*this, GroupBox1, "DBLookupComboBox4", dpstg, "STAG3");
  LabelStag0 = Add<vcl::Label>(GroupBox1, "LabelStag0", "0 параметр");
  DBEdit8 = Add<vcl::DBEdit>(GroupBox1, "DBEdit8");

  GroupBox2 = Add<vcl::GroupBox>(Panel1, "GroupBox2", "Выслуга лет");
  Add<vcl::Label>(GroupBox2, "Label9", "Основание");
  DBLookupComboBox5 = AddLookup(*this, GroupBox2, "DBLookupComboBox5", vsl, "OSN_VSL");
  Add<vcl::Label>(GroupBox2, "Label10", "Первый параметр");
  DBEdit9 = AddEdit(*this, GroupBox2, "DBEdit9", "VSL1", 5);
  Add<vcl::Label>(GroupBox2, "Label11", "Второй параметр");
  DBEdit10 = AddEdit(*this, GroupBox2, "DBEdit10", "VSL2", 4);
  Add<vcl::Label>(GroupBox2, "Label12", "Третий параметр");
  DBEdit11 = AddEdit(*this, GroupBox2, "DBEdit11", "VSL3", 10);

  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetAlign(vcl::Align::Client);
  DBGridEh1->SetDataSource(LgotSource);
  DBGridEh1->SetReadOnly(true);
  DBGridEh1->SetRowSelect(true);
  for (auto [field, title] :
       {std::pair{"POZ", "Позиция"}, {"USL_WORK", "Условия труда"}, {"STAG1", "Пр1"},
        {"STAG2", "Пр2"}, {"STAG3", "Пр3"}, {"POZ_SPS", "Код позиции списка"},
        {"OSN_VSL", "Основа выслуги"}, {"VSL1", "Пр1"}, {"VSL2", "Пр2"}, {"VSL3", "Пр3"}})
    DBGridEh1->AddColumn(field, title, std::string_view(title).substr(0, 4) == "Пр" ? 45 : 0);  // narrow "Пр1".."Пр3"

  DBEdit3->OnChange = [this] { DBEdit3Change(); };

  SetBounds(0, 0, 860, 560);
  SetKeepPlacement(true);
  LgotTable->BeforeOpen = [this](dbf::Table&) { LgotTableBeforeOpen(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
}

void TLgotStg::FormCreate() {
  if (records::ServiceTableNeedsUpgrade(core::State().YearDir, records::ServiceTable::Items))
    UpgradePreferentialTable();
  // Tags live in memory, so the tag is declared at every opening of a year; an index file
  // beside the table is left as it is.
  LgotTable->AddIndex(dbf::IndexDef{"sps_lgot", "Poz", "Deleted()!=true"});
  LgotTable->SetIndexName("sps_lgot");
  LgotTable->Open();
  auto& st = core::State();
  st.IniPath = st.ProgramDir / "Tolmarix.ini";
}

void TLgotStg::LgotTableBeforeOpen() {
  auto& st = core::State();
  if (OldMode()) {
    core::PointAt(*LgotTable, st.OldDir, "OLD_LGOT.dbf");
  } else {
    core::CopyTemplateIfMissing("SPS_LGOT.DBF", st.YearDir);
    core::PointAt(*LgotTable, st.YearDir, "SPS_LGOT.DBF");
  }
  if (FrmStg) FrmStg->FilterPreferentialItems();
}

void TLgotStg::FormShow() {
  bool old = OldMode();
  LabelDolgn->SetVisible(old);
  DBEdit5->SetVisible(old);
  LabelStag0->SetVisible(old);
  DBEdit8->SetVisible(old);
  if (old) {
    DBEdit5->SetDataSource(LgotSource);
    DBEdit5->SetDataField("DOLGN");
    DBEdit8->SetDataSource(LgotSource);
    DBEdit8->SetDataField("STAG0");
  } else {
    for (vcl::DBEdit* e : {DBEdit5, DBEdit8}) {
      e->SetDataField("");
      e->SetDataSource(nullptr);
    }
  }
}

void TLgotStg::FormClose(vcl::CloseAction&) {
  for (vcl::DBEdit* e : {DBEdit5, DBEdit8}) {
    e->SetDataField("");
    e->SetDataSource(nullptr);
  }
}

bool TLgotStg::AddPreferentialItem() {
  if (!FrmStg || !FrmStg->AdsStag->Active() || !LgotTable->Active()) return false;
  dbf::Table& stag = *FrmStg->AdsStag;
  if (stag.State() != dbf::TableState::Browse) stag.Post();
  // Items belong to a period: with no period there is nothing to add to.
  if (stag.IsEmpty()) return false;
  int pos = stag.FieldByName("COUNT_LG").AsInteger() + 1;
  if (pos > records::kPreferentialItemLimit) {
    vcl::MessageBox("Список переполнен!!", "Ошибка", vcl::MB_OK);
    return false;
  }
  FrmStg->FilterPreferentialItems();
  double ident = Spisok_ls && Spisok_ls->AdsSpsLs->Active()
                     ? Spisok_ls->AdsSpsLs->FieldByName("IDENT").AsFloat()
                     : stag.FieldByName("IDENT").AsFloat();
  LgotTable->Append();
  LgotTable->FieldByName("POZ").SetAsInteger(pos);
  LgotTable->FieldByName("IDENT").SetAsFloat(ident);
  LgotTable->FieldByName("IDENT_STG").SetAsInteger(stag.FieldByName("POZ").AsInteger());
  if (OldMode())
    LgotTable->FieldByName("IDENT_PDR").SetAsInteger(stag.FieldByName("IDENT_PDR").AsInteger());
  LgotTable->Post();
  stag.Edit();
  stag.FieldByName("COUNT_LG").SetAsInteger(pos);
  stag.Post();
  return true;
}

void TLgotStg::DeletePreferentialItem() {
  if (!LgotTable->Active()) return;
  if (LgotTable->State() != dbf::TableState::Browse) LgotTable->Post();
  if (LgotTable->IsEmpty()) return;
  LgotTable->Delete();
  std::vector<dbf::Bookmark> rest;
  for (LgotTable->First(); !LgotTable->Eof(); LgotTable->Next()) rest.push_back(LgotTable->GetBookmark());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    LgotTable->GotoBookmark(rest[i]);
    if (LgotTable->FieldByName("POZ").AsInteger() == static_cast<int>(i) + 1) continue;
    LgotTable->Edit();
    LgotTable->FieldByName("POZ").SetAsInteger(static_cast<int>(i) + 1);
    LgotTable->Post();
  }
  LgotTable->First();
  if (FrmStg && FrmStg->AdsStag->Active() && !FrmStg->AdsStag->IsEmpty()) {
    dbf::Table& stag = *FrmStg->AdsStag;
    stag.Edit();
    dbf::Field& f = stag.FieldByName("COUNT_LG");
    f.SetAsInteger(f.AsInteger() - 1);
    stag.Post();
  }
}

void TLgotStg::N1Click() { AddPreferentialItem(); }

void TLgotStg::N2Click() {
  if (!LgotTable->Active() || LgotTable->IsEmpty()) return;
  if (vcl::MessageBox("Вы действительно хотите удалить запись о льготном стаже?", "Подтверждение",
                      vcl::MB_OKCANCEL) != vcl::IDOK)
    return;
  DeletePreferentialItem();
}

void TLgotStg::N3Click() { SetModalResult(vcl::mrOk); }

void TLgotStg::PostIfModified() {
  if (LgotTable->Active() && LgotTable->State() != dbf::TableState::Browse && LgotTable->Modified())
    LgotTable->Post();
}

void TLgotStg::DBEdit3Change() { PostIfModified(); }
void TLgotStg::DBEdit1Change() { PostIfModified(); }
void TLgotStg::DBEdit2Change() { PostIfModified(); }
