#include "reportout/PerOtchDataPchk.h"

#include "reportout/DialogParts.h"
#include "reportout/PerOtch.h"

TPerOtchDataPchk* PerOtchDataPchk = nullptr;

TPerOtchDataPchk::TPerOtchDataPchk() : AppForm("PerOtchDataPchk", "Номер пачки") {
  SetCentered(true);
  reportout::AddDateRow(*this, Label2, DateEdit1);
  reportout::AddNumberRow(*this, "Номер справки", Label1, CSpinEdit1);
  reportout::AddAnswerPanel(*this, StPan, Button5, "Button5", Button6, "Button6");

  OnShow = [this] { FormShow(); };
  Button5->OnClick = [this] { Button5Click(); };
}

void TPerOtchDataPchk::FormShow() {
  // The single packs set PerOtch's mode 1 and ask here instead: the mode is used up.
  if (PerOtch) PerOtch->ReportDialogMode = 0;
  DateEdit1->SetDate(tx::Date::Today());
}

void TPerOtchDataPchk::Button5Click() {
  if (!PerOtch) return;
  PerOtch->DateEdit1->SetDate(DateEdit1->Date());
  PerOtch->CSpinEdit1->SetValue(CSpinEdit1->Value());
  PerOtch->XMLGroup->SetItemIndex(1);
  PerOtch->ItogCheck->SetChecked(false);
}
