#include "packets/FormSpsPchk.h"

void TFormSpsPchk::Button4Click() {}
