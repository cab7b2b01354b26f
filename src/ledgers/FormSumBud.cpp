#include "ledgers/FormSumBud.h"

#include "ledgers/FormSpsBudg.h"

TFormSumBud* FormSumBud = nullptr;

TFormSumBud::TFormSumBud()
    : TBudgetLinesForm({"FormSumBud", "Суммы", "Сумма", "Виды выплат", "kod_vpl.dbf", &TFormSpsBudg::SumBud}) {}
