#pragma once
#include "app/core/appform.h"

class TPens2013 : public core::AppForm {
 public:
  TPens2013();
};

extern TPens2013* Pens2013;
