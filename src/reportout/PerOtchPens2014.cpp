#include "reportout/PerOtchPens2014.h"

TPerOtchPens2014* PerOtchPens2014 = nullptr;

TPerOtchPens2014::TPerOtchPens2014() : AppForm("PerOtchPens2014", "Сброс в ПФ") {}
