#include "records/FormTrKng.h"

TFormTrKng* FormTrKng = nullptr;

TFormTrKng::TFormTrKng() : AppForm("FormTrKng", "Трудовая книжка") {}
