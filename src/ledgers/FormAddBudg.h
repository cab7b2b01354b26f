#pragma once
#include "app/core/appform.h"

class TFormAddBudg : public core::AppForm {
 public:
  TFormAddBudg();
};

extern TFormAddBudg* FormAddBudg;
