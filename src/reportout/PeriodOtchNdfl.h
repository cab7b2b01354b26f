#pragma once
#include "app/core/appform.h"

class TPeriodOtchNdfl : public core::AppForm {
 public:
  TPeriodOtchNdfl();
};

extern TPeriodOtchNdfl* PeriodOtchNdfl;
