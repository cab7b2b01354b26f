#include "ledgers/FormSpsBudg.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "ledgers/BudgetRecords.h"
#include "ledgers/FormAddBudg.h"
#include "ledgers/FormBudgDay.h"
#include "ledgers/FormSumBud.h"
#include "platform/os/error.h"
#include "platform/vcl/application.h"

TFormSpsBudg* FormSpsBudg = nullptr;

namespace {

bool HasRecord(dbf::Table& b) { return b.Active() && !b.IsEmpty(); }

double CurrentIdent() { return Spisok_ls ? Spisok_ls->AdsSpsLs->FieldByName("IDENT").AsFloat() : 0; }

// Keeps a changed row of a dialog's grid; a row added and left untouched is dropped.
void SettleLines(dbf::Table& t) {
  if (!t.Active() || t.State() == dbf::TableState::Browse) return;
  if (t.Modified())
    t.Post();
  else
    t.Cancel();
}

// The commands on a record take that record's rows only, also for a record numbered 0
// (the whole-month filter is for the import, which replaces a month at once).
void ShowRecordLines(vcl::Form* dialog, dbf::Table& budg, dbf::Table& lines) {
  if (!dialog || !HasRecord(budg) || !lines.Active()) return;
  ledgers::FilterRecordRows(lines, CurrentIdent(), budg.FieldByName("MONTH").AsInteger(),
                            budg.FieldByName("POZ").AsInteger());
  dialog->ShowModal();
  SettleLines(lines);
}

}  // namespace

TFormSpsBudg::TFormSpsBudg()
    : AppForm("FormSpsBudg",
              "Сведения о заработной плате и условиях осуществления деятельности работников "
              "государственных (муниципальных) учреждений ") {
  SetHelpTopic(10);
  SetCentered(true);
  SetBounds(0, 0, 1100, 460);
  Budg = AddTable("Budg");
  SumBud = AddTable("SumBud");
  ChsBud = AddTable("ChsBud");
  DataSource1 = Add<vcl::DataSource>("DataSource1", Budg);

  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetDataSource(DataSource1);
  DBGridEh1->SetReadOnly(true);
  DBGridEh1->SetRowSelect(true);
  DBGridEh1->SetAlign(vcl::Align::Client);
  struct Col {
    const char* field;
    const char* title;
    int width;
  };
  const Col cols[] = {{"MONTH", "Мес.", 40},
                      {"DATA_N", "Период работы|Дата начала", 80},
                      {"DATA_F", "Период работы|Дата  окончания", 80},
                      {"OTDEL", "Отдел", 140},
                      {"DOLG", "Код должности", 80},
                      {"KAT_P", "Код категории", 70},
                      {"ZVAN", "Звание|Степень", 55},
                      {"ZVAN_N", "Звание|Название", 65},
                      {"ZVAN_P", "Звание|Поч.звание", 65},
                      {"SPEC_U", "Спец.условия|Код", 55},
                      {"SPEC_N", "Спец.условия|Значение", 60},
                      {"DOG", "Договор|Вид", 45},
                      {"DOG_D", "Договор|Срок", 45},
                      {"KVAL", "Квал.группа", 70},
                      {"KVALU", "Квал.Уровень", 60},
                      {"VRED", "Вредность опасность", 70},
                      {"KVALK", "Категория", 60},
                      {"STVK", "Штат. единица", 60},
                      {"TRUD", "Система оплаты труда", 70},
                      {"BASE", "Фикс.часть по труд.договору", 90},
                      {"CHAS", "Кол-во раб.часов|Норма", 60},
                      {"CHAS_R", "Кол-во раб.часов|Факт", 60}};
  for (const Col& c : cols) DBGridEh1->AddColumn(c.field, c.title, c.width);

  PopupMenu1 = Add<vcl::PopupMenu>("PopupMenu1");
  N1 = PopupMenu1->Add("N1", "Изменить", "F4");
  N2 = PopupMenu1->Add("N2", "Суммы");
  N3 = PopupMenu1->Add("N3", "Спец.чаасы");
  N4 = PopupMenu1->Add("N4", "Удалить");
  N5 = PopupMenu1->Add("N5", "Скопировать");
  DBGridEh1->SetPopupMenu(PopupMenu1);

  N1->OnClick = [this] { N1Click(); };
  N2->OnClick = [this] { N2Click(); };
  N3->OnClick = [this] { N3Click(); };
  N4->OnClick = [this] { N4Click(); };
  N5->OnClick = [this] { N5Click(); };
  OnCreate = [this] { FormCreate(); };
}

void TFormSpsBudg::FormCreate() {
  const auto& st = core::State();
  // A table that cannot be set up is reported and stays closed; the year still opens.
  try {
    ledgers::OpenBudgetRecords(*Budg, st.ReportYear, st.YearDir, st.ProgramDir);
    ledgers::OpenBudgetLines(*SumBud, "sum_bud.dbf", "sum_bd1");
    ledgers::OpenBudgetLines(*ChsBud, "chs_bud.dbf", "chs_bd1");
  } catch (const dbf::Error& e) {
    vcl::MessageBox(e.what(), "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
  } catch (const os::Error& e) {
    vcl::MessageBox(e.what(), "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
  }
}

void TFormSpsBudg::FilterBudgetRecords() {
  if (!Budg->Active()) return;
  Budg->SetFilter(core::IdentFilter(CurrentIdent()));
  Budg->SetFiltered(true);
}

void TFormSpsBudg::FilterBudgetSums(int position) {
  if (!SumBud->Active() || !Budg->Active()) return;
  ledgers::FilterBudgetRows(*SumBud, CurrentIdent(), Budg->FieldByName("MONTH").AsInteger(), position);
}

void TFormSpsBudg::FilterBudgetHours(int position) {
  if (!ChsBud->Active() || !Budg->Active()) return;
  ledgers::FilterBudgetRows(*ChsBud, CurrentIdent(), Budg->FieldByName("MONTH").AsInteger(), position);
}

void TFormSpsBudg::N1Click() {
  if (FormAddBudg && HasRecord(*Budg)) FormAddBudg->EditBudgetRecord(1);
}

void TFormSpsBudg::N2Click() { ShowRecordLines(FormSumBud, *Budg, *SumBud); }

void TFormSpsBudg::N3Click() { ShowRecordLines(FormBudgDay, *Budg, *ChsBud); }

void TFormSpsBudg::N4Click() {
  if (!HasRecord(*Budg)) return;
  if (vcl::MessageBox("Вы действительно хотите удалить запись?", "Подтверждение",
                      vcl::MB_OKCANCEL) != vcl::IDOK)
    return;
  const double ident = CurrentIdent();
  const int month = Budg->FieldByName("MONTH").AsInteger();
  const int poz = Budg->FieldByName("POZ").AsInteger();
  for (dbf::Table* t : {SumBud, ChsBud}) {
    if (!t->Active()) continue;
    ledgers::FilterRecordRows(*t, ident, month, poz);
    ledgers::DeleteShownRows(*t);
  }
  Budg->Delete();
}

void TFormSpsBudg::N5Click() {
  if (FormAddBudg && HasRecord(*Budg)) FormAddBudg->EditBudgetRecord(0);
}
