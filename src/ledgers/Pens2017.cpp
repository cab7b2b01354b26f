#include "ledgers/Pens2017.h"

#include "ledgers/LedgerTables.h"

TPens2017* Pens2017 = nullptr;

TPens2017::TPens2017() : AppForm("Pens2017", "") {
  Pn2010 = AddTable("Pn2010");
  Dop_pn = AddTable("Dop_pn");
  LgVzn = AddTable("LgVzn");
  Lgot2017 = AddTable("Lgot2017");
  KorrTable = AddTable("KorrTable");
  Pn2010->BeforeOpen = [this](dbf::Table&) { Pn2010BeforeOpen(); };
  Dop_pn->BeforeOpen = [this](dbf::Table&) { Dop_pnBeforeOpen(); };
  LgVzn->BeforeOpen = [this](dbf::Table&) { LgVznBeforeOpen(); };
  Lgot2017->BeforeOpen = [this](dbf::Table&) { Lgot2017BeforeOpen(); };
  KorrTable->BeforeOpen = [this](dbf::Table&) { KorrTableBeforeOpen(); };
  OnCreate = [this] { FormCreate(); };
}

void TPens2017::FormCreate() {
  ledgers::OpenLedgerTable(*Pn2010, "bs2017.dbf");
  ledgers::OpenLedgerTable(*Dop_pn, "pn2012.dbf");
  ledgers::OpenLedgerTable(*LgVzn, "lg2014.dbf");
  ledgers::OpenLedgerTable(*Lgot2017, "lg2017.dbf");
  ledgers::OpenLedgerTable(*KorrTable, "kr2014.dbf");
}

void TPens2017::Pn2010BeforeOpen() { ledgers::PointAtLedger(*Pn2010, "bs2017.dbf"); }

void TPens2017::Dop_pnBeforeOpen() { ledgers::PointAtLedger(*Dop_pn, "pn2012.dbf"); }

void TPens2017::LgVznBeforeOpen() { ledgers::PointAtLedger(*LgVzn, "lg2014.dbf"); }

void TPens2017::Lgot2017BeforeOpen() { ledgers::PointAtLedger(*Lgot2017, "lg2017.dbf"); }

void TPens2017::KorrTableBeforeOpen() { ledgers::PointAtLedger(*KorrTable, "kr2014.dbf"); }
