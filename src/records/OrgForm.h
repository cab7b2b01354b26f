#pragma once
#include "app/core/appform.h"

class TOrgForm : public core::AppForm {
 public:
  TOrgForm();
};

extern TOrgForm* OrgForm;
