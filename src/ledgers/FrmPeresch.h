#pragma once
#include "app/core/appform.h"

class TFrmPeresch : public core::AppForm {
 public:
  TFrmPeresch();
};

extern TFrmPeresch* FrmPeresch;
