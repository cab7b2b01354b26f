#pragma once
#include "app/core/appform.h"

class TPerOtchDataPchk : public core::AppForm {
 public:
  TPerOtchDataPchk();
};

extern TPerOtchDataPchk* PerOtchDataPchk;
