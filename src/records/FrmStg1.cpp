#include "records/FrmStg1.h"

#include "core/account_list.h"
#include "records/FrmStg.h"
#include "records/LgotStg1.h"
#include "records/ServiceEditorCommon.h"

TFrmStg1* FrmStg1 = nullptr;

namespace {

dbf::Table* Periods() { return FrmStg ? FrmStg->AdsStag : nullptr; }

}  // namespace

TFrmStg1::TFrmStg1() : AppForm("FrmStg1", "Стаж") {
  SetHelpTopic(10);
  DataSource1 = Add<vcl::DataSource>("DataSource1", Periods());

  records::BuildPeriodCommands(*this);

  const records::ServiceLists lists = records::OtdelServiceLists();
  records::ServiceControls c(*this, DataSource1);

  Panel1 = Add<vcl::Panel>("Panel1");
  Panel1->SetAlign(vcl::Align::Bottom);
  records::BuildPeriodHead(*this, c, lists);
  Add<vcl::Label>(Panel1, "Label5", "Профессия");
  DBEdit5 = c.Edit(Panel1, "DBEdit5", "POZ_SPS", 0);
  Add<vcl::Label>(Panel1, "Label6", "Доп.условия");
  DBLookupComboBox4 = c.Lookup(Panel1, "DBLookupComboBox4", lists.dpstg, "STAG3");
  Add<vcl::Label>(Panel1, "Label7", "Исчисляемый стаж");
  DBLookupComboBox3 = c.Lookup(Panel1, "DBLookupComboBox3", lists.stg, "OSN_STAG");
  Add<vcl::Label>(Panel1, "Label8", "Первый параметр");
  DBEdit1 = c.Edit(Panel1, "DBEdit1", "STAG1", 5);
  Add<vcl::Label>(Panel1, "Label9", "Второй параметр");
  Edit22 = c.Edit(Panel1, "Edit22", "STAG2", 4);
  Add<vcl::Label>(Panel1, "Label10", "Район.коэфф.");
  DBEdit2 = c.Edit(Panel1, "DBEdit2", "RK", 5);
  Add<vcl::Label>(Panel1, "Label11", "Условия досрочного назначения пенсии");
  DBLookupComboBox5 = c.Lookup(Panel1, "DBLookupComboBox5", lists.vsl, "OSN_VSL");
  Add<vcl::Label>(Panel1, "Label12", "Первый параметр");
  DBEdit3 = c.Edit(Panel1, "DBEdit3", "VSL1", 5);
  Add<vcl::Label>(Panel1, "Label13", "Второй параметр");
  DBEdit4 = c.Edit(Panel1, "DBEdit4", "VSL2", 2);
  Add<vcl::Label>(Panel1, "Label14", "Ставка");
  DBEdit6 = c.Edit(Panel1, "DBEdit6", "VSL3", 10);

  GroupBox3 = Add<vcl::GroupBox>(Panel1, "GroupBox3", "Срециальная оценка условий труда");
  Add<vcl::Label>(GroupBox3, "Label15", "Код");
  DBComboBox1 = c.AssessmentClass(GroupBox3, "DBComboBox1");
  Add<vcl::Label>(GroupBox3, "Label16", "Номер");
  DBEdit9 = c.Edit(GroupBox3, "DBEdit9", "NM_RB", 10);

  LabelDolgn = Add<vcl::Label>(Panel1, "LabelDolgn", "Должность");
  DBEdit7 = Add<vcl::DBEdit>(Panel1, "DBEdit7");
  DBEdit7->SetCharCase(vcl::CharCase::Upper);

  DBGridEh1 = records::BuildPeriodGrid(*this, DataSource1);

  records::WirePeriodParameterEdits(*this);

  SetBounds(0, 0, 980, 640);
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
}

void TFrmStg1::FormShow() {
  DBGridEh1->SetFocus();
  if (!FrmStg || !FrmStg->PrepareEditor(*this)) return;
  const bool old = records::OldServiceMode();
  records::ShowOldModeField(old, LabelDolgn, DBEdit7, DataSource1, "DOLGN");
  FrmStg->AdsStag->SetIndexName(old ? "sps_stg" : "dt_stg1");
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}

void TFrmStg1::FormClose(vcl::CloseAction&) { records::ReleaseOldModeField(DBEdit7); }

void TFrmStg1::N1Click() {
  if (FrmStg && FrmStg->AddServicePeriod()) records::FocusNewPeriod(*this);
}

void TFrmStg1::N2Click() {
  if (FrmStg) FrmStg->N2Click();
}

// The same twelve values as the period window copies; dates, items and the special
// assessment stay with the original.
void TFrmStg1::N5Click() {
  if (!FrmStg) return;
  const int before = FrmStg->PeriodCount();
  FrmStg->N5Click();
  if (FrmStg->PeriodCount() != before) records::FocusNewPeriod(*this);
}

void TFrmStg1::Button1Click() {
  records::ShowPreferentialItems(Periods(), LgotStg1);
  DBGridEh1->SetFocus();
}

void TFrmStg1::N3Click() {
  DBGridEh1->SetFocus();
  SetModalResult(vcl::mrOk);
}

void TFrmStg1::DBEdit1Change() { records::PostIfModified(Periods()); }
void TFrmStg1::Edit22Change() { records::PostIfModified(Periods()); }
void TFrmStg1::DBEdit3Change() { records::PostIfModified(Periods()); }
void TFrmStg1::DBEdit4Change() { records::PostIfModified(Periods()); }
void TFrmStg1::DBEdit5Change() { records::PostIfModified(Periods()); }
