#pragma once
// "Специальные чаы": the special working hours of one budget-sphere record, a grid over
// FormSpsBudg's ChsBud (already filtered to the record), as the payments dialog does it.
#include "app/core/appform.h"
#include "platform/vcl/data.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/menus.h"

class TFormBudgDay : public core::AppForm {
 public:
  TFormBudgDay();

  vcl::DataSource* DataSource1;  // ChsBud, set when shown
  vcl::DBGrid* DBGridEh1;
  vcl::PopupMenu* PopupMenu1;
  vcl::MenuItem* N1;  // "Добавить"
  vcl::MenuItem* N2;  // "Удалить"

  void FormShow();
  void DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState shift);
  void N1Click();
  void N2Click();
};

extern TFormBudgDay* FormBudgDay;
