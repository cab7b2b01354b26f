#include "app/FrmPrd.h"

TFrmPrd* FrmPrd = nullptr;

TFrmPrd::TFrmPrd() : AppForm("FrmPrd", "Данные на предприятие") {}
