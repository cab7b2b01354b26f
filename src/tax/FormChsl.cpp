#include "tax/FormChsl.h"

TFormChsl* FormChsl = nullptr;

TFormChsl::TFormChsl() : AppForm("FormChsl", "Численность") {}
