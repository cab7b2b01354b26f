#pragma once
#include "app/core/appform.h"

class TItogStag : public core::AppForm {
 public:
  TItogStag();
};

extern TItogStag* ItogStag;
