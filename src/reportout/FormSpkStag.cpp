#include "reportout/FormSpkStag.h"

#include "app/core/program_state.h"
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
  ComboBox2 = reportout::AddChoiceList(*this, "ComboBox2", ServiceReportTypes());
  ComboBox1 = reportout::AddChoiceList(*this, "ComboBox1",
                                       {"Исходная", "Назначение пенсии", "Корректирующая", "Отменяющая",
                                        "Назначение выплат по ОСС"});
  reportout::AddDateRow(*this, Label2, DateEdit1);
  reportout::AddFolderRows(*this, Label4, DirectoryEdit1, CheckBox1);
  reportout::AddAnswerPanel(*this, StPan, Button5, "Button5", Button6, "Button6");

  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
  Button5->OnClick = [this] { Button5Click(); };
}

void TFormSpkStag::FormShow() {
  reportout::ShowExportFolder(*DirectoryEdit1, SavedCurrentDir);
  DateEdit1->SetDate(tx::Date::Today());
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
