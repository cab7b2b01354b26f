#pragma once
// The contribution ledger editor of the reporting years from 2017. Its tables are the
// year's ledger (see LedgerTables.h), opened when the window is created at the opening of
// the year and kept open with it; the other subsystems read them through these components.
#include "app/core/appform.h"

class TPens2017 : public core::AppForm {
 public:
  TPens2017();

  dbf::Table* Pn2010;     // bs2017.dbf, the main ledger
  dbf::Table* Dop_pn;     // pn2012.dbf, contributions accrued
  dbf::Table* LgVzn;      // lg2014.dbf, payments at additional tariffs
  dbf::Table* Lgot2017;   // lg2017.dbf, quarter flags and additional-tariff contributions
  dbf::Table* KorrTable;  // kr2014.dbf, corrections of earlier periods

  void FormCreate();
  void Pn2010BeforeOpen();
  void Dop_pnBeforeOpen();
  void LgVznBeforeOpen();
  void Lgot2017BeforeOpen();
  void KorrTableBeforeOpen();
};

extern TPens2017* Pens2017;
