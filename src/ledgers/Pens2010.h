#pragma once
#include "app/core/appform.h"

class TPens2010 : public core::AppForm {
 public:
  TPens2010();
};

extern TPens2010* Pens2010;
