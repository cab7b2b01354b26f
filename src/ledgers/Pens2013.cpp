#include "ledgers/Pens2013.h"

#include "ledgers/LedgerTables.h"

TPens2013* Pens2013 = nullptr;

TPens2013::TPens2013() : AppForm("Pens2013", "Пенсионные выплаты") {
  Pn2010 = AddTable("Pn2010");
  Dop_pn = AddTable("Dop_pn");
  Pn2010->BeforeOpen = [this](dbf::Table&) { Pn2010BeforeOpen(); };
  Dop_pn->BeforeOpen = [this](dbf::Table&) { Dop_pnBeforeOpen(); };
  OnCreate = [this] { FormCreate(); };
}

void TPens2013::FormCreate() {
  ledgers::OpenLedgerTable(*Pn2010, "bs2013.dbf");
  ledgers::OpenLedgerTable(*Dop_pn, "pn2012.dbf");
}

void TPens2013::Pn2010BeforeOpen() { ledgers::PointAtLedger(*Pn2010, "bs2013.dbf"); }

void TPens2013::Dop_pnBeforeOpen() { ledgers::PointAtLedger(*Dop_pn, "pn2012.dbf"); }
