#include "records/LgotStg1.h"

#include "core/program_state.h"
#include "records/LgotStg.h"
#include "records/ServiceEditorCommon.h"

TLgotStg1* LgotStg1 = nullptr;

namespace {

dbf::Table* Items() { return LgotStg ? LgotStg->LgotTable : nullptr; }

}  // namespace

TLgotStg1::TLgotStg1() : AppForm("LgotStg1", "Льготный стаж") {
  LgotSource = Add<vcl::DataSource>("LgotSource", Items());

  records::BuildItemCommands(*this);

  const records::ServiceLists lists = records::OtdelServiceLists();
  records::ServiceControls c(*this, LgotSource);

  Panel1 = Add<vcl::Panel>("Panel1");
  Panel1->SetAlign(vcl::Align::Bottom);
  Add<vcl::Label>(Panel1, "Label1", "Территориальные  условия");
  DBLookupComboBox2 = c.Lookup(Panel1, "DBLookupComboBox2", lists.ter, "TERR_USL");
  Add<vcl::Label>(Panel1, "Label2", "Особые условия труда");
  DBLookupComboBox1 = c.Lookup(Panel1, "DBLookupComboBox1", lists.work, "USL_WORK");
  Add<vcl::Label>(Panel1, "Label3", "Профессия");
  DBEdit5 = c.Edit(Panel1, "DBEdit5", "POZ_SPS", 0);
  Add<vcl::Label>(Panel1, "Label4", "Доп.условия");
  DBLookupComboBox4 = c.Lookup(Panel1, "DBLookupComboBox4", lists.dpstg, "STAG3");
  Add<vcl::Label>(Panel1, "Label5", "Исчисляемый стаж");
  DBLookupComboBox3 = c.Lookup(Panel1, "DBLookupComboBox3", lists.stg, "OSN_STG");
  Add<vcl::Label>(Panel1, "Label6", "Первый параметр");
  DBEdit6 = c.Edit(Panel1, "DBEdit6", "STAG1", 5);
  Add<vcl::Label>(Panel1, "Label7", "Второй параметр");
  DBEdit7 = c.Edit(Panel1, "DBEdit7", "STAG2", 4);
  Add<vcl::Label>(Panel1, "Label8", "Район.коэфф.");
  DBEdit2 = c.Edit(Panel1, "DBEdit2", "RK", 5);
  Add<vcl::Label>(Panel1, "Label9", "Условия досрочного назначения пенсии");
  DBLookupComboBox5 = c.Lookup(Panel1, "DBLookupComboBox5", lists.vsl, "OSN_VSL");
  Add<vcl::Label>(Panel1, "Label10", "Первый параметр");
  DBEdit3 = c.Edit(Panel1, "DBEdit3", "VSL1", 5);
  Add<vcl::Label>(Panel1, "Label11", "Второй параметр");
  DBEdit4 = c.Edit(Panel1, "DBEdit4", "VSL2", 2);
  Add<vcl::Label>(Panel1, "Label12", "Ставка");
  DBEdit8 = c.Edit(Panel1, "DBEdit8", "VSL3", 10);

  GroupBox3 = Add<vcl::GroupBox>(Panel1, "GroupBox3", "Срециальная оценка условий труда");
  Add<vcl::Label>(GroupBox3, "Label13", "Код");
  DBComboBox1 = c.AssessmentClass(GroupBox3, "DBComboBox1");
  Add<vcl::Label>(GroupBox3, "Label14", "Номер");
  DBEdit9 = c.Edit(GroupBox3, "DBEdit9", "NM_RB", 10);

  DBGridEh1 = records::BuildItemGrid(*this, LgotSource);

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
  if (LgotStg && LgotStg->AddPreferentialItem()) records::FocusNewPeriod(*this);
}

void TLgotStg1::N2Click() {
  if (LgotStg) LgotStg->N2Click();
}

void TLgotStg1::N3Click() { SetModalResult(vcl::mrOk); }

void TLgotStg1::DBEdit3Change() { records::PostIfModified(Items()); }
void TLgotStg1::DBEdit1Change() { records::PostIfModified(Items()); }
void TLgotStg1::DBEdit2Change() { records::PostIfModified(Items()); }
