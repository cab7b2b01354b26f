#pragma once
#include "app/core/appform.h"

class TFormSpkStr : public core::AppForm {
 public:
  TFormSpkStr();
};

extern TFormSpkStr* FormSpkStr;
