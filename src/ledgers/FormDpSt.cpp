#include "ledgers/FormDpSt.h"

TFormDpSt* FormDpSt = nullptr;

TFormDpSt::TFormDpSt() : AppForm("FormDpSt", "Добровольные страховые взносы") {}
