#include "ledgers/Pens2020.h"

#include "core/account_list.h"
#include "ledgers/LedgerTables.h"
#include "records/Otdel.h"

TPens2020* Pens2020 = nullptr;

TPens2020::TPens2020() : AppForm("Pens2020", "Пенсионные выплаты") {
  SetHelpTopic(10);
  SetCentered(true);
  SetKeepPlacement(true);
  SetBounds(0, 0, 960, 640);
  Pn2010 = AddTable("Pn2010");
  DataSource1 = Add<vcl::DataSource>("DataSource1", Pn2010);

  PageControl1 = Add<vcl::PageControl>("PageControl1");
  PageControl1->SetAlign(vcl::Align::Client);
  TabSheet1 = Add<vcl::TabSheet>(PageControl1, "TabSheet1", "Трудовой договор (основ)");
  TabSheet1->SetAutoLayout(false);
  int bottom = ledgers::BuildLabourPage(*this, TabSheet1, {DataSource1, DataSource1, nullptr},
                                        ledgers::LabelMap2017());
  auto commands = ledgers::BuildLabourCommands(*this, TabSheet1, bottom + 8);
  Button1 = commands.calc;
  Button4 = commands.corrections;
  RxSpeedButton = commands.respread;
  // The reduced-tariff ledger has no corrections of its own.
  Button4->SetVisible(false);

  auto save = ledgers::BuildSavePanel(*this);
  StPan = save.panel;
  Button5 = save.save;
  Button6 = save.cancel;

  Pn2010->BeforeOpen = [this](dbf::Table&) { Pn2010BeforeOpen(); };
  Button1->OnClick = [this] { Button3Click(); };
  for (int q = 1; q <= 4; ++q) RxSpeedButton[q - 1]->OnClick = [this, q] { RxSpeedButtonClick(q); };
  Button4->OnClick = [this] { Button4Click(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
}

void TPens2020::FormCreate() {
  ledgers::OpenLedgerTable(*Pn2010, "ml2020.dbf");
  if (Otdel) ledgers::SetCategoryList(*this, Otdel->PlatSource);
}

void TPens2020::FormShow() {
  CalcTotals2020();
  SetCaption(ledgers::LedgerCaption());
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
  PageControl1->SetActivePage(TabSheet1);
}

void TPens2020::Pn2010BeforeOpen() { ledgers::PointAtLedger(*Pn2010, "ml2020.dbf"); }

bool TPens2020::CalcTotals2020() {
  Totals = ledgers::ComputeTotals2017(ledgers::ReadMonths2020(Pn2010), ledgers::EditorContribution());
  MonthContribution = Totals.monthContribution;
  ledgers::ShowLedgerTotals(*this, ledgers::LabelMap2017(), Totals);
  return true;
}

bool TPens2020::RespreadQuarter2020(int quarter) {
  CalcTotals2020();
  ledgers::WriteQuarterNls(*Pn2010, quarter, ledgers::Respread2017(Totals, quarter));
  return true;
}

void TPens2020::Button3Click() { CalcTotals2020(); }

void TPens2020::RxSpeedButtonClick(int quarter) { RespreadQuarter2020(quarter); }

void TPens2020::Button4Click() {}
