#pragma once
#include "app/core/appform.h"

class TFrmStg : public core::AppForm {
 public:
  TFrmStg();

  dbf::Table* AdsStag;  // SPS_STG.DBF

  void FormCreate();
};

extern TFrmStg* FrmStg;
