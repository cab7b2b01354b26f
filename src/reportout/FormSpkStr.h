#pragma once
// "Номер страницы для печати": the number the next print form's pages start from, preset
// from nm_str.amb of the program folder (never written by the program).
#include <filesystem>

#include "core/appform.h"
#include "platform/vcl/controls.h"

// The first line (at most 9 characters) of nm_str.amb in `programDir` as a whole number;
// 5 when the file is missing, the number unreadable or below 5.
int ReadStartPageNumber(const std::filesystem::path& programDir);

class TFormSpkStr : public core::AppForm {
 public:
  TFormSpkStr();

  // The caller sets it from RxSpinEdit1 on the result 1; 0 until the dialog was first shown.
  int StartPageNumber = 0;

  vcl::Label* Label1;
  vcl::SpinEdit* RxSpinEdit1;
  vcl::Panel* StPan;
  vcl::Button* Button1;
  vcl::Button* Button2;

  void FormShow();
};

extern TFormSpkStr* FormSpkStr;
