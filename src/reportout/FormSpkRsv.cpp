#include "reportout/FormSpkRsv.h"

#include "reportout/DialogParts.h"

TFormSpkRsv* FormSpkRsv = nullptr;

int RsvPeriodCodeOf(int quarter, bool reorganisation) {
  static const int plain[] = {21, 31, 33, 34};
  static const int reorg[] = {51, 52, 53, 90};
  if (quarter < 0 || quarter > 3) return -1;
  return reorganisation ? reorg[quarter] : plain[quarter];
}

TFormSpkRsv::TFormSpkRsv() : AppForm("FormSpkRsv", "РСВ-ИФНС") {
  SetCentered(true);
  reportout::AddQuarterGroup(*this, RadioGroup1);
  reportout::AddDateRow(*this, Label2, DateEdit1);
  reportout::AddNumberRow(*this, "Номер справки", Label1, CSpinEdit1);
  Label3 = Add<vcl::Label>("Label3", "Номер корректировки");
  CSpinEdit2 = Add<vcl::SpinEdit>("CSpinEdit2");
  CSpinEdit2->SetRange(0, 60000);
  CheckBox2 = Add<vcl::CheckBox>("CheckBox2", "Реорганизация");
  CheckBox3 = Add<vcl::CheckBox>("CheckBox3", "Корректировка кадровых данных");
  CheckBox1 = Add<vcl::CheckBox>("CheckBox1", "Отдельный каталог");
  CheckBox1->Hide();
  DirectoryEdit1 = Add<vcl::DirectoryEdit>("DirectoryEdit1");
  DirectoryEdit1->Hide();
  reportout::AddAnswerPanel(*this, StPan, Button5, "Button5", Button6, "Button6");

  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
  CSpinEdit2->OnChange = [this] { CSpinEdit2Change(); };
  Button5->OnClick = [this] { Button5Click(); };
}

void TFormSpkRsv::FormShow() {
  reportout::ShowExportFolder(*DirectoryEdit1, SavedCurrentDir);
  DateEdit1->SetDate(tx::Date::Today());
  CSpinEdit2->SetValue(0);
  CheckBox1->SetChecked(true);
  CheckBox2->SetChecked(false);
  RsvFirstMonth = 0;
  RsvMonthCount = 0;
  CheckBox3->Hide();
  CheckBox3->SetChecked(false);
}

void TFormSpkRsv::FormClose(vcl::CloseAction&) { reportout::RestoreCurrentFolder(SavedCurrentDir); }

void TFormSpkRsv::CSpinEdit2Change() { CheckBox3->SetVisible(CSpinEdit2->Value() > 0); }

void TFormSpkRsv::Button5Click() {
  int q = RadioGroup1->ItemIndex();
  RsvFirstMonth = q * 3 + 1;
  RsvMonthCount = 3;
  RsvPeriodCode = RsvPeriodCodeOf(q, CheckBox2->Checked());
}
