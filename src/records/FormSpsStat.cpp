#include "records/FormSpsStat.h"

TFormSpsStat* FormSpsStat = nullptr;

TFormSpsStat::TFormSpsStat() : AppForm("FormSpsStat", "Причины увольнения") {}
