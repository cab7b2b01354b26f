#include "reportout/PerOtch.h"

TPerOtch* PerOtch = nullptr;

TPerOtch::TPerOtch() : AppForm("PerOtch", "Период отчета") {}
