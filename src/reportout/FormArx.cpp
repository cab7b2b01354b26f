#include "reportout/FormArx.h"

TFormArx* FormArx = nullptr;

TFormArx::TFormArx() : AppForm("FormArx", "Список архивов") {}
