#pragma once
// "Форма СЗВ-СТАЖ": the form type (two lists by era), document date and output folder of
// the annual service report.
#include <string>
#include <vector>

#include "platform/vcl/controls.h"
#include "reportout/DialogParts.h"

class TFormSpkStag : public reportout::ExportDialog {
 public:
  TFormSpkStag();

  vcl::Label* Label5;
  vcl::ComboBox* ComboBox2;  // types up to 2021
  vcl::ComboBox* ComboBox1;  // types from 2022

  void FormShow();
  void Button5Click();
};

extern TFormSpkStag* FormSpkStag;

// The form types of the service reports up to 2021 ("Исходная" ... "Особая").
const std::vector<std::string>& ServiceReportTypes();
