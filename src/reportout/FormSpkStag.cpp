#include "reportout/FormSpkStag.h"

TFormSpkStag* FormSpkStag = nullptr;

TFormSpkStag::TFormSpkStag() : AppForm("FormSpkStag", "") {}
