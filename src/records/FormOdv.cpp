#include "records/FormOdv.h"

TFormOdv* FormOdv = nullptr;

TFormOdv::TFormOdv() : AppForm("FormOdv", "Основание для льготных периодов работы") {}
