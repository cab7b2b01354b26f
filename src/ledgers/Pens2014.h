#pragma once
// The contribution ledger editor of the reporting years 2014 to 2016. Its tables are the
// year's ledger (see LedgerTables.h), opened when the window is created at the opening of
// the year and kept open with it; the other subsystems read them through these components.
#include "app/core/appform.h"

class TPens2014 : public core::AppForm {
 public:
  TPens2014();

  dbf::Table* Pn2010;     // bs2013.dbf, the main ledger
  dbf::Table* Dop_pn;     // pn2012.dbf, contributions accrued
  dbf::Table* LgVzn;      // lg2014.dbf, payments at additional tariffs
  dbf::Table* KorrTable;  // kr2014.dbf, corrections of earlier periods

  void FormCreate();
  void Pn2010BeforeOpen();
  void Dop_pnBeforeOpen();
  void LgVznBeforeOpen();
  void KorrTableBeforeOpen();
};

extern TPens2014* Pens2014;
