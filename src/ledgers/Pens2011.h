#pragma once
#include "app/core/appform.h"

class TPens2011 : public core::AppForm {
 public:
  TPens2011();
};

extern TPens2011* Pens2011;
