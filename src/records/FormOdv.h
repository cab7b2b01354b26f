#pragma once
#include "app/core/appform.h"

class TFormOdv : public core::AppForm {
 public:
  TFormOdv();
};

extern TFormOdv* FormOdv;
