#pragma once
#include "app/core/appform.h"

class TFormBudgDay : public core::AppForm {
 public:
  TFormBudgDay();
};

extern TFormBudgDay* FormBudgDay;
