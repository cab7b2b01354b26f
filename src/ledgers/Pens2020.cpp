#include "ledgers/Pens2020.h"

TPens2020* Pens2020 = nullptr;

TPens2020::TPens2020() : AppForm("Pens2020", "") {}
