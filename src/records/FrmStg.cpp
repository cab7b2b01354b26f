#include "records/FrmStg.h"

TFrmStg* FrmStg = nullptr;

TFrmStg::TFrmStg() : AppForm("FrmStg", "") {
  AdsStag = AddTable("AdsStag");
  OnCreate = [this] { FormCreate(); };
}

void TFrmStg::FormCreate() {
  core::OpenYearTable(*AdsStag, "SPS_STG.DBF");
}
