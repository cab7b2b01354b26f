#include "records/OrgForm.h"

TOrgForm* OrgForm = nullptr;

TOrgForm::TOrgForm() : AppForm("OrgForm", "") { PodrTable = AddTable("PodrTable"); }
