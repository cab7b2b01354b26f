#include "ledgers/Pens2014.h"

TPens2014* Pens2014 = nullptr;

TPens2014::TPens2014() : AppForm("Pens2014", "") {}
