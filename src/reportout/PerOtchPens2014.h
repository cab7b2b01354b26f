#pragma once
#include "app/core/appform.h"

class TPerOtchPens2014 : public core::AppForm {
 public:
  TPerOtchPens2014();
};

extern TPerOtchPens2014* PerOtchPens2014;
