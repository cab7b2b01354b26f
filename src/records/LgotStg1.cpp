#include "records/LgotStg1.h"

TLgotStg1* LgotStg1 = nullptr;

TLgotStg1::TLgotStg1() : AppForm("LgotStg1", "") {}
