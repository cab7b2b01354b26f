#pragma once
// "Период для СЗВ-М" (from 2023 "Период для ПСВ" / "Период для ЕФС1"): the month, form
// type, document date and output folder of a monthly report.
#include <string>

#include "platform/vcl/controls.h"
#include "reportout/DialogParts.h"

class TFormSpkMonth : public reportout::ExportDialog {
 public:
  TFormSpkMonth();

  // 0 СЗВ-М and ПСВ, 1 ЕФС-1 1.3; the caller sets it before every showing.
  int MonthDialogMode = 0;

  vcl::Label* Label1;
  vcl::ComboBox* ComboBox1;  // month: item index + 1
  vcl::Label* Label5;
  vcl::ComboBox* ComboBox2;  // form type
  vcl::CheckBox* CheckBox2;
  vcl::Label* Label3;
  vcl::SpinEdit* CSpinEdit2;

  void FormShow();
  void Button5Click();
};

extern TFormSpkMonth* FormSpkMonth;
