#pragma once
#include "app/core/appform.h"

class TPens2017 : public core::AppForm {
 public:
  TPens2017();
};

extern TPens2017* Pens2017;
