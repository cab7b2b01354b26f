#pragma once
#include "app/core/appform.h"

class TFormOkat : public core::AppForm {
 public:
  TFormOkat();

  dbf::Table* OkatTable;  // OKATO.DBF

  void FormCreate();
};

extern TFormOkat* FormOkat;
