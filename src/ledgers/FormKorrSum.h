#pragma once
// Corrections of the reported earnings of the current account: the month rows of the main
// window's KorrTable2017 (SPS_kor.DBF: payments, bases, additionally accrued and paid
// contributions) and, in 2013-2016, of KorrDopTable (SPS_ko_dp.DBF: payments at additional
// tariffs by special-assessment class). Cells are edited in place; "Добавить" begins a row
// of the account that is kept once something is typed into it; "Продолжить" posts what is
// pending and closes. The СЗВ-КОРР report reads the same rows through
// FilterEarningsCorrections.
#include "core/appform.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/data.h"
#include "platform/vcl/grid.h"

class TFormKorrSum : public core::AppForm {
 public:
  TFormKorrSum();

  vcl::DataSource* DataSource1;  // KorrTable2017, set when shown
  vcl::DataSource* DataSource2;  // KorrDopTable, set when shown
  vcl::DBGrid* DBGridEh1;
  vcl::Button* Button1;  // "Добавить" (upper)
  vcl::Button* Button2;  // "Удалить" (upper)
  vcl::Panel* Panel1;    // the lower grid with its buttons
  vcl::DBGrid* DBGridEh2;
  vcl::Button* Button3;  // "Добавить" (lower)
  vcl::Button* Button4;  // "Удалить" (lower)
  vcl::Button* Button6;  // "Продолжить"

  void FormShow();
  void FormClose(vcl::CloseAction& action);
  // Column titles and what is shown in the reporting year.
  void ApplyYear(int reportYear);
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button6Click();
};

extern TFormKorrSum* FormKorrSum;

namespace ledgers {

// "Ident==%15.2f" of the current account on KorrTable2017 and KorrDopTable, filtering on,
// record counts over the account's rows only. Returns true.
bool FilterEarningsCorrections();

// True while `t` holds a new row (from "Добавить") nothing was typed into: no field but
// IDENT has a value.
bool NewCorrectionUntouched(dbf::Table& t);
// Posts the pending edit of `t` when it changed the row, drops an untouched one (a new row
// nothing was typed into included).
void SettleCorrectionEdits(dbf::Table& t);

}  // namespace ledgers
