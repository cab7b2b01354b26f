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
#include "ledgers/LedgerEditor.h"

// Pn2010 is bs2013.dbf; Totals hold what the last CalcTotals2014 computed.
class TPens2014 : public TLedgerEditor {
 public:
  TPens2014();

  void FormCreate();
  void FormShow();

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
};

extern TPens2014* Pens2014;
