#pragma once
#include "app/core/appform.h"

class TFormSpkRsv : public core::AppForm {
 public:
  TFormSpkRsv();
};

extern TFormSpkRsv* FormSpkRsv;
