#include "records/LgotStg.h"

#include <vector>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/ServiceEditorCommon.h"
#include "records/ServiceUpgrade.h"

TLgotStg* LgotStg = nullptr;

TLgotStg::TLgotStg() : AppForm("LgotStg", "Льготный стаж") {
  LgotTable = AddTable("LgotTable");
  // Until the period window sets the first filter.
  LgotTable->SetFilter("Ident==0.01 and Ident_stg==1");
  LgotTable->SetFiltered(true);
  LgotSource = Add<vcl::DataSource>("LgotSource", LgotTable);

  records::BuildItemCommands(*this);

  const records::ServiceLists lists = records::OtdelServiceLists();
  records::ServiceControls c(*this, LgotSource);

  Panel1 = Add<vcl::Panel>("Panel1");
  Panel1->SetAlign(vcl::Align::Bottom);
  Add<vcl::Label>(Panel1, "Label1", "Особые условия труда");
  DBLookupComboBox1 = c.Lookup(Panel1, "DBLookupComboBox1", lists.work, "USL_WORK");
  Add<vcl::Label>(Panel1, "Label2", "Код позиции списка");
  DBEdit3 = c.Edit(Panel1, "DBEdit3", "POZ_SPS", 0);
  Add<vcl::Label>(Panel1, "Label3", "Территориальные условия");
  DBLookupComboBox2 = c.Lookup(Panel1, "DBLookupComboBox2", lists.ter, "TERR_USL");
  Add<vcl::Label>(Panel1, "Label4", "Районный коэффициент");
  DBEdit4 = c.Edit(Panel1, "DBEdit4", "RK", 0);
  LabelDolgn = Add<vcl::Label>(Panel1, "LabelDolgn", "Должность");
  DBEdit5 = Add<vcl::DBEdit>(Panel1, "DBEdit5");
  DBEdit5->SetCharCase(vcl::CharCase::Upper);

  GroupBox1 = Add<vcl::GroupBox>(Panel1, "GroupBox1", "Трудовой стаж");
  Add<vcl::Label>(GroupBox1, "Label5", "Основание");
  DBLookupComboBox3 = c.Lookup(GroupBox1, "DBLookupComboBox3", lists.stg, "OSN_STG");
  Add<vcl::Label>(GroupBox1, "Label6", "Первый параметр");
  DBEdit6 = c.Edit(GroupBox1, "DBEdit6", "STAG1", 5);
  Add<vcl::Label>(GroupBox1, "Label7", "Второй параметр");
  DBEdit7 = c.Edit(GroupBox1, "DBEdit7", "STAG2", 2);
  Add<vcl::Label>(GroupBox1, "Label8", "Третий параметр");
  DBLookupComboBox4 = c.Lookup(GroupBox1, "DBLookupComboBox4", lists.dpstg, "STAG3");
  LabelStag0 = Add<vcl::Label>(GroupBox1, "LabelStag0", "0 параметр");
  DBEdit8 = Add<vcl::DBEdit>(GroupBox1, "DBEdit8");

  GroupBox2 = Add<vcl::GroupBox>(Panel1, "GroupBox2", "Выслуга лет");
  Add<vcl::Label>(GroupBox2, "Label9", "Основание");
  DBLookupComboBox5 = c.Lookup(GroupBox2, "DBLookupComboBox5", lists.vsl, "OSN_VSL");
  Add<vcl::Label>(GroupBox2, "Label10", "Первый параметр");
  DBEdit9 = c.Edit(GroupBox2, "DBEdit9", "VSL1", 5);
  Add<vcl::Label>(GroupBox2, "Label11", "Второй параметр");
  DBEdit10 = c.Edit(GroupBox2, "DBEdit10", "VSL2", 4);
  Add<vcl::Label>(GroupBox2, "Label12", "Третий параметр");
  DBEdit11 = c.Edit(GroupBox2, "DBEdit11", "VSL3", 10);

  DBGridEh1 = records::BuildItemGrid(*this, LgotSource);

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
  if (records::OldServiceMode()) {
    core::PointAt(*LgotTable, st.OldDir, "OLD_LGOT.dbf");
  } else {
    core::CopyTemplateIfMissing("SPS_LGOT.DBF", st.YearDir);
    core::PointAt(*LgotTable, st.YearDir, "SPS_LGOT.DBF");
  }
  if (FrmStg) FrmStg->FilterPreferentialItems();
}

void TLgotStg::FormShow() {
  const bool old = records::OldServiceMode();
  records::ShowOldModeField(old, LabelDolgn, DBEdit5, LgotSource, "DOLGN");
  records::ShowOldModeField(old, LabelStag0, DBEdit8, LgotSource, "STAG0");
}

void TLgotStg::FormClose(vcl::CloseAction&) {
  records::ReleaseOldModeField(DBEdit5);
  records::ReleaseOldModeField(DBEdit8);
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
  if (records::OldServiceMode())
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

void TLgotStg::N1Click() {
  if (AddPreferentialItem()) records::FocusNewPeriod(*this);
}

void TLgotStg::N2Click() {
  if (!LgotTable->Active() || LgotTable->IsEmpty()) return;
  if (vcl::MessageBox("Вы действительно хотите удалить запись о льготном стаже?", "Подтверждение",
                      vcl::MB_OKCANCEL) != vcl::IDOK)
    return;
  DeletePreferentialItem();
}

void TLgotStg::N3Click() { SetModalResult(vcl::mrOk); }

void TLgotStg::DBEdit3Change() { records::PostIfModified(LgotTable); }
void TLgotStg::DBEdit1Change() { records::PostIfModified(LgotTable); }
void TLgotStg::DBEdit2Change() { records::PostIfModified(LgotTable); }
