#pragma once
#include "app/core/appform.h"

class TFormSumBud : public core::AppForm {
 public:
  TFormSumBud();
};

extern TFormSumBud* FormSumBud;
