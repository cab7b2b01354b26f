#include "reportout/FormSpkRsv.h"

#include "platform/text/strings.h"
#include "reportout/Card.h"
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
  RadioGroup1 = Add<vcl::RadioGroup>("RadioGroup1", " Период отчета ");
  RadioGroup1->SetItems(reportout::QuarterItems());
  RadioGroup1->SetItemIndex(0);
  Label2 = Add<vcl::Label>("Label2", "Текущая дата");
  DateEdit1 = Add<vcl::DateEdit>("DateEdit1");
  Label1 = Add<vcl::Label>("Label1", "Номер справки");
  CSpinEdit1 = Add<vcl::SpinEdit>("CSpinEdit1");
  CSpinEdit1->SetRange(1, 60000);
  CSpinEdit1->SetValue(1);
  Label3 = Add<vcl::Label>("Label3", "Номер корректировки");
  CSpinEdit2 = Add<vcl::SpinEdit>("CSpinEdit2");
  CSpinEdit2->SetRange(0, 60000);
  CheckBox2 = Add<vcl::CheckBox>("CheckBox2", "Реорганизация");
  CheckBox3 = Add<vcl::CheckBox>("CheckBox3", "Корректировка кадровых данных");
  CheckBox1 = Add<vcl::CheckBox>("CheckBox1", "Отдельный каталог");
  CheckBox1->Hide();
  DirectoryEdit1 = Add<vcl::DirectoryEdit>("DirectoryEdit1");
  DirectoryEdit1->Hide();
  StPan = Add<vcl::Panel>("StPan");
  StPan->SetAlign(vcl::Align::Bottom);
  Button5 = Add<vcl::Button>(StPan, "Button5", "Продолжить");
  Button5->SetDefault(true);
  Button5->SetModalResult(vcl::mrOk);
  Button6 = Add<vcl::Button>(StPan, "Button6", "Отказаться");
  Button6->SetCancel(true);
  Button6->SetModalResult(vcl::mrCancel);

  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
  CSpinEdit2->OnChange = [this] { CSpinEdit2Change(); };
  Button5->OnClick = [this] { Button5Click(); };
}

void TFormSpkRsv::FormShow() {
  DirectoryEdit1->SetText(tx::TrimRight(reportout::CardField("EXPORT")));
  SavedCurrentDir = reportout::CurrentFolderText();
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
