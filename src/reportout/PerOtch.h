#pragma once
#include "app/core/appform.h"

class TPerOtch : public core::AppForm {
 public:
  TPerOtch();
};

extern TPerOtch* PerOtch;
