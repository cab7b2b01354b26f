#include "ledgers/LedgerEditor.h"

#include "ledgers/LedgerTables.h"

TLedgerEditor::TLedgerEditor(const char* name, int height, const char* mainFile)
    : AppForm(name, "Пенсионные выплаты"), mainFile_(mainFile) {
  SetCentered(true);
  SetKeepPlacement(true);
  SetBounds(0, 0, 960, height);
  Pn2010 = AddTable("Pn2010");
  Dop_pn = AddTable("Dop_pn");
  LgVzn = AddTable("LgVzn");
  KorrTable = AddTable("KorrTable");
  DataSource1 = Add<vcl::DataSource>("DataSource1", Pn2010);
  DataSource2 = Add<vcl::DataSource>("DataSource2", Dop_pn);
  DataSource3 = Add<vcl::DataSource>("DataSource3", LgVzn);
  DataSource4 = Add<vcl::DataSource>("DataSource4", KorrTable);

  PageControl1 = Add<vcl::PageControl>("PageControl1");
  PageControl1->SetAlign(vcl::Align::Client);
  TabSheet1 = Add<vcl::TabSheet>(PageControl1, "TabSheet1", "Трудовой договор (основ)");
  TabSheet3 = Add<vcl::TabSheet>(PageControl1, "TabSheet3", "пп 1 пункта 1 статьи 27 ");
  TabSheet2 = Add<vcl::TabSheet>(PageControl1, "TabSheet2", "пп 2-18 пункта 1 статьи 27 ");
  TabSheet4 = Add<vcl::TabSheet>(PageControl1, "TabSheet4", "Информация о корректирующих сведениях");

  auto grid = ledgers::BuildCorrectionGrid(*this, TabSheet4, DataSource4);
  DBGridEh1 = grid.grid;
  PopupMenu1 = grid.menu;
  N1 = grid.add;
  N2 = grid.remove;

  auto save = ledgers::BuildSavePanel(*this);
  StPan = save.panel;
  Button5 = save.save;
  Button6 = save.cancel;

  Pn2010->BeforeOpen = [this](dbf::Table&) { Pn2010BeforeOpen(); };
  Dop_pn->BeforeOpen = [this](dbf::Table&) { Dop_pnBeforeOpen(); };
  LgVzn->BeforeOpen = [this](dbf::Table&) { LgVznBeforeOpen(); };
  KorrTable->BeforeOpen = [this](dbf::Table&) { KorrTableBeforeOpen(); };
  N1->OnClick = [this] { N1Click(); };
  DBGridEh1->OnAddRow = [this] { N1Click(); };  // Insert, and Down on the last row
  N2->OnClick = [this] { N2Click(); };
}

int TLedgerEditor::BuildLabourPage(vcl::DataSource* flags, const ledgers::LabelMap& map) {
  TabSheet1->SetAutoLayout(false);
  const int top = ledgers::BuildLabourPage(*this, TabSheet1, {DataSource1, DataSource2, flags}, map) + 8;
  auto commands = ledgers::BuildLabourCommands(*this, TabSheet1, top);
  Button1 = commands.calc;
  Button4 = commands.corrections;
  RxSpeedButton = commands.respread;
  Button4->OnClick = [this] { Button4Click(); };
  return top;
}

void TLedgerEditor::OpenLedgerTables() {
  ledgers::OpenLedgerTable(*Pn2010, mainFile_);
  ledgers::OpenLedgerTable(*Dop_pn, "pn2012.dbf");
  ledgers::OpenLedgerTable(*LgVzn, "lg2014.dbf");
  ledgers::OpenLedgerTable(*KorrTable, "kr2014.dbf");
}

void TLedgerEditor::Pn2010BeforeOpen() { ledgers::PointAtLedger(*Pn2010, mainFile_); }

void TLedgerEditor::Dop_pnBeforeOpen() { ledgers::PointAtLedger(*Dop_pn, "pn2012.dbf"); }

void TLedgerEditor::LgVznBeforeOpen() { ledgers::PointAtLedger(*LgVzn, "lg2014.dbf"); }

void TLedgerEditor::KorrTableBeforeOpen() { ledgers::PointAtLedger(*KorrTable, "kr2014.dbf"); }

void TLedgerEditor::Button4Click() { ledgers::ShowCorrectionDialog(); }

void TLedgerEditor::N1Click() { ledgers::AppendCorrectionRow(*KorrTable); }

void TLedgerEditor::N2Click() { ledgers::DeleteCorrectionRow(*KorrTable); }
