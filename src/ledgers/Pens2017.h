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

#include "ledgers/LedgerEditor.h"

// Pn2010 is bs2017.dbf; Totals hold what the last CalcTotals2017 computed.
class TPens2017 : public TLedgerEditor {
 public:
  TPens2017();

  dbf::Table* Lgot2017;  // lg2017.dbf, quarter flags and additional-tariff contributions
  vcl::DataSource* DataSource5;  // lg2017.dbf

  // The computed contribution of each month (index 0 = January) of the last CalcTotals2017.
  std::array<double, 12> MonthContribution{};
  // The name the tax-office report knows them by.
  std::array<double, 12>& ComputedContributions2017 = MonthContribution;

  vcl::PageControl* PageControl2;
  vcl::PageControl* PageControl3;
  vcl::Button* Button2;  // "Пониженные тарифы"

  void FormCreate();
  void FormShow();
  void Lgot2017BeforeOpen();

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
  void Button2Click();
};

extern TPens2017* Pens2017;
