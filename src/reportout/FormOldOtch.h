#pragma once
#include "app/core/appform.h"

class TFormOldOtch : public core::AppForm {
 public:
  TFormOldOtch();
};

extern TFormOldOtch* FormOldOtch;
