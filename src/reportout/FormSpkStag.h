#pragma once
// "Форма СЗВ-СТАЖ": the form type (two lists by era), document date and output folder of
// the annual service report.
#include <string>
#include <vector>

#include "app/core/appform.h"
#include "platform/vcl/controls.h"

class TFormSpkStag : public core::AppForm {
 public:
  TFormSpkStag();

  std::string SavedCurrentDir;

  vcl::Label* Label5;
  vcl::ComboBox* ComboBox2;  // types up to 2021
  vcl::ComboBox* ComboBox1;  // types from 2022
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

extern TFormSpkStag* FormSpkStag;

// The form types of the service reports up to 2021 ("Исходная" ... "Особая").
const std::vector<std::string>& ServiceReportTypes();
