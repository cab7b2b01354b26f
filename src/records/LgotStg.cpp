#include "records/LgotStg.h"

TLgotStg* LgotStg = nullptr;

TLgotStg::TLgotStg() : AppForm("LgotStg", "") {
  LgotTable = AddTable("LgotTable");
  OnCreate = [this] { FormCreate(); };
}

void TLgotStg::FormCreate() {
  core::OpenYearTable(*LgotTable, "SPS_LGOT.DBF");
}
