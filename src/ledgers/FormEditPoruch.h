#pragma once
#include "app/core/appform.h"

class TFormEditPoruch : public core::AppForm {
 public:
  TFormEditPoruch();
};

extern TFormEditPoruch* FormEditPoruch;
