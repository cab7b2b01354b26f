#include "reportout/FormSpkMonth.h"

TFormSpkMonth* FormSpkMonth = nullptr;

TFormSpkMonth::TFormSpkMonth() : AppForm("FormSpkMonth", "") {}
