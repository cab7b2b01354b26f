#include "reportout/FormSpkRsv.h"

TFormSpkRsv* FormSpkRsv = nullptr;

TFormSpkRsv::TFormSpkRsv() : AppForm("FormSpkRsv", "") {}
