#include "reportout/PerOtchDataPchk.h"

#include "reportout/PerOtch.h"

TPerOtchDataPchk* PerOtchDataPchk = nullptr;

TPerOtchDataPchk::TPerOtchDataPchk() : AppForm("PerOtchDataPchk", "Номер пачки") {
  SetCentered(true);
  Label2 = Add<vcl::Label>("Label2", "Текущая дата");
  DateEdit1 = Add<vcl::DateEdit>("DateEdit1");
  Label1 = Add<vcl::Label>("Label1", "Номер справки");
  CSpinEdit1 = Add<vcl::SpinEdit>("CSpinEdit1");
  CSpinEdit1->SetRange(1, 60000);
  CSpinEdit1->SetValue(1);
  StPan = Add<vcl::Panel>("StPan");
  StPan->SetAlign(vcl::Align::Bottom);
  Button5 = Add<vcl::Button>(StPan, "Button5", "Продолжить");
  Button5->SetDefault(true);
  Button5->SetModalResult(vcl::mrOk);
  Button6 = Add<vcl::Button>(StPan, "Button6", "Отказаться");
  Button6->SetCancel(true);
  Button6->SetModalResult(vcl::mrCancel);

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
