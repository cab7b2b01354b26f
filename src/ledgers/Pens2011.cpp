#include "ledgers/Pens2011.h"

TPens2011* Pens2011 = nullptr;

TPens2011::TPens2011() : AppForm("Pens2011", "Пенсионные выплаты") {}
