#pragma once
// "Специальные чаы": the special working hours of one budget-sphere record, a grid over
// FormSpsBudg's ChsBud (already filtered to the record), as the payments dialog does it.
#include "ledgers/BudgetLinesForm.h"

class TFormBudgDay : public TBudgetLinesForm {
 public:
  TFormBudgDay();
};

extern TFormBudgDay* FormBudgDay;
