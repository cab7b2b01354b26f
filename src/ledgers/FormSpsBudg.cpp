#include "ledgers/FormSpsBudg.h"

TFormSpsBudg* FormSpsBudg = nullptr;

TFormSpsBudg::TFormSpsBudg() : AppForm("FormSpsBudg", "") {
  Budg = AddTable("Budg");
  SumBud = AddTable("SumBud");
  ChsBud = AddTable("ChsBud");
  OnCreate = [this] { FormCreate(); };
}

void TFormSpsBudg::FormCreate() {
  core::OpenYearTable(*Budg, "sps_bud.dbf");
  core::OpenYearTable(*SumBud, "sum_bud.dbf");
  core::OpenYearTable(*ChsBud, "chs_bud.dbf");
}
