#include "ledgers/Pens2013.h"

TPens2013* Pens2013 = nullptr;

TPens2013::TPens2013() : AppForm("Pens2013", "Пенсионные выплаты") {}
