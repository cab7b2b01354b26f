#pragma once
#include "app/core/appform.h"

class TFormKorr : public core::AppForm {
 public:
  TFormKorr();
};

extern TFormKorr* FormKorr;
