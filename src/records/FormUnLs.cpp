#include "records/FormUnLs.h"

TFormUnLs* FormUnLs = nullptr;

TFormUnLs::TFormUnLs() : AppForm("FormUnLs", "") {}
