#include "ledgers/Pens2010.h"

TPens2010* Pens2010 = nullptr;

TPens2010::TPens2010() : AppForm("Pens2010", "") {}
