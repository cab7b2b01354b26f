#pragma once
#include "app/core/appform.h"

class TFrmPrd : public core::AppForm {
 public:
  TFrmPrd();
};

extern TFrmPrd* FrmPrd;
