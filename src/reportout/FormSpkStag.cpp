#include "reportout/FormSpkStag.h"

#include "app/core/program_state.h"
#include "platform/text/strings.h"
#include "reportout/Card.h"
#include "reportout/DialogParts.h"
#include "reportout/PerOtch.h"

TFormSpkStag* FormSpkStag = nullptr;

const std::vector<std::string>& ServiceReportTypes() {
  static const std::vector<std::string> items = {"Исходная",       "Дополняющая",
                                                 "Назначение пенсии", "Корректирующая",
                                                 "Отменяющая",     "Особая"};
  return items;
}

TFormSpkStag::TFormSpkStag() : AppForm("FormSpkStag", "Форма СЗВ-СТАЖ") {
  SetCentered(true);
  Label5 = Add<vcl::Label>("Label5", "Тип сведений");
  ComboBox2 = Add<vcl::ComboBox>("ComboBox2");
  ComboBox2->SetStyle(vcl::ComboStyle::DropDownList);
  ComboBox2->SetItems(ServiceReportTypes());
  ComboBox2->SetItemIndex(0);
  ComboBox1 = Add<vcl::ComboBox>("ComboBox1");
  ComboBox1->SetStyle(vcl::ComboStyle::DropDownList);
  ComboBox1->SetItems({"Исходная", "Назначение пенсии", "Корректирующая", "Отменяющая",
                       "Назначение выплат по ОСС"});
  ComboBox1->SetItemIndex(0);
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

void TFormSpkStag::FormShow() {
  DirectoryEdit1->SetText(tx::TrimRight(reportout::CardField("EXPORT")));
  DateEdit1->SetDate(tx::Date::Today());
  SavedCurrentDir = reportout::CurrentFolderText();
  ComboBox1->SetItemIndex(0);
  ComboBox2->SetItemIndex(0);
  const bool modern = core::State().ReportYear >= 2022;
  ComboBox1->SetVisible(modern);
  ComboBox2->SetVisible(!modern);
}

void TFormSpkStag::FormClose(vcl::CloseAction&) { reportout::RestoreCurrentFolder(SavedCurrentDir); }

void TFormSpkStag::Button5Click() {
  if (PerOtch) PerOtch->DateEdit1->SetDate(DateEdit1->Date());
}
