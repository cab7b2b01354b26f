#include "records/ItogStag.h"

TItogStag* ItogStag = nullptr;

TItogStag::TItogStag() : AppForm("ItogStag", "Итог по стажу") {}
