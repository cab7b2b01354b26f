#include "ledgers/FormKorrSum.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/text/strings.h"

TFormKorrSum* FormKorrSum = nullptr;

namespace {

const char* const kBase = "Входящая в базу для  начисления страховых взносов|";
const char* const kExtra = "Сведения о доначисленных страховых взносах|";
const char* const kPaid = "Сведения об уплаченных страховых взносах|";

std::vector<std::string> MonthList(bool withEmpty) {
  std::vector<std::string> out;
  if (withEmpty) out.push_back("");
  for (int m = 1; m <= 12; ++m) out.push_back(std::to_string(m));
  return out;
}

double CurrentIdent() {
  return Spisok_ls ? Spisok_ls->AdsSpsLs->FieldByName("IDENT").AsFloat() : 0;
}

// A new row holds the account until something is typed into it; only then is it kept, so a
// row added and left empty never reaches the table (it had month 0 and showed as a blank row).
void AppendRow(dbf::Table* t) {
  if (!t || !t->Active()) return;
  if (ledgers::NewCorrectionUntouched(*t)) return;  // the new row nothing was typed into yet
  t->Append();
  t->FieldByName("IDENT").SetAsFloat(CurrentIdent());
}

void DeleteCurrent(dbf::Table* t) {
  if (t) core::DeleteCurrentRow(*t);
}

}  // namespace

