#include "ledgers/Pens2014.h"

#include "core/account_list.h"
#include "ledgers/LedgerTables.h"
#include "records/Otdel.h"

TPens2014* Pens2014 = nullptr;

namespace {

constexpr int kColumnTop = 90;

}  // namespace

TPens2014::TPens2014() : TLedgerEditor("Pens2014", 720, "bs2013.dbf") {
  SetHelpTopic(10);
  const ledgers::LabelMap map = ledgers::LabelMap2014();
  BuildLabourPage(nullptr, map);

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

  Button1->OnClick = [this] { Button3Click(); };
  for (int q = 1; q <= 4; ++q) RxSpeedButton[q - 1]->OnClick = [this, q] { RxSpeedButtonClick(q); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
}

void TPens2014::FormCreate() {
  OpenLedgerTables();
  if (Otdel) ledgers::SetCategoryList(*this, Otdel->PlatSource);
}

void TPens2014::FormShow() {
  CalcTotals2014();
  ApplyCorrectionFilter2014();
  SetCaption(ledgers::LedgerCaption());
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}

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
