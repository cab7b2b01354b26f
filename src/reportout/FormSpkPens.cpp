#include "reportout/FormSpkPens.h"

#include "reportout/DialogParts.h"

TFormSpkPens* FormSpkPens = nullptr;

TFormSpkPens::TFormSpkPens() : AppForm("FormSpkPens", "Суммы для пенсии") {
  SetCentered(true);
  RadioGroup1 = Add<vcl::RadioGroup>("RadioGroup1", "");
  RadioGroup1->SetItems({"За весь период", "Полные месяцы до выхода пенсию",
                         "Месяцы включая выход на пенсию"});
  RadioGroup1->SetItemIndex(0);
  reportout::AddAnswerPanel(*this, StPan, Button1, "Button1", Button2, "Button2");
}
