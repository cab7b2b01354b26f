#include "ledgers/Pens2017.h"

#include "core/account_list.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2020.h"
#include "platform/text/format.h"
#include "records/Otdel.h"

TPens2017* Pens2017 = nullptr;

namespace {

constexpr int kColumnTop = 30;

}  // namespace

TPens2017::TPens2017() : TLedgerEditor("Pens2017", 760, "bs2017.dbf") {
  SetHelpTopic(10);
  Lgot2017 = AddTable("Lgot2017");
  DataSource5 = Add<vcl::DataSource>("DataSource5", Lgot2017);

  // The month grid of the labour contracts with the quarter flags.
  const ledgers::LabelMap map = ledgers::LabelMap2017();
  const int commandsTop = BuildLabourPage(DataSource5, map);
  Button2 = Add<vcl::Button>(TabSheet1, "Button2", "Пониженные тарифы");
  Button2->SetBounds(505, commandsTop, 160, 26);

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

  // Button2 closes the editor with OK itself, after the reduced tariffs are closed.
  Lgot2017->BeforeOpen = [this](dbf::Table&) { Lgot2017BeforeOpen(); };
  Button1->OnClick = [this] { Button3Click(); };
  for (int q = 1; q <= 4; ++q) RxSpeedButton[q - 1]->OnClick = [this, q] { RxSpeedButtonClick(q); };
  Button2->OnClick = [this] { Button2Click(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
}

void TPens2017::FormCreate() {
  OpenLedgerTables();
  ledgers::OpenLedgerTable(*Lgot2017, "lg2017.dbf");
  if (Otdel) ledgers::SetCategoryList(*this, Otdel->PlatSource);
}

void TPens2017::FormShow() {
  // The reduced-tariff ledger exists from 2020 only; before, the button has nothing to open
  // and Enter saves instead.
  Button2->SetEnabled(Pens2020 != nullptr);
  Button2->SetDefault(Pens2020 != nullptr);
  Button5->SetDefault(Pens2020 == nullptr);
  CalcTotals2017();
  ApplyCorrectionFilter2017();
  SetCaption(ledgers::LedgerCaption());
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
  PageControl1->SetActivePage(TabSheet1);
}

void TPens2017::Lgot2017BeforeOpen() { ledgers::PointAtLedger(*Lgot2017, "lg2017.dbf"); }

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

void TPens2017::Button2Click() {
  if (!Pens2020) return;
  // Whichever way the reduced tariffs close, this editor closes as saved and their edits
  // are kept with it.
  Pens2020->ShowModal();
  SetModalResult(vcl::mrOk);
}
