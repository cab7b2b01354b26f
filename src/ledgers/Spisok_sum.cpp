#include "ledgers/Spisok_sum.h"

TSpisok_sum* Spisok_sum = nullptr;

TSpisok_sum::TSpisok_sum() : AppForm("Spisok_sum", "") {}
