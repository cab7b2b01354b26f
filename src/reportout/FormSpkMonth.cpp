#include "reportout/FormSpkMonth.h"

#include "app/core/program_state.h"
#include "platform/text/strings.h"
#include "reportout/Card.h"
#include "reportout/DialogParts.h"
#include "reportout/PerOtch.h"

TFormSpkMonth* FormSpkMonth = nullptr;

namespace {
const std::vector<std::string> kResourceTypes = {"Исходная", "Дополняющая", "Отменяющая"};
}

TFormSpkMonth::TFormSpkMonth() : AppForm("FormSpkMonth", "Период для СЗВ-М") {
  SetCentered(true);
  Label1 = Add<vcl::Label>("Label1", "Отчетный месяц");
  ComboBox1 = Add<vcl::ComboBox>("ComboBox1");
  ComboBox1->SetStyle(vcl::ComboStyle::DropDownList);
  ComboBox1->SetItems(reportout::MonthNames());
  ComboBox1->SetItemIndex(0);
  Label5 = Add<vcl::Label>("Label5", "Тип сведений");
  ComboBox2 = Add<vcl::ComboBox>("ComboBox2");
  ComboBox2->SetStyle(vcl::ComboStyle::DropDownList);
  ComboBox2->SetItems(kResourceTypes);
  ComboBox2->SetItemIndex(0);
  CheckBox2 = Add<vcl::CheckBox>("CheckBox2", "Признак аннулирования сведений о физическом лице");
  Label3 = Add<vcl::Label>("Label3", "Номер корректировки");
  CSpinEdit2 = Add<vcl::SpinEdit>("CSpinEdit2");
  CSpinEdit2->SetRange(0, 60000);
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

void TFormSpkMonth::FormShow() {
  DirectoryEdit1->SetText(tx::TrimRight(reportout::CardField("EXPORT")));
  DateEdit1->SetDate(tx::Date::Today());
  SavedCurrentDir = reportout::CurrentFolderText();
  CheckBox2->Hide();
  Label3->Hide();
  CSpinEdit2->Hide();
  if (core::State().ReportYear <= 2022) return;
  CheckBox2->Show();
  Label5->Hide();
  SetCaption("Период для ПСВ");
  Label3->Show();
  CSpinEdit2->Show();
  CSpinEdit2->SetValue(0);
  ComboBox2->Hide();
  if (MonthDialogMode == 1) {
    ComboBox2->Show();
    SetCaption("Период для ЕФС1");
    ComboBox2->SetItems({"Исходная", "Корректирующая", "Отменяющая"});
  } else {
    ComboBox2->SetItems({"Исходная", "Дополняющая", "Отменяющия"});
  }
  ComboBox2->SetItemIndex(0);
}

void TFormSpkMonth::FormClose(vcl::CloseAction&) { reportout::RestoreCurrentFolder(SavedCurrentDir); }

void TFormSpkMonth::Button5Click() {
  if (PerOtch) PerOtch->DateEdit1->SetDate(DateEdit1->Date());
}
