#include "ledgers/BudgetLinesForm.h"

#include "core/tables.h"
#include "ledgers/BudgetRecords.h"
#include "ledgers/FormSpsBudg.h"

TBudgetLinesForm::TBudgetLinesForm(const Kind& kind)
    : AppForm(kind.name, kind.caption),
      pickCaption_(kind.pickCaption),
      pickFile_(kind.pickFile),
      lines_(kind.lines) {
  SetCentered(true);
  SetBounds(0, 0, 420, 360);
  DataSource1 = Add<vcl::DataSource>("DataSource1");
  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetDataSource(DataSource1);
  DBGridEh1->SetAlign(vcl::Align::Client);
  DBGridEh1->AddColumn("KOD", "Код", 120);
  DBGridEh1->AddColumn("SUMMA", kind.amountTitle, 120).displayFormat = "#0.00";
  PopupMenu1 = Add<vcl::PopupMenu>("PopupMenu1");
  N1 = PopupMenu1->Add("N1", "Добавить");
  N2 = PopupMenu1->Add("N2", "Удалить");
  DBGridEh1->SetPopupMenu(PopupMenu1);
  DBGridEh1->OnKeyDown = [this](vcl::Word& key, vcl::ShiftState shift) { DBGridEh1KeyDown(key, shift); };
  N1->OnClick = [this] { N1Click(); };
  DBGridEh1->OnAddRow = [this] { N1Click(); };  // Insert, and Down on the last row
  N2->OnClick = [this] { N2Click(); };
  OnShow = [this] { FormShow(); };
}

dbf::Table* TBudgetLinesForm::Lines() const { return FormSpsBudg ? FormSpsBudg->*lines_ : nullptr; }

void TBudgetLinesForm::FormShow() { DataSource1->SetDataSet(Lines()); }

void TBudgetLinesForm::DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState) {
  if (key != vcl::VK_F3) return;
  key = 0;
  auto shown = DBGridEh1->ShownColumns();
  const int column = DBGridEh1->SelectedIndex();
  dbf::Table* t = DataSource1->DataSet();
  if (!t || !t->Active() || column < 0 || column >= static_cast<int>(shown.size()) ||
      shown[column].fieldName != "KOD")
    return;
  auto code = ledgers::PickBudgetCode(pickCaption_, pickFile_);
  if (!code) return;
  if (t->State() == dbf::TableState::Browse) t->Edit();
  if (DBGridEh1->SelectedIndex() == column) t->FieldByName("KOD").SetAsString(*code);
}

void TBudgetLinesForm::N1Click() {
  if (FormSpsBudg) ledgers::AppendBudgetLine(*Lines(), *FormSpsBudg->Budg);
}

void TBudgetLinesForm::N2Click() {
  if (dbf::Table* t = DataSource1->DataSet()) core::DeleteCurrentRow(*t);
}
