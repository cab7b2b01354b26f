#pragma once
#include "app/core/appform.h"

class TFormKorPer : public core::AppForm {
 public:
  TFormKorPer();
};

extern TFormKorPer* FormKorPer;
