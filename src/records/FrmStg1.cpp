#include "records/FrmStg1.h"

TFrmStg1* FrmStg1 = nullptr;

TFrmStg1::TFrmStg1() : AppForm("FrmStg1", "") {}
