#pragma once
// The ledger at reduced tariffs of the reporting years from 2020, shown from the 2017
// editor. Its table ml2020.dbf (Pn2010) is opened when the window is created at the opening
// of the year and kept open with it.
#include "app/core/appform.h"

class TPens2020 : public core::AppForm {
 public:
  TPens2020();

  dbf::Table* Pn2010;  // ml2020.dbf

  void FormCreate();
  void Pn2010BeforeOpen();
};

extern TPens2020* Pens2020;
