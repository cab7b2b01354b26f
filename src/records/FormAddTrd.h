#pragma once
#include "app/core/appform.h"

class TFormAddTrd : public core::AppForm {
 public:
  TFormAddTrd();
};

extern TFormAddTrd* FormAddTrd;
