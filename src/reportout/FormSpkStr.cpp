#include "reportout/FormSpkStr.h"

TFormSpkStr* FormSpkStr = nullptr;

TFormSpkStr::TFormSpkStr() : AppForm("FormSpkStr", "") {}
