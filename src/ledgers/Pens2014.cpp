#include "ledgers/Pens2014.h"

#include "app/Spisok_ls.h"
#include "ledgers/LedgerTables.h"
#include "records/Otdel.h"

TPens2014* Pens2014 = nullptr;

namespace {

constexpr int kColumnTop = 90;

}  // namespace

TPens2014::TPens2014() : AppForm("Pens2014", "Пенсионные выплаты") {
  SetCentered(true);
  SetKeepPlacement(true);
  SetBounds(0, 0, 960, 720);
  Pn2010 = AddTable("Pn2010");
  Dop_pn = AddTable("Dop_pn");
  LgVzn = AddTable("LgVzn");
  KorrTable = AddTable("KorrTable");
  DataSource1 = Add<vcl::DataSource>("DataSource1", Pn2010);
  DataSource2 = Add<vcl::DataSource>("DataSource2", Dop_pn);
  DataSource3 = Add<vcl::DataSource>("DataSource3", LgVzn);
  DataSource4 = Add<vcl::DataSource>("DataSource4", KorrTable);

  const ledgers::LabelMap map = ledgers::LabelMap2014();
  PageControl1 = Add<vcl::PageControl>("PageControl1");
  PageControl1->SetAlign(vcl::Align::Client);
  TabSheet1 = Add<vcl::TabSheet>(PageControl1, "TabSheet1", "Трудовой договор (основ)");
  TabSheet3 = Add<vcl::TabSheet>(PageControl1, "TabSheet3", "пп 1 пункта 1 статьи 27 ");
  TabSheet2 = Add<vcl::TabSheet>(PageControl1, "TabSheet2", "пп 2-18 пункта 1 статьи 27 ");
  TabSheet4 = Add<vcl::TabSheet>(PageControl1, "TabSheet4", "Информация о корректирующих сведениях");

  TabSheet1->SetAutoLayout(false);
  int bottom = ledgers::BuildLabourPage(*this, TabSheet1, {DataSource1, DataSource2, nullptr}, map);
  auto commands = ledgers::BuildLabourCommands(*this, TabSheet1, bottom + 8);
  Button1 = commands.calc;
  Button4 = commands.corrections;
  RxSpeedButton = commands.respread;

  // Six groups side by side, each a column of the months with its quarter totals.
  struct Group {
    const char* heading;
    const char* stem;
    bool fromMain;  // bs2013.dbf (NSS/NNS), else lg2014.dbf
    const std::array<int, 4>* totals;
  };
  const Group work1[] = {{"Не серт.рабочие места", "NSS", true, &map.nss},
                         {"подкласс условий труда - 4 ", "S41", false, &map.tariff[0]},
                         {"подкласс условий труда - 3.4 ", "S341", false, &map.tariff[1]},
                         {"подкласс условий труда - 3.3 ", "S331", false, &map.tariff[2]},
                         {"подкласс условий труда - 3.2 ", "S321", false, &map.tariff[3]},
                         {"подкласс условий труда - 3.1 ", "S311", false, &map.tariff[4]}};
  const Group work2[] = {{"Не серт.рабочие места", "NNS", true, &map.nns},
                         {"подкласс условий труда - 4 ", "S42", false, &map.tariff[5]},
                         {"подкласс условий труда - 3.4 ", "S342", false, &map.tariff[6]},
                         {"подкласс условий труда - 3.3 ", "S332", false, &map.tariff[7]},
                         {"подкласс условий труда - 3.2 ", "S322", false, &map.tariff[8]},
                         {"подкласс условий труда - 3.1 ", "S312", false, &map.tariff[9]}};
  auto buildTariffPage = [&](vcl::TabSheet* page, const char* heading, const std::string& id,
                             const Group (&groups)[6]) {
    page->SetAutoLayout(false);
    auto* h = Add<vcl::Label>(page, "LabelHeading" + id, heading);
    h->SetWordWrap(true);
    h->SetBounds(5, 4, 900, 40);
    ledgers::BuildMonthNames(*this, page, "Label" + id, 5, kColumnTop, true);
    int x = 90;
    for (const Group& g : groups) {
      auto* gh = Add<vcl::Label>(page, std::string("LabelGroup") + g.stem, g.heading);
      gh->SetWordWrap(true);
      gh->SetBounds(x, 48, 120, 40);
      ledgers::BuildMonthColumn(*this, page, g.fromMain ? DataSource1 : DataSource3, g.stem, "Edit",
                                x, kColumnTop, g.totals);
      x += 125;
    }
  };
  buildTariffPage(TabSheet3, ledgers::kArticleHeading1, "Work1", work1);
  buildTariffPage(TabSheet2, ledgers::kArticleHeading2, "Work2", work2);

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
  Button1->OnClick = [this] { Button3Click(); };
  for (int q = 1; q <= 4; ++q) RxSpeedButton[q - 1]->OnClick = [this, q] { RxSpeedButtonClick(q); };
  Button4->OnClick = [this] { Button4Click(); };
  N1->OnClick = [this] { N1Click(); };
  N2->OnClick = [this] { N2Click(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
}

void TPens2014::FormCreate() {
  ledgers::OpenLedgerTable(*Pn2010, "bs2013.dbf");
  ledgers::OpenLedgerTable(*Dop_pn, "pn2012.dbf");
  ledgers::OpenLedgerTable(*LgVzn, "lg2014.dbf");
  ledgers::OpenLedgerTable(*KorrTable, "kr2014.dbf");
  if (Otdel) ledgers::SetCategoryList(*this, Otdel->PlatSource);
}

void TPens2014::FormShow() {
  CalcTotals2014();
  ApplyCorrectionFilter2014();
  SetCaption(ledgers::LedgerCaption());
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}

void TPens2014::Pn2010BeforeOpen() { ledgers::PointAtLedger(*Pn2010, "bs2013.dbf"); }

void TPens2014::Dop_pnBeforeOpen() { ledgers::PointAtLedger(*Dop_pn, "pn2012.dbf"); }

void TPens2014::LgVznBeforeOpen() { ledgers::PointAtLedger(*LgVzn, "lg2014.dbf"); }

void TPens2014::KorrTableBeforeOpen() { ledgers::PointAtLedger(*KorrTable, "kr2014.dbf"); }

bool TPens2014::CalcTotals2014() {
  Totals = ledgers::ComputeTotals2014(ledgers::ReadMonths2017(Pn2010, Dop_pn, LgVzn),
                                      ledgers::EditorContribution());
  ledgers::ShowLedgerTotals(*this, ledgers::LabelMap2014(), Totals);
  return true;
}

bool TPens2014::RespreadQuarter2014(int quarter) {
  CalcTotals2014();
  ledgers::WriteQuarterNls(*Dop_pn, quarter, ledgers::Respread2014(Totals, quarter));
  return true;
}

bool TPens2014::FixQuarterRounding2014(int quarter) {
  if (quarter < 1 || quarter > 4 || !Dop_pn->Active()) return true;
  CalcTotals2014();
  if (ledgers::QuarterNeedsRespread(*Dop_pn, quarter, Totals)) RespreadQuarter2014(quarter);
  return true;
}

void TPens2014::ApplyCorrectionFilter2014() { ledgers::FilterToCurrentAccount(*KorrTable); }

void TPens2014::Button3Click() { CalcTotals2014(); }

void TPens2014::RxSpeedButtonClick(int quarter) { RespreadQuarter2014(quarter); }

void TPens2014::Button4Click() { ledgers::ShowCorrectionDialog(); }

void TPens2014::N1Click() { ledgers::AppendCorrectionRow(*KorrTable); }

void TPens2014::N2Click() { ledgers::DeleteCorrectionRow(*KorrTable); }
