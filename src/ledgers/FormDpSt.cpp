#include "ledgers/FormDpSt.h"

#include "app/Spisok_ls.h"
#include "app/core/program_state.h"
#include "app/core/tables.h"
#include "ledgers/FormpPlPor.h"
#include "platform/vcl/application.h"

TFormDpSt* FormDpSt = nullptr;

TFormDpSt::TFormDpSt() : AppForm("FormDpSt", "Добровольные страховые взносы") {
  SetCentered(true);
  DbrVzn = AddTable("DbrVzn");
  DataSource1 = Add<vcl::DataSource>("DataSource1", DbrVzn);

  PopupMenu1 = Add<vcl::PopupMenu>("PopupMenu1");
  N1 = PopupMenu1->Add("N1", "Добавить", "F7");
  N2 = PopupMenu1->Add("N2", "Удалить", "F8");
  MainMenu1 = Add<vcl::MainMenu>("MainMenu1");
  N3 = MainMenu1->Add("N3", "Добавить");
  N4 = MainMenu1->Add("N4", "Удалить");
  N5 = MainMenu1->Add("N5", "Выход");

  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetDataSource(DataSource1);
  DBGridEh1->AddColumn("NOMER", "Платежное поручение", 160).readOnly = true;
  DBGridEh1->AddColumn("SUM_R", "Сумма ДСВ|застрахованного лица", 180).displayFormat = "#0.00";
  DBGridEh1->AddColumn("SUM_S", "Сумма ДСВ|страхователя", 180).displayFormat = "#0.00";
  DBGridEh1->SetFrozenCols(1);
  DBGridEh1->SetAlign(vcl::Align::Client);
  DBGridEh1->SetPopupMenu(PopupMenu1);
  SetBounds(0, 0, 560, 360);

  N1->OnClick = N3->OnClick = [this] { AddLine(); };
  N2->OnClick = N4->OnClick = [this] { DeleteLine(); };
  N5->OnClick = [this] { N5Click(); };
  DBGridEh1->OnKeyDown = [this](vcl::Word& key, vcl::ShiftState shift) { DBGridEh1KeyDown(key, shift); };
  DbrVzn->BeforeOpen = [this](dbf::Table&) { DbrVznBeforeOpen(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
}

void TFormDpSt::FormCreate() { DbrVzn->Open(); }

void TFormDpSt::FormShow() {
  FilterVoluntaryContributions(this);
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}

void TFormDpSt::FormClose(vcl::CloseAction&) {
  // A line still being typed is kept only when the window is left with OK.
  if (!DbrVzn->Active() || DbrVzn->State() == dbf::TableState::Browse) return;
  if (GetModalResult() == vcl::mrOk)
    DbrVzn->Post();
  else
    DbrVzn->Cancel();
}

void TFormDpSt::DbrVznBeforeOpen() {
  core::CopyTemplateIfMissing("dobr.dbf", core::State().YearDir);
  core::PointAt(*DbrVzn, core::State().YearDir, "dobr.dbf");
}

void TFormDpSt::DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState) {
  if (key == vcl::VK_ESCAPE) {
    SetModalResult(vcl::mrCancel);
    key = 0;
  } else if (key == vcl::VK_F10) {
    SetModalResult(vcl::mrOk);
    key = 0;
  }
}

void TFormDpSt::N5Click() { SetModalResult(vcl::mrOk); }

void TFormDpSt::AddLine() {
  if (!FormpPlPor || !Spisok_ls || !DbrVzn->Active()) return;
  if (FormpPlPor->ShowModal() != vcl::mrOk) return;
  dbf::Table& orders = *FormpPlPor->PlatTable;
  if (!orders.Active() || orders.IsEmpty()) return;
  const std::string nomer = orders.FieldByName("NOMER").AsString();
  if (DbrVzn->Locate("NOMER", {nomer})) {
    vcl::MessageBox("Перечисление по такому платежному поручению уже есть в списке !! ",
                    "Сообщение", vcl::MB_OK);
    return;
  }
  DbrVzn->Append();
  DbrVzn->FieldByName("IDENT").SetAsFloat(Spisok_ls->AdsSpsLs->FieldByName("IDENT").AsFloat());
  DbrVzn->FieldByName("NOMER").SetAsString(nomer);
  DBGridEh1->SetSelectedIndex(1);
}

void TFormDpSt::DeleteLine() { core::DeleteCurrentRow(*DbrVzn); }

void FilterVoluntaryContributions(TFormDpSt* form) {
  if (!form || !Spisok_ls) return;
  dbf::Table& t = *form->DbrVzn;
  t.SetFilter(core::IdentFilter(Spisok_ls->AdsSpsLs->FieldByName("IDENT").AsFloat()));
  t.SetFiltered(true);
}
