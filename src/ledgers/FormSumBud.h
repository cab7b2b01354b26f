#pragma once
// "Суммы": the payments of one budget-sphere record, a grid over FormSpsBudg's SumBud
// (already filtered to the record). Cells are edited in place; F3 in the code column picks
// a payment kind; the pop-up menu adds and deletes rows. FormSpsBudg keeps the edits when
// the dialog closes.
#include "ledgers/BudgetLinesForm.h"

class TFormSumBud : public TBudgetLinesForm {
 public:
  TFormSumBud();
};

extern TFormSumBud* FormSumBud;
