#pragma once
#include "app/core/appform.h"

class TFormSpsStat : public core::AppForm {
 public:
  TFormSpsStat();
};

extern TFormSpsStat* FormSpsStat;
