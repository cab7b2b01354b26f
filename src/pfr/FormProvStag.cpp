#include "pfr/FormProvStag.h"

TFormProvStag* FormProvStag = nullptr;

TFormProvStag::TFormProvStag() : AppForm("FormProvStag", "") {}
