#include "ledgers/Pens2017.h"

#include "app/Spisok_ls.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2020.h"
#include "platform/text/format.h"
#include "records/Otdel.h"

TPens2017* Pens2017 = nullptr;

namespace {

constexpr int kColumnTop = 30;

}  // namespace

TPens2017::TPens2017() : AppForm("Pens2017", "Пенсионные выплаты") {
  SetCentered(true);
  SetKeepPlacement(true);
  SetBounds(0, 0, 960, 760);
  Pn2010 = AddTable("Pn2010");
  Dop_pn = AddTable("Dop_pn");
  LgVzn = AddTable("LgVzn");
  KorrTable = AddTable("KorrTable");
  Lgot2017 = AddTable("Lgot2017");
  DataSource1 = Add<vcl::DataSource>("DataSource1", Pn2010);
  DataSource2 = Add<vcl::DataSource>("DataSource2", Dop_pn);
  DataSource3 = Add<vcl::DataSource>("DataSource3", LgVzn);
  DataSource4 = Add<vcl::DataSource>("DataSource4", KorrTable);
  DataSource5 = Add<vcl::DataSource>("DataSource5", Lgot2017);

  const ledgers::LabelMap map = ledgers::LabelMap2017();
  PageControl1 = Add<vcl::PageControl>("PageControl1");
  PageControl1->SetAlign(vcl::Align::Client);
  TabSheet1 = Add<vcl::TabSheet>(PageControl1, "TabSheet1", "Трудовой договор (основ)");
  TabSheet3 = Add<vcl::TabSheet>(PageControl1, "TabSheet3", "пп 1 пункта 1 статьи 27 ");
  TabSheet2 = Add<vcl::TabSheet>(PageControl1, "TabSheet2", "пп 2-18 пункта 1 статьи 27 ");
  TabSheet4 = Add<vcl::TabSheet>(PageControl1, "TabSheet4", "Информация о корректирующих сведениях");

  // The month grid of the labour contracts with the quarter flags.
  TabSheet1->SetAutoLayout(false);
  int bottom = ledgers::BuildLabourPage(*this, TabSheet1, {DataSource1, DataSource2, DataSource5}, map);
  auto commands = ledgers::BuildLabourCommands(*this, TabSheet1, bottom + 8);
  Button1 = commands.calc;
  Button4 = commands.corrections;
  RxSpeedButton = commands.respread;
  Button2 = Add<vcl::Button>(TabSheet1, "Button2", "Пониженные тарифы");
  Button2->SetBounds(505, bottom + 8, 160, 26);

  // The additional-tariff pages: payments on the left, contributions of lg2017.dbf on the
  // right; the quarter totals sum the payments only.
  struct SubPage {
    const char* caption;
    const char* stem;
    bool fromMain;  // bs2017.dbf (NSS/NNS), else lg2014.dbf
    const std::array<int, 4>* totals;
  };
  const SubPage work1[] = {{"Не серт.рабочие места", "NSS", true, &map.nss},
                           {"условия труда - 4 ", "S41", false, &map.tariff[0]},
                           {"условия труда - 3.4 ", "S341", false, &map.tariff[1]},
                           {"условия труда - 3.3 ", "S331", false, &map.tariff[2]},
                           {"условия труда - 3.2 ", "S321", false, &map.tariff[3]},
                           {"условия труда - 3.1 ", "S311", false, &map.tariff[4]}};
  const SubPage work2[] = {{"Не серт.рабочие места", "NNS", true, &map.nns},
                           {"условия труда - 4 ", "S42", false, &map.tariff[5]},
                           {"условия труда - 3.4", "S342", false, &map.tariff[6]},
                           {"условия труда - 3.3 ", "S332", false, &map.tariff[7]},
                           {"условия труда - 3.2", "S322", false, &map.tariff[8]},
                           {"условия труда - 3.1", "S312", false, &map.tariff[9]}};
  int sheet = 5;
  auto buildTariffPage = [&](vcl::TabSheet* page, const char* heading, const char* controlName,
                             const SubPage (&subs)[6]) {
    page->SetAutoLayout(false);
    auto* h = Add<vcl::Label>(page, std::string("LabelHeading") + controlName, heading);
    h->SetWordWrap(true);
    h->SetBounds(5, 4, 900, 40);
    auto* pc = Add<vcl::PageControl>(page, controlName);
    pc->SetBounds(5, 50, 420, kColumnTop + 17 * 24 + 50);
    for (const SubPage& s : subs) {
      auto* sub = Add<vcl::TabSheet>(pc, tx::Format("TabSheet%i", sheet++), s.caption);
      sub->SetAutoLayout(false);
      const std::string stem = s.stem;
      Add<vcl::Label>(sub, "LabelPay" + stem, "Выплаты")->SetBounds(95, 6, 95, 22);
      Add<vcl::Label>(sub, "LabelLg" + stem, "Взносы")->SetBounds(200, 6, 95, 22);
      ledgers::BuildMonthNames(*this, sub, "Label" + stem, 5, kColumnTop, true);
      ledgers::BuildMonthColumn(*this, sub, s.fromMain ? DataSource1 : DataSource3, stem, "Edit", 95,
                                kColumnTop, s.totals);
      ledgers::BuildMonthColumn(*this, sub, DataSource5, stem, "EditLg", 200, kColumnTop, nullptr);
    }
    return pc;
  };
  PageControl2 = buildTariffPage(TabSheet3, ledgers::kArticleHeading1, "PageControl2", work1);
  PageControl3 = buildTariffPage(TabSheet2, ledgers::kArticleHeading2, "PageControl3", work2);

  auto grid = ledgers::BuildCorrectionGrid(*this, TabSheet4, DataSource4);
  DBGridEh1 = grid.grid;
  PopupMenu1 = grid.menu;
  N1 = grid.add;
  N2 = grid.remove;

  // Enter saves, as in the other ledger editors; it does not open the reduced tariffs.
  auto save = ledgers::BuildSavePanel(*this);
  StPan = save.panel;
  Button5 = save.save;
  Button6 = save.cancel;

  Pn2010->BeforeOpen = [this](dbf::Table&) { Pn2010BeforeOpen(); };
  Dop_pn->BeforeOpen = [this](dbf::Table&) { Dop_pnBeforeOpen(); };
  LgVzn->BeforeOpen = [this](dbf::Table&) { LgVznBeforeOpen(); };
  Lgot2017->BeforeOpen = [this](dbf::Table&) { Lgot2017BeforeOpen(); };
  KorrTable->BeforeOpen = [this](dbf::Table&) { KorrTableBeforeOpen(); };
  Button1->OnClick = [this] { Button3Click(); };
  for (int q = 1; q <= 4; ++q) RxSpeedButton[q - 1]->OnClick = [this, q] { RxSpeedButtonClick(q); };
  Button4->OnClick = [this] { Button4Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  N1->OnClick = [this] { N1Click(); };
  N2->OnClick = [this] { N2Click(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
}

void TPens2017::FormCreate() {
  ledgers::OpenLedgerTable(*Pn2010, "bs2017.dbf");
  ledgers::OpenLedgerTable(*Dop_pn, "pn2012.dbf");
  ledgers::OpenLedgerTable(*LgVzn, "lg2014.dbf");
  ledgers::OpenLedgerTable(*KorrTable, "kr2014.dbf");
  ledgers::OpenLedgerTable(*Lgot2017, "lg2017.dbf");
  if (Otdel) ledgers::SetCategoryList(*this, Otdel->PlatSource);
}

void TPens2017::FormShow() {
  // The reduced-tariff ledger exists from 2020 only; before, the button has nothing to open.
  Button2->SetEnabled(Pens2020 != nullptr);
  CalcTotals2017();
  ApplyCorrectionFilter2017();
  SetCaption(ledgers::LedgerCaption());
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
  PageControl1->SetActivePage(TabSheet1);
}

void TPens2017::Pn2010BeforeOpen() { ledgers::PointAtLedger(*Pn2010, "bs2017.dbf"); }

void TPens2017::Dop_pnBeforeOpen() { ledgers::PointAtLedger(*Dop_pn, "pn2012.dbf"); }

void TPens2017::LgVznBeforeOpen() { ledgers::PointAtLedger(*LgVzn, "lg2014.dbf"); }

void TPens2017::Lgot2017BeforeOpen() { ledgers::PointAtLedger(*Lgot2017, "lg2017.dbf"); }

void TPens2017::KorrTableBeforeOpen() { ledgers::PointAtLedger(*KorrTable, "kr2014.dbf"); }

bool TPens2017::CalcTotals2017() {
  Totals = ledgers::ComputeTotals2017(ledgers::ReadMonths2017(Pn2010, Dop_pn, LgVzn),
                                      ledgers::EditorContribution());
  MonthContribution = Totals.monthContribution;
  ledgers::ShowLedgerTotals(*this, ledgers::LabelMap2017(), Totals);
  return true;
}

bool TPens2017::RespreadQuarter2017(int quarter) {
  CalcTotals2017();
  ledgers::WriteQuarterNls(*Dop_pn, quarter, ledgers::Respread2017(Totals, quarter));
  return true;
}

bool TPens2017::FixQuarterRounding2017(int quarter) {
  if (quarter < 1 || quarter > 4 || !Dop_pn->Active()) return true;
  CalcTotals2017();
  if (ledgers::QuarterNeedsRespread(*Dop_pn, quarter, Totals)) RespreadQuarter2017(quarter);
  return true;
}

void TPens2017::ApplyCorrectionFilter2017() { ledgers::FilterToCurrentAccount(*KorrTable); }

void TPens2017::Button3Click() { CalcTotals2017(); }

void TPens2017::RxSpeedButtonClick(int quarter) { RespreadQuarter2017(quarter); }

void TPens2017::Button4Click() { ledgers::ShowCorrectionDialog(); }

void TPens2017::Button2Click() {
  if (!Pens2020) return;
  const bool ok = Pens2020->ShowModal() == vcl::mrOk;
  // "Отказаться" in the reduced tariffs drops their edits; this editor closes as saved.
  if (!ok) {
    dbf::Table& reduced = *Pens2020->Pn2010;
    if (reduced.Active() && reduced.State() != dbf::TableState::Browse) reduced.Cancel();
  }
  SetModalResult(vcl::mrOk);
}

void TPens2017::N1Click() { ledgers::AppendCorrectionRow(*KorrTable); }

void TPens2017::N2Click() { ledgers::DeleteCorrectionRow(*KorrTable); }
