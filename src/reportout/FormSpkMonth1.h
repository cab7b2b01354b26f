#pragma once
// "Период для СЗВ--ТД": the month, whom to include, document date and output folder of
// the labour-event reports.
#include <string>

#include "app/core/appform.h"
#include "platform/vcl/controls.h"

class TFormSpkMonth1 : public core::AppForm {
 public:
  TFormSpkMonth1();

  std::string SavedCurrentDir;

  vcl::Label* Label1;
  vcl::ComboBox* ComboBox1;  // month, preset by the caller
  vcl::RadioGroup* RadioGroup1;
  vcl::Label* Label2;
  vcl::DateEdit* DateEdit1;
  vcl::Label* Label4;
  vcl::DirectoryEdit* DirectoryEdit1;
  vcl::CheckBox* CheckBox1;
  vcl::Panel* StPan;
  vcl::Button* Button5;
  vcl::Button* Button6;

  void FormShow();
  void FormClose(vcl::CloseAction& action);
  void Button5Click();
};

extern TFormSpkMonth1* FormSpkMonth1;
