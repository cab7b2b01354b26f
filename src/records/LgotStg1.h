#pragma once
#include "app/core/appform.h"

class TLgotStg1 : public core::AppForm {
 public:
  TLgotStg1();
};

extern TLgotStg1* LgotStg1;
