#pragma once
#include "app/core/appform.h"

class TFormDpSt : public core::AppForm {
 public:
  TFormDpSt();
};

extern TFormDpSt* FormDpSt;
