#include "ledgers/FormpPlPor.h"

#include "app/Spisok_ls.h"
#include "app/core/program_state.h"
#include "app/core/tables.h"
#include "ledgers/FormEditPoruch.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

TFormpPlPor* FormpPlPor = nullptr;

TFormpPlPor::TFormpPlPor() : AppForm("FormpPlPor", "Список платежных поручений") {
  SetCentered(true);
  PlatTable = AddTable("PlatTable");
  DataSource1 = Add<vcl::DataSource>("DataSource1", PlatTable);

  PopupMenu1 = Add<vcl::PopupMenu>("PopupMenu1");
  N1 = PopupMenu1->Add("N1", "Добавить", "F7");
  N2 = PopupMenu1->Add("N2", "Изменить", "F4");
  MainMenu1 = Add<vcl::MainMenu>("MainMenu1");
  N3 = MainMenu1->Add("N3", "Добавить");
  N4 = MainMenu1->Add("N4", "Изменить");
  N5 = MainMenu1->Add("N5", "Выход");

  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetDataSource(DataSource1);
  DBGridEh1->AddColumn("NOMER", "Номер платежного поручения", 200);
  DBGridEh1->AddColumn("DATE", "Дата|Платежного поручения", 160);
  DBGridEh1->AddColumn("DATE_ISP", "Дата|Исполнения поручения", 160);
  DBGridEh1->AddColumn("SUMMA", "Сумма", 110).displayFormat = "#0.00";
  DBGridEh1->AddColumn("PACHK", "П", 30);
  DBGridEh1->AddColumn("DATE_P", "Дата обработки", 120);
  DBGridEh1->SetReadOnly(true);
  DBGridEh1->SetRowSelect(true);
  DBGridEh1->SetAlign(vcl::Align::Client);
  DBGridEh1->SetPopupMenu(PopupMenu1);
  SetBounds(0, 0, 820, 400);

  // Each menu item does what its caption says.
  N1->OnClick = N3->OnClick = [this] { EditPaymentOrder(OrderEdit::Add); };
  N2->OnClick = N4->OnClick = [this] { EditPaymentOrder(OrderEdit::Change); };
  N5->OnClick = [this] { N5Click(); };
  DBGridEh1->OnKeyDown = [this](vcl::Word& key, vcl::ShiftState shift) { DBGridEh1KeyDown(key, shift); };
  PlatTable->BeforeOpen = [this](dbf::Table&) { PlatTableBeforeOpen(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
}

void TFormpPlPor::FormCreate() { PlatTable->Open(); }

void TFormpPlPor::FormShow() {
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}

void TFormpPlPor::PlatTableBeforeOpen() {
  core::CopyTemplateIfMissing("plat.dbf", core::State().YearDir);
  core::PointAt(*PlatTable, core::State().YearDir, "plat.dbf");
}

void TFormpPlPor::DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState) {
  if (key == vcl::VK_ESCAPE) {
    SetModalResult(vcl::mrCancel);
    key = 0;
  } else if (key == vcl::VK_F10) {
    SetModalResult(vcl::mrOk);
    key = 0;
  }
}

void TFormpPlPor::N5Click() { SetModalResult(vcl::mrOk); }

bool TFormpPlPor::EditPaymentOrder(OrderEdit mode) {
  if (!FormEditPoruch || !PlatTable->Active()) return false;
  TFormEditPoruch& dlg = *FormEditPoruch;
  dbf::Table& t = *PlatTable;
  if (mode == OrderEdit::Change && t.IsEmpty()) return false;
  dlg.EditNomer->SetReadOnly(false);
  if (mode == OrderEdit::Add) {
    dlg.EditNomer->SetText("");
    dlg.EditSum->SetValue(0);
    dlg.DatePlat->SetDate(tx::Date::Today());
    dlg.DateIsp->SetDate(tx::Date::Today());
  } else {
    dlg.EditNomer->SetText(t.FieldByName("NOMER").AsString());
    dlg.EditSum->SetValue(t.FieldByName("SUMMA").AsFloat());
    dlg.DatePlat->SetDate(t.FieldByName("DATE").AsDate());
    dlg.DateIsp->SetDate(t.FieldByName("DATE_ISP").AsDate());
    // Only an order without a number may get one.
    if (!tx::Trim(dlg.EditNomer->Text()).empty()) dlg.EditNomer->SetReadOnly(true);
  }
  for (;;) {
    if (dlg.ShowModal() != vcl::mrOk) return false;
    if (mode == OrderEdit::Change || !tx::Trim(dlg.EditNomer->Text()).empty()) break;
    vcl::MessageBox("Не заполнен номер платежного поручения!! ", "Сообщение", vcl::MB_OK);
  }
  if (mode == OrderEdit::Change) {
    t.Edit();
  } else {
    t.Append();
    t.FieldByName("PACHK").SetAsBoolean(false);
  }
  t.FieldByName("NOMER").SetAsString(dlg.EditNomer->Text());
  t.FieldByName("SUMMA").SetAsFloat(dlg.EditSum->Value());
  t.FieldByName("DATE").SetAsDate(dlg.DatePlat->Date());
  t.FieldByName("DATE_ISP").SetAsDate(dlg.DateIsp->Date());
  t.Post();
  return true;
}
