#pragma once
// The contribution ledger editor of the reporting year 2013 ("Пенсионные выплаты"). Its
// tables are the year's ledger: bs2013.dbf (Pn2010) and pn2012.dbf (Dop_pn), opened when
// the window is created at the opening of the year and kept open with it.
#include "app/core/appform.h"

class TPens2013 : public core::AppForm {
 public:
  TPens2013();

  dbf::Table* Pn2010;  // bs2013.dbf, the main ledger
  dbf::Table* Dop_pn;  // pn2012.dbf, contributions accrued

  void FormCreate();
  void Pn2010BeforeOpen();
  void Dop_pnBeforeOpen();
};

extern TPens2013* Pens2013;
