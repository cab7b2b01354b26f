#pragma once
// "Период для СЗВ-М" (from 2023 "Период для ПСВ" / "Период для ЕФС1"): the month, form
// type, document date and output folder of a monthly report.
#include <string>

#include "app/core/appform.h"
#include "platform/vcl/controls.h"

class TFormSpkMonth : public core::AppForm {
 public:
  TFormSpkMonth();

  // 0 СЗВ-М and ПСВ, 1 ЕФС-1 1.3; the caller sets it before every showing.
  int MonthDialogMode = 0;
  std::string SavedCurrentDir;

  vcl::Label* Label1;
  vcl::ComboBox* ComboBox1;  // month: item index + 1
  vcl::Label* Label5;
  vcl::ComboBox* ComboBox2;  // form type
  vcl::CheckBox* CheckBox2;
  vcl::Label* Label3;
  vcl::SpinEdit* CSpinEdit2;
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

extern TFormSpkMonth* FormSpkMonth;
