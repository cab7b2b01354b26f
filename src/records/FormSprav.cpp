#include "records/FormSprav.h"

TFormSprav* FormSprav = nullptr;

TFormSprav::TFormSprav() : AppForm("FormSprav", "") {}
