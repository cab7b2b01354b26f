#pragma once
#include "app/core/appform.h"

class TFormUnLs : public core::AppForm {
 public:
  TFormUnLs();
};

extern TFormUnLs* FormUnLs;
