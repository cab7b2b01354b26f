#pragma once
#include "app/core/appform.h"

class TFormIns : public core::AppForm {
 public:
  TFormIns();
};

extern TFormIns* FormIns;
