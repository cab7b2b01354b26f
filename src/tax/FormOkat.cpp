#include "tax/FormOkat.h"

TFormOkat* FormOkat = nullptr;

TFormOkat::TFormOkat() : AppForm("FormOkat", "ОКАТО") {
  OkatTable = AddTable("OkatTable");
  OnCreate = [this] { FormCreate(); };
}

void TFormOkat::FormCreate() {
  core::OpenYearTable(*OkatTable, "OKATO.DBF");
}
