#include "reportout/FormKorPer.h"

TFormKorPer* FormKorPer = nullptr;

TFormKorPer::TFormKorPer() : AppForm("FormKorPer", "") {}
