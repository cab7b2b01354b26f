#pragma once
#include "app/core/appform.h"

class TFormSpkKorr : public core::AppForm {
 public:
  TFormSpkKorr();
};

extern TFormSpkKorr* FormSpkKorr;
