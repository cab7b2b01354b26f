#pragma once
#include "app/core/appform.h"

class TFormCpStg : public core::AppForm {
 public:
  TFormCpStg();
};

extern TFormCpStg* FormCpStg;
