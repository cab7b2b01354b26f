#include "records/FormCpStg.h"

TFormCpStg* FormCpStg = nullptr;

TFormCpStg::TFormCpStg() : AppForm("FormCpStg", "") {}
