#include "reportout/PeriodOtchNdfl.h"

TPeriodOtchNdfl* PeriodOtchNdfl = nullptr;

TPeriodOtchNdfl::TPeriodOtchNdfl() : AppForm("PeriodOtchNdfl", "") {}
