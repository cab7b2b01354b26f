#include "ledgers/FormKorrSum.h"

TFormKorrSum* FormKorrSum = nullptr;

TFormKorrSum::TFormKorrSum() : AppForm("FormKorrSum", "") {}
