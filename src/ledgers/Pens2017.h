#pragma once
// The contribution ledger editor of the reporting years from 2017 ("Пенсионные выплаты").
// Its tables are the year's ledger (see LedgerTables.h), opened when the window is created
// at the opening of the year and kept open with it; the other subsystems read them through
// these components, positioned on the account by IDENT.
//
// "Суммы ПФ" positions the rows and shows the window modally: "Сохранить" (OK) keeps the
// edits, "Отказаться" (Cancel) drops them. The payroll import calls CalcTotals2017 and
// FixQuarterRounding2017 without showing it, the tax-office report CalcTotals2017 and then
// reads MonthContribution.
#include <array>

#include "app/core/appform.h"
#include "ledgers/LedgerEditorParts.h"
#include "ledgers/LedgerTotals.h"

class TPens2017 : public core::AppForm {
 public:
  TPens2017();

  dbf::Table* Pn2010;     // bs2017.dbf, the main ledger
  dbf::Table* Dop_pn;     // pn2012.dbf, contributions accrued
  dbf::Table* LgVzn;      // lg2014.dbf, payments at additional tariffs
  dbf::Table* Lgot2017;   // lg2017.dbf, quarter flags and additional-tariff contributions
  dbf::Table* KorrTable;  // kr2014.dbf, corrections of earlier periods

  vcl::DataSource* DataSource1;  // bs2017.dbf
  vcl::DataSource* DataSource2;  // pn2012.dbf
  vcl::DataSource* DataSource3;  // lg2014.dbf
  vcl::DataSource* DataSource4;  // kr2014.dbf
  vcl::DataSource* DataSource5;  // lg2017.dbf

  // The computed contribution of each month (index 0 = January) of the last CalcTotals2017.
  std::array<double, 12> MonthContribution{};
  // The name the tax-office report knows them by.
  std::array<double, 12>& ComputedContributions2017 = MonthContribution;
  // Everything the last CalcTotals2017 computed.
  ledgers::LedgerTotals Totals;

  vcl::PageControl* PageControl1;
  vcl::TabSheet* TabSheet1;  // "Трудовой договор (основ)"
  vcl::TabSheet* TabSheet3;  // "пп 1 пункта 1 статьи 27 "
  vcl::TabSheet* TabSheet2;  // "пп 2-18 пункта 1 статьи 27 "
  vcl::TabSheet* TabSheet4;  // "Информация о корректирующих сведениях"
  vcl::PageControl* PageControl2;
  vcl::PageControl* PageControl3;
  vcl::Button* Button1;  // "Расчет итогов"
  vcl::Button* Button4;  // "Корректируемые суммы"
  vcl::Button* Button2;  // "Пониженные тарифы"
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
  void Lgot2017BeforeOpen();
  void KorrTableBeforeOpen();

  // Quarter totals of the positioned rows into the labels and MonthContribution; writes no
  // table. Returns true.
  bool CalcTotals2017();
  // Writes the computed contributions of quarter q (1..4) into pn2012.dbf NLS: the first
  // two months their own, the last the rest of the shown quarter total. Leaves pn2012.dbf
  // in edit state, unposted. Returns true.
  bool RespreadQuarter2017(int quarter);
  // Re-spreads quarter q when its stored NLS exceed the shown total by more than 0 and less
  // than 0.04 (what a payroll import's rounding leaves). Returns true.
  bool FixQuarterRounding2017(int quarter);
  // kr2014.dbf filtered to the current account.
  void ApplyCorrectionFilter2017();

  void Button3Click();                // of Button1
  void RxSpeedButtonClick(int quarter);
  void Button4Click();
  void Button2Click();
  void N1Click();
  void N2Click();
};

extern TPens2017* Pens2017;
