#include "reportout/FormSpkPens.h"

TFormSpkPens* FormSpkPens = nullptr;

TFormSpkPens::TFormSpkPens() : AppForm("FormSpkPens", "Суммы для пенсии") {
  SetCentered(true);
  RadioGroup1 = Add<vcl::RadioGroup>("RadioGroup1", "");
  RadioGroup1->SetItems({"За весь период", "Полные месяцы до выхода пенсию",
                         "Месяцы включая выход на пенсию"});
  RadioGroup1->SetItemIndex(0);
  StPan = Add<vcl::Panel>("StPan");
  StPan->SetAlign(vcl::Align::Bottom);
  Button1 = Add<vcl::Button>(StPan, "Button1", "Продолжить");
  Button1->SetDefault(true);
  Button1->SetModalResult(vcl::mrOk);
  Button2 = Add<vcl::Button>(StPan, "Button2", "Отказаться");
  Button2->SetCancel(true);
  Button2->SetModalResult(vcl::mrCancel);
}
