#pragma once
// The contribution ledger editor of the reporting years 2014 to 2016 ("Пенсионные
// выплаты"). Its tables are the year's ledger (see LedgerTables.h), opened when the window
// is created at the opening of the year and kept open with it; the other subsystems read
// them through these components, positioned on the account by IDENT.
//
// "Суммы ПФ" positions the rows and shows the window modally: "Сохранить" (OK) keeps the
// edits, "Отказаться" (Cancel) drops them. The payroll import of 2014-2016 calls
// CalcTotals2014 and FixQuarterRounding2014 without showing it; the quarterly packets call
// ApplyCorrectionFilter2014 and read kr2014.dbf.
#include "app/core/appform.h"
#include "ledgers/LedgerEditorParts.h"
#include "ledgers/LedgerTotals.h"

class TPens2014 : public core::AppForm {
 public:
  TPens2014();

  dbf::Table* Pn2010;     // bs2013.dbf, the main ledger
  dbf::Table* Dop_pn;     // pn2012.dbf, contributions accrued
  dbf::Table* LgVzn;      // lg2014.dbf, payments at additional tariffs
  dbf::Table* KorrTable;  // kr2014.dbf, corrections of earlier periods

  vcl::DataSource* DataSource1;  // bs2013.dbf
  vcl::DataSource* DataSource2;  // pn2012.dbf
  vcl::DataSource* DataSource3;  // lg2014.dbf
  vcl::DataSource* DataSource4;  // kr2014.dbf

  // Everything the last CalcTotals2014 computed.
  ledgers::LedgerTotals Totals;

  vcl::PageControl* PageControl1;
  vcl::TabSheet* TabSheet1;  // "Трудовой договор (основ)"
  vcl::TabSheet* TabSheet3;  // "пп 1 пункта 1 статьи 27 "
  vcl::TabSheet* TabSheet2;  // "пп 2-18 пункта 1 статьи 27 "
  vcl::TabSheet* TabSheet4;  // "Информация о корректирующих сведениях"
  vcl::Button* Button1;  // "Расчет итогов"
  vcl::Button* Button4;  // "Корректируемые суммы"
  std::array<vcl::SpeedButton*, 4> RxSpeedButton{};  // "Пересчет взноса ОПС" of quarters 1..4
  vcl::DBGrid* DBGridEh1;
  vcl::PopupMenu* PopupMenu1;
  vcl::MenuItem* N1;  // "Добавить"
  vcl::MenuItem* N2;  // "Удалить"
  vcl::Panel* StPan;
  vcl::Button* Button5;  // "Сохранить"
  vcl::Button* Button6;  // "Отказаться"

  void FormCreate();
  void FormShow();
  void Pn2010BeforeOpen();
  void Dop_pnBeforeOpen();
  void LgVznBeforeOpen();
  void KorrTableBeforeOpen();

  // Quarter totals of the positioned rows into the labels; writes no table. Returns true.
  bool CalcTotals2014();
  // Puts the whole shown contribution of quarter q (1..4) into the NLS of its last month of
  // pn2012.dbf, the other two months 0. Leaves pn2012.dbf in edit state. Returns true.
  bool RespreadQuarter2014(int quarter);
  // Re-spreads quarter q when its stored NLS exceed the shown total by more than 0 and less
  // than 0.04. Returns true.
  bool FixQuarterRounding2014(int quarter);
  // kr2014.dbf filtered to the current account.
  void ApplyCorrectionFilter2014();

  void Button3Click();  // of Button1
  void RxSpeedButtonClick(int quarter);
  void Button4Click();
  void N1Click();
  void N2Click();
};

extern TPens2014* Pens2014;
