#pragma once
#include "app/core/appform.h"

class TPens2014 : public core::AppForm {
 public:
  TPens2014();
};

extern TPens2014* Pens2014;
