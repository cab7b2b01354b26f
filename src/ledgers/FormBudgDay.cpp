#include "ledgers/FormBudgDay.h"

#include "ledgers/FormSpsBudg.h"

TFormBudgDay* FormBudgDay = nullptr;

TFormBudgDay::TFormBudgDay()
    : TBudgetLinesForm({"FormBudgDay", "Специальные чаы", "Часы", "Типы спец.часов", "kod_chsl.dbf",
                        &TFormSpsBudg::ChsBud}) {}
