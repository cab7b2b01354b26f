#include "packets/FormSpsPchk.h"

void TFormSpsPchk::Button1Click() {}
