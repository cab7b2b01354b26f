#include "ledgers/Spisok_sum.h"

#include "app/Spisok_ls.h"
#include "platform/text/format.h"

TSpisok_sum* Spisok_sum = nullptr;

namespace {

const char* const kMonths[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                 "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

}  // namespace

TSpisok_sum::TSpisok_sum() : AppForm("Spisok_sum", "Список  сумм") {
  DataSource1 = Add<vcl::DataSource>("DataSource1", Spisok_ls ? Spisok_ls->AdsSpsLs : nullptr);
  auto calc = [this](vcl::Container* parent, const std::string& name, const std::string& field) {
    auto* e = Add<vcl::DBCalcEdit>(parent, name);
    e->SetDataSource(DataSource1);
    e->SetDataField(field);
    e->SetDisplayFormat("#0.00");
    return e;
  };

  auto* all = Add<vcl::GroupBox>(
      "GroupSumma", "Общие начисления ,учитываемые при назначении пенсии всего:");
  auto* sick = Add<vcl::GroupBox>(
      "GroupSumB",
      "в том числе по больничным листам(листам нетрудоспособности) и стипендии:");
  for (int m = 1; m <= 12; ++m) {
    Add<vcl::Label>(all, tx::Format("LabelMonth%i", m), kMonths[m - 1]);
    EditSumma[m - 1] = calc(all, tx::Format("EditSumma%i", m), tx::Format("SUMMA%i", m));
    Add<vcl::Label>(sick, tx::Format("LabelMonthB%i", m), kMonths[m - 1]);
    EditSumB[m - 1] = calc(sick, tx::Format("EditSumB%i", m), tx::Format("SUM_B%i", m));
  }
  Add<vcl::Label>(all, "LabelItog1", "Итого:");
  TextItog1 = Add<vcl::DBText>(all, "TextItog1");
  TextItog1->SetDataSource(DataSource1);
  TextItog1->SetDataField("itog1");
  Add<vcl::Label>(sick, "LabelItog2", "Итого:");
  TextItog2 = Add<vcl::DBText>(sick, "TextItog2");
  TextItog2->SetDataSource(DataSource1);
  TextItog2->SetDataField("itog2");

  auto* taxes = Add<vcl::GroupBox>("GroupTaxes",
                                   "Сумма налогов,рассчитанная в программе \"Тескарон\"");
  Add<vcl::Label>(taxes, "LabelNalStr", "Страховая");
  EditNalStr = calc(taxes, "EditNalStr", "NAL_STR");
  Add<vcl::Label>(taxes, "LabelNalNak", "Накопительная");
  EditNalNak = calc(taxes, "EditNalNak", "NAL_NAK");
  Add<vcl::Label>("LabelSum1", "Сумма фактически уплаченная\r\nзастрахованным лицом");
  EditSum1 = calc(this, "EditSum1", "SUM1");

  Button1 = Add<vcl::Button>("Button1", "Сохранить");
  Button1->SetDefault(true);
  Button1->SetModalResult(vcl::mrOk);
  Button2 = Add<vcl::Button>("Button2", "Отказаться");
  Button2->SetCancel(true);
  Button2->SetModalResult(vcl::mrCancel);

  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
}

// The window keeps its place between runs (in the program's ini file).
void TSpisok_sum::FormCreate() { SetKeepPlacement(true); }

void TSpisok_sum::FormShow() {
  dbf::Table* t = DataSource1->DataSet();
  if (!t || !t->Active()) return;
  auto f = [t](const char* name) { return t->FieldByName(name).AsString(); };
  SetCaption("Список сум: " + f("FAM") + "  " + f("IMA") + "  " + f("OTCH"));
}
