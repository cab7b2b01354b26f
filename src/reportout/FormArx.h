#pragma once
#include "app/core/appform.h"

class TFormArx : public core::AppForm {
 public:
  TFormArx();
};

extern TFormArx* FormArx;
