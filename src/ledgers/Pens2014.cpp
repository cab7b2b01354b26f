#include "ledgers/Pens2014.h"

#include "ledgers/LedgerTables.h"

TPens2014* Pens2014 = nullptr;

TPens2014::TPens2014() : AppForm("Pens2014", "") {
  Pn2010 = AddTable("Pn2010");
  Dop_pn = AddTable("Dop_pn");
  LgVzn = AddTable("LgVzn");
  KorrTable = AddTable("KorrTable");
  Pn2010->BeforeOpen = [this](dbf::Table&) { Pn2010BeforeOpen(); };
  Dop_pn->BeforeOpen = [this](dbf::Table&) { Dop_pnBeforeOpen(); };
  LgVzn->BeforeOpen = [this](dbf::Table&) { LgVznBeforeOpen(); };
  KorrTable->BeforeOpen = [this](dbf::Table&) { KorrTableBeforeOpen(); };
  OnCreate = [this] { FormCreate(); };
}

void TPens2014::FormCreate() {
  ledgers::OpenLedgerTable(*Pn2010, "bs2013.dbf");
  ledgers::OpenLedgerTable(*Dop_pn, "pn2012.dbf");
  ledgers::OpenLedgerTable(*LgVzn, "lg2014.dbf");
  ledgers::OpenLedgerTable(*KorrTable, "kr2014.dbf");
}

void TPens2014::Pn2010BeforeOpen() { ledgers::PointAtLedger(*Pn2010, "bs2013.dbf"); }

void TPens2014::Dop_pnBeforeOpen() { ledgers::PointAtLedger(*Dop_pn, "pn2012.dbf"); }

void TPens2014::LgVznBeforeOpen() { ledgers::PointAtLedger(*LgVzn, "lg2014.dbf"); }

void TPens2014::KorrTableBeforeOpen() { ledgers::PointAtLedger(*KorrTable, "kr2014.dbf"); }
