#include "records/FormAddTrd.h"

TFormAddTrd* FormAddTrd = nullptr;

TFormAddTrd::TFormAddTrd() : AppForm("FormAddTrd", "Добавить,заменить запись") {}
