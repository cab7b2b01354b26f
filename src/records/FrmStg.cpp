#include "records/FrmStg.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/dbf/sharing.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "records/FrmStg1.h"
#include "records/LgotStg.h"
#include "records/OrgForm.h"
#include "records/ServiceEditorCommon.h"
#include "records/ServiceUpgrade.h"

TFrmStg* FrmStg = nullptr;

namespace {

const char* const kNotDeleted = "Deleted()!=true";

double AccountIdent() {
  if (!Spisok_ls || !Spisok_ls->AdsSpsLs->Active()) return 0.0;
  return Spisok_ls->AdsSpsLs->FieldByName("IDENT").AsFloat();
}

}  // namespace

namespace records {

int ServicePeriodLimit(int reportYear, bool oldMode) {
  if (reportYear < 2002) return 12;
  return oldMode ? 99 : 90;
}

}  // namespace records

TFrmStg::TFrmStg() : AppForm("FrmStg", "Стаж") {
  SetHelpTopic(10);
  AdsStag = AddTable("AdsStag");
  DataSource1 = Add<vcl::DataSource>("DataSource1", AdsStag);

  records::BuildPeriodCommands(*this);

  Panel1 = Add<vcl::Panel>("Panel1");
  Panel1->SetAlign(vcl::Align::Bottom);
  const records::ServiceLists lists = records::OtdelServiceLists();
  records::ServiceControls c(*this, DataSource1);

  records::BuildPeriodHead(*this, c, lists);
  Add<vcl::Label>(Panel1, "Label5", "Код позиции списка");
  DBEdit5 = c.Edit(Panel1, "DBEdit5", "POZ_SPS", 0);
  Add<vcl::Label>(Panel1, "Label6", "Район.коэфф.");
  DBEdit2 = c.Edit(Panel1, "DBEdit2", "RK", 5);
  LabelDolgn = Add<vcl::Label>(Panel1, "LabelDolgn", "Должность");
  DBEdit7 = Add<vcl::DBEdit>(Panel1, "DBEdit7");
  DBEdit7->SetCharCase(vcl::CharCase::Upper);

  GroupBox1 = Add<vcl::GroupBox>(Panel1, "GroupBox1", " Трудовой стаж ");
  Add<vcl::Label>(GroupBox1, "Label7", "Основание");
  DBLookupComboBox3 = c.Lookup(GroupBox1, "DBLookupComboBox3", lists.stg, "OSN_STAG");
  Add<vcl::Label>(GroupBox1, "Label8", "Первый параметр");
  DBEdit1 = c.Edit(GroupBox1, "DBEdit1", "STAG1", 5);
  Add<vcl::Label>(GroupBox1, "Label9", "Второй параметр");
  Edit22 = c.Edit(GroupBox1, "Edit22", "STAG2", 4);
  Add<vcl::Label>(GroupBox1, "Label10", "Третий параметр");
  Add<vcl::Label>(GroupBox1, "Label11", "Дополнительные сведения:");
  DBLookupComboBox4 = c.Lookup(GroupBox1, "DBLookupComboBox4", lists.dpstg, "STAG3");
  LabelStag0 = Add<vcl::Label>(GroupBox1, "LabelStag0", "Нулевой параметр");
  DBEdit8 = Add<vcl::DBEdit>(GroupBox1, "DBEdit8");

  GroupBox2 = Add<vcl::GroupBox>(Panel1, "GroupBox2", " Выслуга лет ");
  Add<vcl::Label>(GroupBox2, "Label12", "Основание");
  DBLookupComboBox5 = c.Lookup(GroupBox2, "DBLookupComboBox5", lists.vsl, "OSN_VSL");
  Add<vcl::Label>(GroupBox2, "Label13", "Первый параметр");
  DBEdit3 = c.Edit(GroupBox2, "DBEdit3", "VSL1", 5);
  Add<vcl::Label>(GroupBox2, "Label14", "Второй параметр");
  DBEdit4 = c.Edit(GroupBox2, "DBEdit4", "VSL2", 2);
  Add<vcl::Label>(GroupBox2, "Label15", "Третий параметр");
  DBEdit6 = c.Edit(GroupBox2, "DBEdit6", "VSL3", 10);

  DBGridEh1 = records::BuildPeriodGrid(*this, DataSource1);

  records::WirePeriodParameterEdits(*this);

  SetBounds(0, 0, 900, 620);
  AdsStag->BeforeOpen = [this](dbf::Table&) { AdsStagBeforeOpen(); };
  AdsStag->AfterScroll = [this](dbf::Table&) { AdsStagAfterScroll(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
}

bool TFrmStg::OldMode() const { return records::OldServiceMode(); }

void TFrmStg::FormCreate() {
  if (records::ServiceTableNeedsUpgrade(core::State().YearDir, records::ServiceTable::Periods))
    UpgradeServiceTable();
  // The tags are made anew at every opening of a year, in memory: another program on the
  // year keeps the table open meanwhile.
  AdsStag->Close();
  AdsStag->AddIndex(dbf::IndexDef{"sps_stg", "Poz", kNotDeleted});
  AdsStag->AddIndex(dbf::IndexDef{"dt_stg1", "Data_n", kNotDeleted});
  AdsStag->SetIndexName("sps_stg");
  AdsStag->Open();
}

void TFrmStg::AdsStagBeforeOpen() {
  auto& st = core::State();
  if (OldMode()) {
    core::PointAt(*AdsStag, st.OldDir, "OLD_STG.dbf");
  } else {
    core::CopyTemplateIfMissing("SPS_STG.DBF", st.YearDir);
    core::PointAt(*AdsStag, st.YearDir, "SPS_STG.DBF");
  }
  if (Spisok_ls) FilterServiceToAccount(0);
}

void TFrmStg::AdsStagAfterScroll() { FilterPreferentialItems(); }

void TFrmStg::FilterPreferentialItems() {
  if (!LgotStg || !FrmStg) return;
  dbf::Table& lg = *LgotStg->LgotTable;
  int poz = 0, pdr = 0;
  double ident = AccountIdent();
  if (AdsStag->Active()) {
    poz = AdsStag->FieldByName("POZ").AsInteger();
    if (OldMode()) pdr = AdsStag->FieldByName("IDENT_PDR").AsInteger();
    if (!Spisok_ls) ident = AdsStag->FieldByName("IDENT").AsFloat();
  }
  std::string filter =
      OldMode() ? tx::Format("Ident==%15.2f and Ident_pdr==%i and Ident_stg==%i", ident, pdr, poz)
                : tx::Format("Ident==%15.2f and Ident_stg==%i", ident, poz);
  lg.SetFilter(filter);
  lg.SetFiltered(true);
}

bool TFrmStg::PrepareEditor(vcl::Form& editor) {
  if (Spisok_ls && Spisok_ls->AdsSpsLs->Active()) {
    dbf::Table& a = *Spisok_ls->AdsSpsLs;
    editor.SetCaption("Стаж: " + a.FieldByName("FAM").AsString() + "  " + a.FieldByName("IMA").AsString() +
                      "  " + a.FieldByName("OTCH").AsString());
  }
  if (PeriodCount() != 0) return true;
  if (vcl::MessageBox("Список стажа пуст! Добавить запись?", "Запрос", vcl::MB_OKCANCEL) != vcl::IDOK)
    return false;
  if (AddServicePeriod()) records::FocusNewPeriod(editor);
  return true;
}

void TFrmStg::FormShow() {
  DBGridEh1->SetFocus();
  if (!PrepareEditor(*this)) return;
  const bool old = OldMode();
  records::ShowOldModeField(old, LabelDolgn, DBEdit7, DataSource1, "DOLGN");
  records::ShowOldModeField(old, LabelStag0, DBEdit8, DataSource1, "STAG0");
  AdsStag->SetIndexName(old ? "sps_stg" : "dt_stg1");
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}

void TFrmStg::FormClose(vcl::CloseAction&) {
  records::ReleaseOldModeField(DBEdit7);
  records::ReleaseOldModeField(DBEdit8);
}

int TFrmStg::PeriodCount() const {
  if (OldMode()) {
    if (!OrgForm || !OrgForm->PodrTable->Active()) return 0;
    return OrgForm->PodrTable->FieldByName("CN_STG").AsInteger();
  }
  if (!Spisok_ls || !Spisok_ls->AdsSpsLs->Active()) return 0;
  return Spisok_ls->AdsSpsLs->FieldByName("COUNT_STG").AsInteger();
}

void TFrmStg::AdjustPeriodCount(int delta) {
  dbf::Table* owner = nullptr;
  const char* field = "COUNT_STG";
  if (OldMode()) {
    if (OrgForm && OrgForm->PodrTable->Active()) owner = OrgForm->PodrTable;
    field = "CN_STG";
  } else if (Spisok_ls && Spisok_ls->AdsSpsLs->Active()) {
    owner = Spisok_ls->AdsSpsLs;
  }
  if (!owner || owner->IsEmpty()) return;
  owner->Edit();
  dbf::Field& f = owner->FieldByName(field);
  f.SetAsInteger(f.AsInteger() + delta);
  owner->Post();
}

bool TFrmStg::AddServicePeriod() {
  bool old = OldMode();
  int count = PeriodCount();
  int pos = 1;
  if (old) {
    pos = count + 1;
  } else if (count != 0) {
    std::string tag = AdsStag->IndexName();
    AdsStag->SetIndexName("sps_stg");
    AdsStag->Last();
    pos = AdsStag->FieldByName("POZ").AsInteger() + 1;
    AdsStag->SetIndexName(tag);
  }
  if (count + 1 > records::ServicePeriodLimit(core::State().ReportYear, old)) {
    vcl::MessageBox("Список переполнен!!", "Ошибка", vcl::MB_OK);
    return false;
  }
  AdsStag->Append();
  AdsStag->FieldByName("POZ").SetAsInteger(pos);
  AdsStag->FieldByName("IDENT").SetAsFloat(AccountIdent());
  if (old && OrgForm && OrgForm->PodrTable->Active())
    AdsStag->FieldByName("IDENT_PDR").SetAsInteger(OrgForm->PodrTable->FieldByName("POZ").AsInteger());
  AdsStag->FieldByName("COUNT_LG").SetAsInteger(0);
  AdsStag->Post();
  FilterPreferentialItems();
  AdjustPeriodCount(1);
  return true;
}

void TFrmStg::DeleteServicePeriod() {
  if (!AdsStag->Active()) return;
  if (AdsStag->State() != dbf::TableState::Browse) AdsStag->Post();
  if (AdsStag->IsEmpty()) return;
  FilterPreferentialItems();
  if (LgotStg && LgotStg->LgotTable->Active()) {
    dbf::Table& lg = *LgotStg->LgotTable;
    if (lg.State() != dbf::TableState::Browse) lg.Post();
    while (!lg.IsEmpty()) {
      lg.First();
      lg.Delete();
    }
  }
  AdsStag->Delete();
  AdjustPeriodCount(-1);
}

void TFrmStg::RenumberServicePeriods() {
  if (!AdsStag->Active()) return;
  if (AdsStag->State() != dbf::TableState::Browse) AdsStag->Post();
  // Periods in the active order with their numbers before the renumbering.
  std::vector<std::pair<dbf::Bookmark, int>> periods;
  for (AdsStag->First(); !AdsStag->Eof(); AdsStag->Next())
    periods.emplace_back(AdsStag->GetBookmark(), AdsStag->FieldByName("POZ").AsInteger());
  std::map<int, int> newNumber;  // old number -> new; the first period of a number wins
  for (std::size_t i = 0; i < periods.size(); ++i) newNumber.emplace(periods[i].second, static_cast<int>(i) + 1);

  int pdr = 0;
  for (std::size_t i = 0; i < periods.size(); ++i) {
    AdsStag->GotoBookmark(periods[i].first);
    if (i == 0 && OldMode()) pdr = AdsStag->FieldByName("IDENT_PDR").AsInteger();
    if (periods[i].second != static_cast<int>(i) + 1) {
      AdsStag->Edit();
      AdsStag->FieldByName("POZ").SetAsInteger(static_cast<int>(i) + 1);
      AdsStag->Post();
    }
  }

  if (LgotStg && LgotStg->LgotTable->Active()) {
    dbf::Table& lg = *LgotStg->LgotTable;
    if (lg.State() != dbf::TableState::Browse) lg.Post();
    double ident = AccountIdent();
    lg.SetFilter(OldMode() ? tx::Format("Ident==%15.2f and Ident_pdr==%i", ident, pdr)
                           : core::IdentFilter(ident));
    lg.SetFiltered(true);
    std::vector<std::pair<dbf::Bookmark, int>> items;
    for (lg.First(); !lg.Eof(); lg.Next())
      items.emplace_back(lg.GetBookmark(), lg.FieldByName("IDENT_STG").AsInteger());
    for (auto& [mark, oldPeriod] : items) {
      auto it = newNumber.find(oldPeriod);
      if (it == newNumber.end() || it->second == oldPeriod) continue;
      lg.GotoBookmark(mark);
      lg.Edit();
      lg.FieldByName("IDENT_STG").SetAsInteger(it->second);
      lg.Post();
    }
  }
  AdsStag->First();
  FilterPreferentialItems();
}

void TFrmStg::PackServiceTables() {
  if (LgotStg) core::PackTable(*LgotStg->LgotTable);
  core::PackTable(*AdsStag);
}

void TFrmStg::N1Click() {
  if (AddServicePeriod()) records::FocusNewPeriod(*this);
}

void TFrmStg::N2Click() {
  if (!AdsStag->Active() || AdsStag->IsEmpty()) return;
  if (vcl::MessageBox("Вы действительно хотите удалить запись о стаже?", "Подтверждение",
                      vcl::MB_OKCANCEL) != vcl::IDOK)
    return;
  // The period, its preferential items, the count of periods and the numbers of those after
  // it change together: a program stopped half way leaves them all as they were or all
  // changed. The period leaves its file after its items have left theirs. The account list,
  // whose count of periods changes, is had first, as every change of several tables has it.
  std::optional<dbf::WriteLock> list;
  if (!OldMode() && Spisok_ls && Spisok_ls->AdsSpsLs->Active()) list.emplace(*Spisok_ls->AdsSpsLs);
  dbf::Transaction tx(core::State().YearDir);
  tx.Lead(*AdsStag);
  DeleteServicePeriod();
  RenumberServicePeriods();
  tx.Commit();
}

void TFrmStg::N5Click() {
  dbf::Table& t = *AdsStag;
  if (t.State() != dbf::TableState::Browse) t.Post();
  std::string terr = t.FieldByName("TERR_USL").AsString();
  std::string osUsl = t.FieldByName("OS_USL").AsString();
  double rk = t.FieldByName("RK").AsFloat();
  std::string osnStag = t.FieldByName("OSN_STAG").AsString();
  int stag1 = t.FieldByName("STAG1").AsInteger();
  int stag2 = t.FieldByName("STAG2").AsInteger();
  std::string stag3 = t.FieldByName("STAG3").AsString();
  std::string osnVsl = t.FieldByName("OSN_VSL").AsString();
  int vsl1 = t.FieldByName("VSL1").AsInteger();
  int vsl2 = t.FieldByName("VSL2").AsInteger();
  double vsl3 = t.FieldByName("VSL3").AsFloat();
  std::string pozSps = t.FieldByName("POZ_SPS").AsString();
  if (!AddServicePeriod()) return;
  t.Edit();
  t.FieldByName("TERR_USL").SetAsString(terr);
  t.FieldByName("OS_USL").SetAsString(osUsl);
  t.FieldByName("RK").SetAsFloat(rk);
  t.FieldByName("OSN_STAG").SetAsString(osnStag);
  t.FieldByName("STAG1").SetAsInteger(stag1);
  t.FieldByName("STAG2").SetAsInteger(stag2);
  t.FieldByName("STAG3").SetAsString(stag3);
  t.FieldByName("OSN_VSL").SetAsString(osnVsl);
  t.FieldByName("VSL1").SetAsInteger(vsl1);
  t.FieldByName("VSL2").SetAsInteger(vsl2);
  t.FieldByName("VSL3").SetAsFloat(vsl3);
  t.FieldByName("POZ_SPS").SetAsString(pozSps);
  t.Post();
  records::FocusNewPeriod(*this);  // the copy's dates are still to be typed
}

void TFrmStg::Button1Click() {
  records::ShowPreferentialItems(AdsStag, LgotStg);
  DBGridEh1->SetFocus();
}

void TFrmStg::N3Click() {
  DBGridEh1->SetFocus();
  SetModalResult(vcl::mrOk);
}

void TFrmStg::DBEdit1Change() { records::PostIfModified(AdsStag); }
void TFrmStg::Edit22Change() { records::PostIfModified(AdsStag); }
void TFrmStg::DBEdit3Change() { records::PostIfModified(AdsStag); }
void TFrmStg::DBEdit4Change() { records::PostIfModified(AdsStag); }
void TFrmStg::DBEdit5Change() { records::PostIfModified(AdsStag); }

void FilterServiceToAccount(int noCountCorrection) {
  if (!Spisok_ls || !Spisok_ls->AdsSpsLs->Active()) return;
  dbf::Table& accounts = *Spisok_ls->AdsSpsLs;
  const bool oldMode = Spisok_ls->OldServiceMode == 1;
  double ident = accounts.FieldByName("IDENT").AsFloat();
  std::string filter = core::IdentFilter(ident);
  if (oldMode) {
    // Before 2002 the periods belong to the current employer of the account.
    int employer = OrgForm && OrgForm->PodrTable->Active() ? OrgForm->PodrTable->FieldByName("POZ").AsInteger() : 0;
    filter = tx::Format("Ident==%15.2f and Ident_pdr==%i", ident, employer);
  }
  if (!FrmStg) return;
  dbf::Table& stag = *FrmStg->AdsStag;
  // The periods' and items' controls show the new account once, not at every step here.
  dbf::ControlsHeld held{&stag, LgotStg ? LgotStg->LgotTable : nullptr};
  stag.SetFilter(filter);
  stag.SetFiltered(true);
  if (!stag.Active()) return;
  stag.SetFilterCountsRows(true);
  int count = static_cast<int>(stag.RecordCount());
  stag.SetFilterCountsRows(false);
  stag.First();
  if (accounts.IsEmpty() || oldMode || noCountCorrection != 0) return;
  if (count != accounts.FieldByName("COUNT_STG").AsInteger()) {
    accounts.Edit();
    accounts.FieldByName("COUNT_STG").SetAsInteger(count);
    accounts.Post();
  }
}

void ShowServiceEditorOfAccount() {
  if (!Spisok_ls) return;
  if (Spisok_ls->AdsSpsLs->IsEmpty()) {
    vcl::MessageBox("Нет ни одного ЛС!", "Подтверждение", vcl::MB_OK);
    return;
  }
  vcl::Form* editor = core::State().ReportYear > 2022 ? static_cast<vcl::Form*>(FrmStg1)
                                                     : static_cast<vcl::Form*>(FrmStg);
  if (!editor || !FrmStg) return;
  const bool ok = editor->ShowModal() == vcl::mrOk;
  dbf::Table& stag = *FrmStg->AdsStag;
  if (!stag.Active() || stag.State() == dbf::TableState::Browse) return;
  if (ok)
    stag.Post();
  else
    stag.Cancel();
}
