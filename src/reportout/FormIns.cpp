#include "reportout/FormIns.h"

TFormIns* FormIns = nullptr;

TFormIns::TFormIns() : AppForm("FormIns", "") {}
