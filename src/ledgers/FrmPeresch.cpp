#include "ledgers/FrmPeresch.h"

TFrmPeresch* FrmPeresch = nullptr;

TFrmPeresch::TFrmPeresch() : AppForm("FrmPeresch", "") {}
