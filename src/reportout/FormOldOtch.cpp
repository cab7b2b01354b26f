#include "reportout/FormOldOtch.h"

TFormOldOtch* FormOldOtch = nullptr;

TFormOldOtch::TFormOldOtch() : AppForm("FormOldOtch", "") {}
