#include "reportout/FormSpkKorr.h"

TFormSpkKorr* FormSpkKorr = nullptr;

TFormSpkKorr::TFormSpkKorr() : AppForm("FormSpkKorr", "") {}
