#pragma once
#include "app/core/appform.h"

class TFormKorrSum : public core::AppForm {
 public:
  TFormKorrSum();
};

extern TFormKorrSum* FormKorrSum;
