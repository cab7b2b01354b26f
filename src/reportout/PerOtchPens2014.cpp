#include "reportout/PerOtchPens2014.h"

#include "platform/text/strings.h"
#include "reportout/Card.h"
#include "reportout/DialogParts.h"
#include "reportout/PerOtch.h"

TPerOtchPens2014* PerOtchPens2014 = nullptr;

TPerOtchPens2014::TPerOtchPens2014() : AppForm("PerOtchPens2014", "Сброс в ПФ") {
  SetCentered(true);
  reportout::AddQuarterGroup(*this, RadioGroup1);
  reportout::AddDateRow(*this, Label2, DateEdit1);
  reportout::AddNumberRow(*this, "Номер пачки", Label1, CSpinEdit1);
  Label5 = Add<vcl::Label>("Label5", "Тип сведений");
  ComboBox1 = reportout::AddChoiceList(*this, "ComboBox1", {"ИСХД", "ПЕНС"});
  Label6 = Add<vcl::Label>("Label6", "Вид корр.");
  ComboBox2 = Add<vcl::ComboBox>("ComboBox2");
  ComboBox2->SetStyle(vcl::ComboStyle::DropDownList);
  ComboBox2->SetItems(reportout::CorrectionKindItems());
  CheckBox1 = Add<vcl::CheckBox>("CheckBox1", "Отдельный каталог");
  DirectoryEdit1 = Add<vcl::DirectoryEdit>("DirectoryEdit1");
  Label3 = Add<vcl::Label>("Label3", "");
  Label3->Hide();
  reportout::AddAnswerPanel(*this, StPan, Button5, "Button5", Button6, "Button6");

  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
  Button5->OnClick = [this] { Button5Click(); };
}

void TPerOtchPens2014::FormShow() {
  // This dialog stands in for a showing of PerOtch: a mode set for it is used up here.
  if (PerOtch) PerOtch->ReportDialogMode = 0;
  DateEdit1->SetDate(tx::Date::Today());
  const bool full = QuarterOnlyMode != 1;
  for (vcl::Control* c : std::initializer_list<vcl::Control*>{
           Label2, DateEdit1, Label1, CSpinEdit1, Label5, ComboBox1, Label6, ComboBox2, CheckBox1,
           DirectoryEdit1})
    c->SetVisible(full);
  if (full) {
    CheckBox1->SetChecked(true);
  } else {
    QuarterOnlyMode = 0;
  }
  reportout::ShowExportFolder(*DirectoryEdit1, SavedCurrentDir);
  Label3->Hide();
}

void TPerOtchPens2014::FormClose(vcl::CloseAction&) { reportout::RestoreCurrentFolder(SavedCurrentDir); }

void TPerOtchPens2014::Button5Click() {
  if (PerOtch) {
    PerOtch->ListBox1->SetItemIndex(RadioGroup1->ItemIndex() + 3);
    PerOtch->DateEdit1->SetDate(DateEdit1->Date());
    PerOtch->CSpinEdit1->SetValue(CSpinEdit1->Value());
    PerOtch->ComboBox1->SetItemIndex(ComboBox1->ItemIndex());
    PerOtch->ComboBox2->SetItemIndex(ComboBox2->ItemIndex());
    PerOtch->CountCheck->SetChecked(true);
    PerOtch->XMLGroup->SetItemIndex(1);
    PerOtch->ItogCheck->SetChecked(false);
    PerOtch->CSpinEdit2->SetValue(0);
  }
  // The chosen folder is stored in the card now, so the card is never left half edited.
  if (DirectoryEdit1->Visible()) reportout::StoreExportFolder(DirectoryEdit1->Text());
}
