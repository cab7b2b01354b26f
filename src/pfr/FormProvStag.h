#pragma once
#include "app/core/appform.h"

class TFormProvStag : public core::AppForm {
 public:
  TFormProvStag();
};

extern TFormProvStag* FormProvStag;
