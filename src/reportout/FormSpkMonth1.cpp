#include "reportout/FormSpkMonth1.h"

TFormSpkMonth1* FormSpkMonth1 = nullptr;

TFormSpkMonth1::TFormSpkMonth1() : AppForm("FormSpkMonth1", "") {}
