#include "ledgers/FormBudgDay.h"

TFormBudgDay* FormBudgDay = nullptr;

TFormBudgDay::TFormBudgDay() : AppForm("FormBudgDay", "Специальные чаы") {}
