#pragma once
#include "app/core/appform.h"

class TSpisok_sum : public core::AppForm {
 public:
  TSpisok_sum();
};

extern TSpisok_sum* Spisok_sum;
