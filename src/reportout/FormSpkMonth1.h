#pragma once
#include "app/core/appform.h"

class TFormSpkMonth1 : public core::AppForm {
 public:
  TFormSpkMonth1();
};

extern TFormSpkMonth1* FormSpkMonth1;
