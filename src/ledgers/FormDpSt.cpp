#include "ledgers/FormDpSt.h"

#include "core/account_list.h"
#include "core/tables.h"
#include "ledgers/FormpPlPor.h"
#include "platform/vcl/application.h"

TFormDpSt* FormDpSt = nullptr;

TFormDpSt::TFormDpSt()
    : TYearListForm({"FormDpSt", "Добровольные страховые взносы", "DbrVzn", "dobr.dbf", "Удалить", "F8"}) {
  SetHelpTopic(10);
  DbrVzn = ListTable;
  DBGridEh1->AddColumn("NOMER", "Платежное поручение", 160).readOnly = true;
  DBGridEh1->AddColumn("SUM_R", "Сумма ДСВ|застрахованного лица", 180).displayFormat = "#0.00";
  DBGridEh1->AddColumn("SUM_S", "Сумма ДСВ|страхователя", 180).displayFormat = "#0.00";
  DBGridEh1->SetFrozenCols(1);
  SetBounds(0, 0, 560, 360);

  N1->OnClick = N3->OnClick = [this] { AddLine(); };
  // Insert adds a line as "Добавить" does; Down on the last row does not open the list of
  // payment orders.
  DBGridEh1->OnAddRow = [this] { AddLine(); };
  DBGridEh1->SetAppendOnDown(false);
  N2->OnClick = N4->OnClick = [this] { DeleteLine(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
}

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
