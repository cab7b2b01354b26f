#pragma once
#include "app/core/appform.h"

class TFormSpsBudg : public core::AppForm {
 public:
  TFormSpsBudg();

  dbf::Table* Budg;  // sps_bud.dbf
  dbf::Table* SumBud;  // sum_bud.dbf
  dbf::Table* ChsBud;  // chs_bud.dbf

  void FormCreate();
};

extern TFormSpsBudg* FormSpsBudg;
