#include "reportout/FormSpkMonth1.h"

#include "reportout/PerOtch.h"

TFormSpkMonth1* FormSpkMonth1 = nullptr;

TFormSpkMonth1::TFormSpkMonth1() : ExportDialog("FormSpkMonth1", "Период для СЗВ--ТД") {
  Label1 = Add<vcl::Label>("Label1", "Отчетный месяц");
  ComboBox1 = reportout::AddChoiceList(*this, "ComboBox1", reportout::MonthNames());
  RadioGroup1 = Add<vcl::RadioGroup>("RadioGroup1", " Кого сбрасывать ");
  RadioGroup1->SetItems({"Всех с кадровыми мероприятиями за месяц",
                         "Всех с отмеченными  кадровыми мероприятиями "});
  RadioGroup1->SetItemIndex(1);
  AddExportRows();

  OnShow = [this] { FormShow(); };
  Button5->OnClick = [this] { Button5Click(); };
}

void TFormSpkMonth1::FormShow() {
  ShowExportRows();
}

void TFormSpkMonth1::Button5Click() {
  if (PerOtch) PerOtch->DateEdit1->SetDate(DateEdit1->Date());
}
