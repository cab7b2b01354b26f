#include "tax/FormOkat.h"

#include "core/account_list.h"
#include "core/tables.h"
#include "platform/vcl/application.h"
#include "tax/FormNal.h"

TFormOkat* FormOkat = nullptr;

namespace tax {

std::string DefaultKbk(int group, bool resident) {
  const core::RateGroup* g = core::RateGroupOf(group);
  if (!g) return "";
  const char* kbk = !resident && g->shareKbkNonResident ? g->shareKbkNonResident : g->shareKbk;
  return kbk ? kbk : "";
}

}  // namespace tax

namespace {

dbf::Table* Account(TFormOkat* form) {
  if (!form || !Spisok_ls || !Spisok_ls->AdsSpsLs->Active()) return nullptr;
  return Spisok_ls->AdsSpsLs;
}

}  // namespace

TFormOkat::TFormOkat() : AppForm("FormOkat", "ОКАТО") {
  OkatTable = AddTable("OkatTable");
  DataSource1 = Add<vcl::DataSource>("DataSource1", OkatTable);
  GridOkato = Add<vcl::DBGrid>("GridOkato");
  GridOkato->SetAlign(vcl::Align::Client);
  GridOkato->SetDataSource(DataSource1);
  GridOkato->AddColumn("OKATO", "ОКАТО", 110);
  GridOkato->AddColumn("NALOG", "Налог", 110);
  GridOkato->AddColumn("KBK", "КБК", 170);
  PopupMenu1 = Add<vcl::PopupMenu>("PopupMenu1");
  N1 = PopupMenu1->Add("N1", "Добавить");
  N2 = PopupMenu1->Add("N2", "Удалить");
  GridOkato->SetPopupMenu(PopupMenu1);

  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  N1->OnClick = [this] { N1Click(); };
  GridOkato->OnAddRow = [this] { N1Click(); };  // Insert, and Down on the last row
  N2->OnClick = [this] { N2Click(); };
  GridOkato->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { GridOkatoKeyDown(k, s); };
}

void TFormOkat::FormCreate() { core::OpenYearTable(*OkatTable, "OKATO.DBF"); }

int TFormOkat::CurrentGroup() const { return FormNal ? FormNal->DoxControl->TabIndex() : 0; }

void TFormOkat::FormShow() {
  CountOkatoSplitRows(this, CurrentGroup());
  GridOkato->SetReadOnly(OkatoSplitCount == 0);
}

void TFormOkat::N1Click() {
  AppendOkatoSplitRow(this);
  GridOkato->SetReadOnly(false);
}

void TFormOkat::N2Click() {
  if (OkatTable->Active() && !OkatTable->IsEmpty()) OkatTable->Delete();
  CountOkatoSplitRows(this, CurrentGroup());
  GridOkato->SetReadOnly(OkatoSplitCount == 0);
}

void TFormOkat::GridOkatoKeyDown(vcl::Word& key, vcl::ShiftState shift) {
  // Only a key that would type into the empty grid or go down to a new row is answered so;
  // Esc, F1 and the other moving keys keep their work.
  if (!GridOkato->ReadOnly() || (!vcl::KeyTypes(key, shift) && key != vcl::VK_DOWN)) return;
  vcl::MessageBox("Добавьте ОКАТО!Правая клавиша мыши!", "Подтверждение", vcl::MB_OK);
  key = 0;
}

void FilterOkatoSplitToAccount(TFormOkat* form, int group) {
  dbf::Table* acc = Account(form);
  if (!acc || !form->OkatTable->Active()) return;
  form->OkatTable->SetFilter(tax::PersonFilter(acc->FieldByName("IDENT").AsFloat(), group));
  form->OkatTable->SetFiltered(true);
}

void CountOkatoSplitRows(TFormOkat* form, int group) {
  if (!form) return;
  form->OkatoSplitCount = 0;
  if (!Account(form)) return;
  FilterOkatoSplitToAccount(form, group);
  dbf::Table& t = *form->OkatTable;
  for (t.First(); !t.Eof(); t.Next()) ++form->OkatoSplitCount;
  t.First();
}

void AppendOkatoSplitRow(TFormOkat* form) {
  dbf::Table* acc = Account(form);
  if (!acc) return;
  const int group = form->CurrentGroup();
  dbf::Table& t = *form->OkatTable;
  t.Append();
  t.FieldByName("IDENT").SetAsFloat(acc->FieldByName("IDENT").AsFloat());
  t.FieldByName("PRZ").SetAsInteger(group);
  t.FieldByName("KBK").SetAsString(tax::DefaultKbk(group, acc->FieldByName("REZ").AsBoolean()));
  t.Post();
}
