#pragma once
#include "app/core/appform.h"

class TPens2020 : public core::AppForm {
 public:
  TPens2020();
};

extern TPens2020* Pens2020;
