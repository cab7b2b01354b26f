#pragma once
#include "app/core/appform.h"

class TFormSprav : public core::AppForm {
 public:
  TFormSprav();
};

extern TFormSprav* FormSprav;
