#pragma once
#include "app/core/appform.h"

class TFormTrKng : public core::AppForm {
 public:
  TFormTrKng();
};

extern TFormTrKng* FormTrKng;
