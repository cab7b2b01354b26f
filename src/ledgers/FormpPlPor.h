#pragma once
#include "app/core/appform.h"

class TFormpPlPor : public core::AppForm {
 public:
  TFormpPlPor();
};

extern TFormpPlPor* FormpPlPor;
