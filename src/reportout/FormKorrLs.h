#pragma once
#include "app/core/appform.h"

class TFormKorrLs : public core::AppForm {
 public:
  TFormKorrLs();
};

extern TFormKorrLs* FormKorrLs;
