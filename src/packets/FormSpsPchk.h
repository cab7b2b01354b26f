#pragma once
#include "app/core/appform.h"

class TFormSpsPchk : public core::AppForm {
 public:
  TFormSpsPchk();
};

extern TFormSpsPchk* FormSpsPchk;
