#pragma once
#include "app/core/appform.h"

class TFormSpkPens : public core::AppForm {
 public:
  TFormSpkPens();
};

extern TFormSpkPens* FormSpkPens;
