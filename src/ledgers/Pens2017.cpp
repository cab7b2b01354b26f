#include "ledgers/Pens2017.h"

TPens2017* Pens2017 = nullptr;

TPens2017::TPens2017() : AppForm("Pens2017", "") {}
