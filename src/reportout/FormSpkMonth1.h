#pragma once
// "Период для СЗВ--ТД": the month, whom to include, document date and output folder of
// the labour-event reports.
#include <string>

#include "platform/vcl/controls.h"
#include "reportout/DialogParts.h"

class TFormSpkMonth1 : public reportout::ExportDialog {
 public:
  TFormSpkMonth1();

  vcl::Label* Label1;
  vcl::ComboBox* ComboBox1;  // month, preset by the caller
  vcl::RadioGroup* RadioGroup1;

  void FormShow();
  void Button5Click();
};

extern TFormSpkMonth1* FormSpkMonth1;
