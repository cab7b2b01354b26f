#include "reportout/FormExpXML.h"

TFormExpXML* FormExpXML = nullptr;

TFormExpXML::TFormExpXML() : AppForm("FormExpXML", "Импорт пачки") {
  FormExpXML = this;
  SetCentered(true);
  auto* period = Add<vcl::Panel>("Panel1");
  Label17 = Add<vcl::Label>(period, "Label17", "За");
  Label18 = Add<vcl::Label>(period, "Label18", "");
  Label19 = Add<vcl::Label>(period, "Label19", "квартал");
  Label20 = Add<vcl::Label>(period, "Label20", "");
  Label21 = Add<vcl::Label>(period, "Label21", "года");
  Label1 = Add<vcl::Label>("Label1", "Номер пачки");
  Label2 = Add<vcl::Label>("Label2", "");
  Label3 = Add<vcl::Label>("Label3", "Количество документов");
  RxSpinEdit1 = Add<vcl::SpinEdit>("RxSpinEdit1");
  Label4 = Add<vcl::Label>("Label4", "Дата создания");
  DateEdit1 = Add<vcl::DateEdit>("DateEdit1");
  Label5 = Add<vcl::Label>("Label5", "Сумма взносов на страховую");
  Label6 = Add<vcl::Label>("Label6", "Начислено");
  RxCalcEdit1 = Add<vcl::CalcEdit>("RxCalcEdit1");
  Label7 = Add<vcl::Label>("Label7", "Уплачено");
  RxCalcEdit2 = Add<vcl::CalcEdit>("RxCalcEdit2");
  Label8 = Add<vcl::Label>("Label8", "Сумма взносов на накопительную");
  Label9 = Add<vcl::Label>("Label9", "Начислено");
  RxCalcEdit3 = Add<vcl::CalcEdit>("RxCalcEdit3");
  Label10 = Add<vcl::Label>("Label10", "Уплачено");
  RxCalcEdit4 = Add<vcl::CalcEdit>("RxCalcEdit4");
  Label11 = Add<vcl::Label>("Label11", "Тип сведений");
  Label12 = Add<vcl::Label>("Label12", "");
  Label13 = Add<vcl::Label>("Label13", "Код категории");
  Label14 = Add<vcl::Label>("Label14", "");
  Label15 = Add<vcl::Label>("Label15", "Имя файла");
  Label16 = Add<vcl::Label>("Label16", "");
  StPan = Add<vcl::Panel>("StPan");
  StPan->SetAlign(vcl::Align::Bottom);
  // Plain buttons: neither Enter nor Esc answers this dialog.
  Button1 = Add<vcl::Button>(StPan, "Button1", "Продолжить");
  Button1->SetModalResult(vcl::mrOk);
  Button2 = Add<vcl::Button>(StPan, "Button2", "Отказаться");
  Button2->SetModalResult(vcl::mrCancel);
}

TFormExpXML::~TFormExpXML() {
  if (FormExpXML == this) FormExpXML = nullptr;
}
