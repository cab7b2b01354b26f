#pragma once
#include "app/core/appform.h"

class TKadrPn : public core::AppForm {
 public:
  TKadrPn();
};

extern TKadrPn* KadrPn;
