#include "reportout/FormKorrLs.h"

TFormKorrLs* FormKorrLs = nullptr;

TFormKorrLs::TFormKorrLs() : AppForm("FormKorrLs", "") {}
