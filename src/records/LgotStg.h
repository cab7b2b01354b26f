#pragma once
#include "app/core/appform.h"

class TLgotStg : public core::AppForm {
 public:
  TLgotStg();

  dbf::Table* LgotTable;  // SPS_LGOT.DBF

  void FormCreate();
};

extern TLgotStg* LgotStg;
