#pragma once
#include "app/core/appform.h"

class TFormTunStg : public core::AppForm {
 public:
  TFormTunStg();
};

extern TFormTunStg* FormTunStg;
