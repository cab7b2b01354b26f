#include "ledgers/Pens2020.h"

#include "ledgers/LedgerTables.h"

TPens2020* Pens2020 = nullptr;

TPens2020::TPens2020() : AppForm("Pens2020", "") {
  Pn2010 = AddTable("Pn2010");
  Pn2010->BeforeOpen = [this](dbf::Table&) { Pn2010BeforeOpen(); };
  OnCreate = [this] { FormCreate(); };
}

void TPens2020::FormCreate() { ledgers::OpenLedgerTable(*Pn2010, "ml2020.dbf"); }

void TPens2020::Pn2010BeforeOpen() { ledgers::PointAtLedger(*Pn2010, "ml2020.dbf"); }
