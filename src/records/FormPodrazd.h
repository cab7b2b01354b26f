#pragma once
#include "app/core/appform.h"

class TFormPodrazd : public core::AppForm {
 public:
  TFormPodrazd();
};

extern TFormPodrazd* FormPodrazd;
