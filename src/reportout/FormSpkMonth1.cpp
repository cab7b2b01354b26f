#include "reportout/FormSpkMonth1.h"

#include "reportout/DialogParts.h"
#include "reportout/PerOtch.h"

TFormSpkMonth1* FormSpkMonth1 = nullptr;

TFormSpkMonth1::TFormSpkMonth1() : AppForm("FormSpkMonth1", "Период для СЗВ--ТД") {
  SetCentered(true);
  Label1 = Add<vcl::Label>("Label1", "Отчетный месяц");
  ComboBox1 = reportout::AddChoiceList(*this, "ComboBox1", reportout::MonthNames());
  RadioGroup1 = Add<vcl::RadioGroup>("RadioGroup1", " Кого сбрасывать ");
  RadioGroup1->SetItems({"Всех с кадровыми мероприятиями за месяц",
                         "Всех с отмеченными  кадровыми мероприятиями "});
  RadioGroup1->SetItemIndex(1);
  reportout::AddDateRow(*this, Label2, DateEdit1);
  reportout::AddFolderRows(*this, Label4, DirectoryEdit1, CheckBox1);
  reportout::AddAnswerPanel(*this, StPan, Button5, "Button5", Button6, "Button6");

  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
  Button5->OnClick = [this] { Button5Click(); };
}

void TFormSpkMonth1::FormShow() {
  reportout::ShowExportFolder(*DirectoryEdit1, SavedCurrentDir);
  DateEdit1->SetDate(tx::Date::Today());
}

void TFormSpkMonth1::FormClose(vcl::CloseAction&) { reportout::RestoreCurrentFolder(SavedCurrentDir); }

void TFormSpkMonth1::Button5Click() {
  if (PerOtch) PerOtch->DateEdit1->SetDate(DateEdit1->Date());
}
