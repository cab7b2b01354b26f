#include "reportout/PeriodOtchNdfl.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/text/strings.h"
#include "reportout/Card.h"
#include "reportout/DialogParts.h"
#include "reportout/PerOtch.h"

TPeriodOtchNdfl* PeriodOtchNdfl = nullptr;

TPeriodOtchNdfl::TPeriodOtchNdfl() : AppForm("PeriodOtchNdfl", "Сброс НДФЛ") {
  SetHelpTopic(10);
  SetCentered(true);
  reportout::AddDateRow(*this, Label2, DateEdit1);
  reportout::AddNumberRow(*this, "Номер справки", Label1, CSpinEdit1);
  NDFLGroup = Add<vcl::RadioGroup>("NDFLGroup", "Признак перечисления");
  NDFLGroup->SetItems({"Стандарт", "Не возм.перечисл(ст.226 п.5)"});
  NDFLGroup->SetItemIndex(0);
  CheckBox1 = Add<vcl::CheckBox>("CheckBox1", "Брать присвоенный номер справки");
  DirectoryEdit1 = Add<vcl::DirectoryEdit>("DirectoryEdit1");
  CheckBox2 = Add<vcl::CheckBox>("CheckBox2", "Отдельный каталог");
  RadioGroup1 = Add<vcl::RadioGroup>("RadioGroup1", "Данные реорг.организации");
  RadioGroup1->SetItems({"Нет", "Да"});
  RadioGroup1->SetColumns(2);
  RadioGroup1->SetItemIndex(0);
  Label3 = Add<vcl::Label>("Label3", "Номер корректировки 6-НДФЛ");
  CSpinEdit2 = Add<vcl::SpinEdit>("CSpinEdit2");
  CSpinEdit2->SetRange(0, 60000);
  CheckBox3 = Add<vcl::CheckBox>("CheckBox3", "Без печати");
  reportout::AddAnswerPanel(*this, StPan, Button5, "Button5", Button6, "Button6");

  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
  Button5->OnClick = [this] { Button5Click(); };
}

void TPeriodOtchNdfl::FormShow() {
  // This dialog stands in for a showing of PerOtch: a mode set for it is used up here.
  if (PerOtch) PerOtch->ReportDialogMode = 0;
  DateEdit1->SetDate(tx::Date::Today());
  CheckBox1->SetChecked(false);
  reportout::ShowExportFolder(*DirectoryEdit1, SavedCurrentDir);
  CheckBox2->SetChecked(true);
  RadioGroup1->SetItemIndex(0);
  RadioGroup1->SetVisible(Spisok_ls && Spisok_ls->ReorganisationCode > 0);
  CSpinEdit2->SetValue(0);
  const bool correction = core::State().ReportYear >= 2021;
  Label3->SetVisible(correction);
  CSpinEdit2->SetVisible(correction);
}

void TPeriodOtchNdfl::FormClose(vcl::CloseAction&) { reportout::RestoreCurrentFolder(SavedCurrentDir); }

void TPeriodOtchNdfl::Button5Click() {
  if (PerOtch) {
    PerOtch->DateEdit1->SetDate(DateEdit1->Date());
    PerOtch->CSpinEdit1->SetValue(CSpinEdit1->Value());
    PerOtch->NDFLGroup->SetItemIndex(NDFLGroup->ItemIndex());
  }
  // Stored at once: the card is not left in edit with the folder waiting for a later post.
  reportout::StoreExportFolder(DirectoryEdit1->Text());
}
