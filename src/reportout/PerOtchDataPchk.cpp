#include "reportout/PerOtchDataPchk.h"

TPerOtchDataPchk* PerOtchDataPchk = nullptr;

TPerOtchDataPchk::TPerOtchDataPchk() : AppForm("PerOtchDataPchk", "") {}
