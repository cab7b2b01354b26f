#pragma once
#include "app/core/appform.h"

class TFormSpkMonth : public core::AppForm {
 public:
  TFormSpkMonth();
};

extern TFormSpkMonth* FormSpkMonth;
