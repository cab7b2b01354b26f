#pragma once
#include "app/core/appform.h"

class TOrgForm : public core::AppForm {
 public:
  TOrgForm();

  // old_org.dbf of the year's OLD folder: the current account's employers before 2002.
  // The service windows read the current employer's Poz and Cn_stg in old service mode.
  dbf::Table* PodrTable;
};

extern TOrgForm* OrgForm;
