#include "records/FormCpStg1.h"

TFormCpStg1* FormCpStg1 = nullptr;

TFormCpStg1::TFormCpStg1() : AppForm("FormCpStg1", "") {}
