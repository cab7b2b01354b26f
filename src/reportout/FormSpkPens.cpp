#include "reportout/FormSpkPens.h"

TFormSpkPens* FormSpkPens = nullptr;

TFormSpkPens::TFormSpkPens() : AppForm("FormSpkPens", "") {}
