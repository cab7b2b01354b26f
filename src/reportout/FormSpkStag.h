#pragma once
#include "app/core/appform.h"

class TFormSpkStag : public core::AppForm {
 public:
  TFormSpkStag();
};

extern TFormSpkStag* FormSpkStag;
