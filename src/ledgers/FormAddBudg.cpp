#include "ledgers/FormAddBudg.h"

TFormAddBudg* FormAddBudg = nullptr;

TFormAddBudg::TFormAddBudg() : AppForm("FormAddBudg", "Бюджетные данные ЕФС-1 1.3") {}
