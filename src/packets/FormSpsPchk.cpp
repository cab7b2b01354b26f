#include "packets/FormSpsPchk.h"

TFormSpsPchk* FormSpsPchk = nullptr;

TFormSpsPchk::TFormSpsPchk() : AppForm("FormSpsPchk", "") {}
