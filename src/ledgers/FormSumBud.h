#pragma once
// "Суммы": the payments of one budget-sphere record, a grid over FormSpsBudg's SumBud
// (already filtered to the record). Cells are edited in place; F3 in the code column picks
// a payment kind; the pop-up menu adds and deletes rows. FormSpsBudg keeps the edits when
// the dialog closes.
#include "app/core/appform.h"
#include "platform/vcl/data.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/menus.h"

class TFormSumBud : public core::AppForm {
 public:
  TFormSumBud();

  vcl::DataSource* DataSource1;  // SumBud, set when shown
  vcl::DBGrid* DBGridEh1;
  vcl::PopupMenu* PopupMenu1;
  vcl::MenuItem* N1;  // "Добавить"
  vcl::MenuItem* N2;  // "Удалить"

  void FormShow();
  void DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState shift);
  void N1Click();
  void N2Click();
};

extern TFormSumBud* FormSumBud;
