#pragma once
#include "app/core/appform.h"

class TOtdel : public core::AppForm {
 public:
  TOtdel();
};

extern TOtdel* Otdel;
