#pragma once
#include "app/core/appform.h"

class TFrmStg1 : public core::AppForm {
 public:
  TFrmStg1();
};

extern TFrmStg1* FrmStg1;
