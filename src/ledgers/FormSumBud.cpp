#include "ledgers/FormSumBud.h"

TFormSumBud* FormSumBud = nullptr;

TFormSumBud::TFormSumBud() : AppForm("FormSumBud", "Суммы") {}
