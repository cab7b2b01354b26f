#include "records/KadrPn.h"

TKadrPn* KadrPn = nullptr;

TKadrPn::TKadrPn() : AppForm("KadrPn", "") {}
