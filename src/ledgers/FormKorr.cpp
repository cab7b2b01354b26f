#include "ledgers/FormKorr.h"

TFormKorr* FormKorr = nullptr;

TFormKorr::TFormKorr() : AppForm("FormKorr", "Корректируемые налоги") {}
