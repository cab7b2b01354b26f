#include "records/Otdel.h"

TOtdel* Otdel = nullptr;

TOtdel::TOtdel() : AppForm("Otdel", "") {}