TFormKorrSum::TFormKorrSum()
    : AppForm("FormKorrSum",
              "Сведения о корректировке данных о заработке (вознаграждении), доходе, сумме выплат и "
              "иных вознаграждений, начисленных в пользу застрахованного лица") {
  SetHelpTopic(10);
  SetCentered(true);
  SetBounds(0, 0, 1240, 640);
  DataSource1 = Add<vcl::DataSource>("DataSource1");
  DataSource2 = Add<vcl::DataSource>("DataSource2");

  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetDataSource(DataSource1);
  DBGridEh1->AddColumn("MONTH", "Код месяца", 80).pickList = MonthList(false);
  DBGridEh1->AddColumn("SUMMA1", "Сумма выплат всего", 110);
  DBGridEh1->AddColumn("SUMMA2", std::string(kBase) + "не превышающую предельную|всего:", 150);
  DBGridEh1->AddColumn("SUMMA3", std::string(kBase) +
                                     "не превышающую предельную|В том числе  по гражданско-правовым  договорам", 150);
  DBGridEh1->AddColumn("SUMMA4", std::string(kBase) + "превышающую предельную|всего:", 150);
  DBGridEh1->AddColumn("SUMMA5", std::string(kBase) +
                                     "превышающую предельную|В том числе  по гражданско-правовым  договорам", 150);
  DBGridEh1->AddColumn("SUMMA6", std::string(kExtra) + "Уплачиваемые страхователем", 170);
  DBGridEh1->AddColumn("SUMMA7", std::string(kExtra) + "Уплачиваемые из заработка ЗЛ", 150);
  DBGridEh1->AddColumn("SUMMA8", std::string(kPaid) + "На  страховую пенсию", 100).visible = false;
  DBGridEh1->AddColumn("UPL2", std::string(kPaid) + "На накопительную пенсию", 100).visible = false;
  for (auto& c : DBGridEh1->Columns())
    if (c.fieldName != "MONTH") c.displayFormat = "#0.00";
  Button1 = Add<vcl::Button>("Button1", "Добавить");
  Button2 = Add<vcl::Button>("Button2", "Удалить");

  Panel1 = Add<vcl::Panel>("Panel1");
  DBGridEh2 = Add<vcl::DBGrid>(Panel1, "DBGridEh2");
  DBGridEh2->SetDataSource(DataSource2);
  DBGridEh2->AddColumn("MONTH", "Код месяца", 80).pickList = MonthList(true);
  DBGridEh2->AddColumn("TYP", "Код специальной оценки условий труда", 150).pickList = {"В3.1", "В3.2", "В3.3",
                                                                                       "В3.4", "О4"};
  DBGridEh2->AddColumn("SUMMA1",
                       "Сумма выплат и иных вознаграждений в пользу застрахованного лица, занятого на "
                       "видах работ, указанных в пункте 1 части 1 статьи 30 Федерального закона от 28 "
                       "декабря 2013 года № 400-ФЗ «О страховых пенсиях»",
                       380)
      .displayFormat = "#0.00";
  DBGridEh2->AddColumn("SUMMA2",
                       "Сумма выплат и иных вознаграждений в пользу застрахованного лица, занятого на "
                       "видах работ, указанных в пунктах 2-18 части 1 статьи 30 Федерального закона от "
                       "28 декабря 2013 года № 400-ФЗ «О страховых пенсиях»",
                       380)
      .displayFormat = "#0.00";
  Button3 = Add<vcl::Button>(Panel1, "Button3", "Добавить");
  Button4 = Add<vcl::Button>(Panel1, "Button4", "Удалить");

  Button6 = Add<vcl::Button>("Button6", "Продолжить");
  Button6->SetModalResult(vcl::mrCancel);
  Button6->SetCancel(true);

  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  // Insert, and Down on the last row, add a row as the grid's "Добавить" does.
  DBGridEh1->OnAddRow = [this] { Button1Click(); };
  DBGridEh2->OnAddRow = [this] { Button3Click(); };
  // Down on a new row nothing was typed into keeps it the only new one (the grid would post
  // it before adding the next).
  for (vcl::DBGrid* g : {DBGridEh1, DBGridEh2}) {
    g->OnKeyDown = [g](vcl::Word& key, vcl::ShiftState shift) {
      dbf::Table* t = g->Table();
      if (key == vcl::VK_DOWN && shift == vcl::ssNone && t && ledgers::NewCorrectionUntouched(*t)) key = 0;
    };
  }
  Button4->OnClick = [this] { Button4Click(); };
  Button6->OnClick = [this] { Button6Click(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
}

void TFormKorrSum::FormShow() {
  DataSource1->SetDataSet(Spisok_ls ? Spisok_ls->KorrTable2017 : nullptr);
  DataSource2->SetDataSet(Spisok_ls ? Spisok_ls->KorrDopTable : nullptr);
  ApplyYear(core::State().ReportYear);
}

void TFormKorrSum::ApplyYear(int y) {
  vcl::GridColumn* c6 = DBGridEh1->ColumnByField("SUMMA6");
  vcl::GridColumn* c7 = DBGridEh1->ColumnByField("SUMMA7");
  if (y < 2002) {
    c6->title = std::string(kExtra) + "Уплачиваемые страхователем";
    c7->title = std::string(kExtra) + "Уплачиваемые из заработка ЗЛ";
    c7->visible = true;
  } else if (y <= 2013) {
    c6->title = std::string(kExtra) + "На страховую пенсию";
    c7->title = std::string(kExtra) + "На накопительную пенсию";
    c7->visible = true;
  } else {
    c6->title = std::string(kExtra) +
                "По тарифу страховых взносов на сумму выплат и иных вознаграждений, входящих в "
                "базу, не превышающую предельную";
    c7->visible = false;
  }
  DBGridEh1->ColumnsChanged();
  Panel1->SetVisible(y >= 2013 && y <= 2016);
}

void TFormKorrSum::FormClose(vcl::CloseAction&) {
  // However the dialog is left, what was typed is kept, as "Продолжить" keeps it.
  if (!Spisok_ls) return;
  ledgers::SettleCorrectionEdits(*Spisok_ls->KorrTable2017);
  ledgers::SettleCorrectionEdits(*Spisok_ls->KorrDopTable);
}

void TFormKorrSum::Button1Click() { AppendRow(DataSource1->DataSet()); }

void TFormKorrSum::Button2Click() { DeleteCurrent(DataSource1->DataSet()); }

void TFormKorrSum::Button3Click() { AppendRow(DataSource2->DataSet()); }

void TFormKorrSum::Button4Click() { DeleteCurrent(DataSource2->DataSet()); }

void TFormKorrSum::Button6Click() {
  if (!Spisok_ls) return;
  ledgers::SettleCorrectionEdits(*Spisok_ls->KorrTable2017);
  ledgers::SettleCorrectionEdits(*Spisok_ls->KorrDopTable);
}

namespace ledgers {

bool FilterEarningsCorrections() {
  if (!Spisok_ls) return true;
  const std::string filter = core::IdentFilter(CurrentIdent());
  for (dbf::Table* t : {Spisok_ls->KorrTable2017, Spisok_ls->KorrDopTable}) {
    if (!t->Active()) continue;
    t->SetFilter(filter);
    t->SetFiltered(true);
    t->SetFilterCountsRows(true);
  }
  return true;
}

bool NewCorrectionUntouched(dbf::Table& t) {
  if (!t.Active() || t.State() != dbf::TableState::Insert) return false;
  for (int i = 0; i < t.DataFieldCount(); ++i) {
    dbf::Field& f = t.FieldAt(i);
    if (!tx::EqualsNoCase(f.Name(), "IDENT") && !f.IsNull()) return false;
  }
  return true;
}

void SettleCorrectionEdits(dbf::Table& t) {
  if (!t.Active() || t.State() == dbf::TableState::Browse) return;
  if (t.Modified() && !NewCorrectionUntouched(t))
    t.Post();
  else
    t.Cancel();
}

}  // namespace ledgers
