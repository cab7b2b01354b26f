#pragma once
#include "app/core/appform.h"

class TFormChsl : public core::AppForm {
 public:
  TFormChsl();
};

extern TFormChsl* FormChsl;
