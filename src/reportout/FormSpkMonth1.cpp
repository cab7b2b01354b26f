#include "reportout/FormSpkMonth1.h"

#include "platform/text/strings.h"
#include "reportout/Card.h"
#include "reportout/DialogParts.h"
#include "reportout/PerOtch.h"

TFormSpkMonth1* FormSpkMonth1 = nullptr;

TFormSpkMonth1::TFormSpkMonth1() : AppForm("FormSpkMonth1", "Период для СЗВ--ТД") {
  SetCentered(true);
  Label1 = Add<vcl::Label>("Label1", "Отчетный месяц");
  ComboBox1 = Add<vcl::ComboBox>("ComboBox1");
  ComboBox1->SetStyle(vcl::ComboStyle::DropDownList);
  ComboBox1->SetItems(reportout::MonthNames());
  ComboBox1->SetItemIndex(0);
  RadioGroup1 = Add<vcl::RadioGroup>("RadioGroup1", " Кого сбрасывать ");
  RadioGroup1->SetItems({"Всех с кадровыми мероприятиями за месяц",
                         "Всех с отмеченными  кадровыми мероприятиями "});
  RadioGroup1->SetItemIndex(1);
  Label2 = Add<vcl::Label>("Label2", "Текущая дата");
  DateEdit1 = Add<vcl::DateEdit>("DateEdit1");
  Label4 = Add<vcl::Label>("Label4", "Каталог");
  DirectoryEdit1 = Add<vcl::DirectoryEdit>("DirectoryEdit1");
  CheckBox1 = Add<vcl::CheckBox>("CheckBox1", "Отдельный каталог");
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
  Button5->OnClick = [this] { Button5Click(); };
}

void TFormSpkMonth1::FormShow() {
  DirectoryEdit1->SetText(tx::TrimRight(reportout::CardField("EXPORT")));
  DateEdit1->SetDate(tx::Date::Today());
  SavedCurrentDir = reportout::CurrentFolderText();
}

void TFormSpkMonth1::FormClose(vcl::CloseAction&) { reportout::RestoreCurrentFolder(SavedCurrentDir); }

void TFormSpkMonth1::Button5Click() {
  if (PerOtch) PerOtch->DateEdit1->SetDate(DateEdit1->Date());
}
