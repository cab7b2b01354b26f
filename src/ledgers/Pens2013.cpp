#include "ledgers/Pens2013.h"

#include "core/account_list.h"
#include "ledgers/LedgerEditorParts.h"
#include "ledgers/LedgerTables.h"
#include "platform/text/format.h"
#include "records/Otdel.h"

TPens2013* Pens2013 = nullptr;

namespace {

constexpr int kTop = 84, kRow = 24, kHeight = 22, kWidth = 95;

struct Column {
  const char* heading;
  const char* stem;
  int x;
};

std::string TotalName(const std::string& stem, int q) { return tx::Format("Label%sQ%i", stem.c_str(), q); }

}  // namespace

TPens2013::TPens2013() : AppForm("Pens2013", "Пенсионные выплаты") {
  SetHelpTopic(10);
  SetKeepPlacement(true);
  SetBounds(0, 0, 920, 640);
  Pn2010 = AddTable("Pn2010");
  Dop_pn = AddTable("Dop_pn");
  DataSource1 = Add<vcl::DataSource>("DataSource1", Pn2010);

  ToolBar1 = Add<vcl::ToolBar>("ToolBar1");
  ToolBar1->SetAlign(vcl::Align::Top);
  SpeedButton1 = Add<vcl::SpeedButton>(ToolBar1, "SpeedButton1", "Расчет");
  SpeedButton2 = Add<vcl::SpeedButton>(ToolBar1, "SpeedButton2", "Сохранить");
  SpeedButton2->SetModalResult(vcl::mrOk);
  SpeedButton3 = Add<vcl::SpeedButton>(ToolBar1, "SpeedButton3", "Отказаться");
  SpeedButton3->SetModalResult(vcl::mrCancel);
  SpeedButton3->SetCancel(true);
  // Enter opens the corrections; after them the editor closes as with "Сохранить".
  SpeedButton4 = Add<vcl::SpeedButton>(ToolBar1, "SpeedButton4", "Корректируемые суммы");
  SpeedButton4->SetModalResult(vcl::mrOk);
  SpeedButton4->SetDefault(true);

  PageControl1 = Add<vcl::PageControl>("PageControl1");
  PageControl1->SetAlign(vcl::Align::Client);
  TabSheet1 = Add<vcl::TabSheet>(PageControl1, "TabSheet1", "Трудовой договор (основ)");
  TabSheet2 = Add<vcl::TabSheet>(PageControl1, "TabSheet2", "Гражданско-правовой договор (основ)");
  TabSheet3 = Add<vcl::TabSheet>(PageControl1, "TabSheet3", "Доп.взносы");

  auto amount = [this](vcl::Container* page, const std::string& name, const std::string& field) {
    auto* e = Add<vcl::DBCalcEdit>(page, name);
    e->SetDataSource(DataSource1);
    e->SetDataField(field);
    e->SetDisplayFormat("#0.00");
    return e;
  };
  auto total = [this](vcl::Container* page, const std::string& name, int x, int y) {
    auto* l = Add<vcl::Label>(page, name, "");
    l->SetAlignment(vcl::Alignment::Right);
    l->SetBold(true);
    l->SetBounds(x, y, kWidth, kHeight);
  };

  // A contract page: debts, then per quarter three months and "Итого" with the computed
  // contributions beside it.
  auto contractPage = [&](vcl::TabSheet* page, const std::string& id, const Column (&cols)[5],
                          const char* debtS, const char* debtN, const char* computedS,
                          const char* computedN) {
    page->SetAutoLayout(false);
    Add<vcl::Label>(page, "LabelDebt" + id, "Задолженность за прошлый год")->SetBounds(5, 6, 230, kHeight);
    Add<vcl::Label>(page, "LabelDebtS" + id, "Страховая")->SetBounds(240, 6, 80, kHeight);
    amount(page, std::string("Edit") + debtS, debtS)->SetBounds(320, 6, kWidth, kHeight);
    Add<vcl::Label>(page, "LabelDebtN" + id, "Накопительная")->SetBounds(425, 6, 100, kHeight);
    amount(page, std::string("Edit") + debtN, debtN)->SetBounds(525, 6, kWidth, kHeight);
    for (const Column& c : cols) {
      auto* h = Add<vcl::Label>(page, std::string("LabelHead") + c.stem, c.heading);
      h->SetWordWrap(true);
      h->SetBounds(c.x, 40, kWidth, 40);
    }
    Add<vcl::Label>(page, "LabelHeadComputed" + id, "Нач.взносов\nСтраховая / Накопительная")
        ->SetBounds(665, 40, 200, 40);
    int y = kTop;
    for (int q = 1; q <= 4; ++q) {
      for (int m = 3 * q - 2; m <= 3 * q; ++m) {
        Add<vcl::Label>(page, tx::Format("LabelMonth%s%i", id.c_str(), m), ledgers::kMonthNames[m - 1])
            ->SetBounds(5, y, 80, kHeight);
        auto* tp = Add<vcl::LookupComboBox>(page, tx::Format("ComboTp%s%i", id.c_str(), m));
        tp->SetDataSource(DataSource1);
        tp->SetDataField(ledgers::MonthColumn("TP", m));
        tp->SetKeyField("KOD");
        tp->SetListField("KOD");
        tp->SetBounds(90, y, 70, kHeight);
        for (const Column& c : cols)
          amount(page, tx::Format("Edit%s%i", c.stem, m), ledgers::MonthColumn(c.stem, m))
              ->SetBounds(c.x, y, kWidth, kHeight);
        y += kRow;
      }
      Add<vcl::Label>(page, tx::Format("LabelTotal%s%i", id.c_str(), q), "Итого")->SetBounds(5, y, 80, kHeight);
      for (const Column& c : cols) total(page, TotalName(c.stem, q), c.x, y);
      total(page, TotalName(computedS, q), 665, y);
      total(page, TotalName(computedN, q), 765, y);
      y += kRow;
    }
  };
  const Column labour[5] = {{"Всего", "NS", 165},
                            {"Превышающие предельную", "NN", 265},
                            {"Облагаемая", "SUM", 365},
                            {"Уплачено взносов\nСтраховая", "NLS", 465},
                            {"Уплачено взносов\nНакопительная", "NLN", 565}};
  const Column civil[5] = {{"Всего", "NSD", 165},
                           {"Превышающие предельную", "NND", 265},
                           {"Облагаемая", "SUMP", 365},
                           {"Уплачено взносов\nСтраховая", "NLSP", 465},
                           {"Уплачено взносов\nНакопительная", "NLNP", 565}};
  contractPage(TabSheet1, "", labour, "DOLG_S", "DOLG_N", "I1", "F1");
  contractPage(TabSheet2, "D", civil, "DOLG_SD", "DOLG_ND", "I2", "F2");

  // Additional tariffs: two columns with their long headings and quarter totals.
  TabSheet3->SetAutoLayout(false);
  const char* headings[2] = {
      "Сумма выплат и иных вознаграждений, начисленных застрахованному лицу, занятому на видах "
      "работ, указанных в подпункте 1 пункта 1 статьи 27 Федерального закона «О трудовых "
      "пенсиях в Российской Федерации»",
      "Сумма выплат и иных вознаграждений, начисленных застрахованному лицу, занятому на видах "
      "работ, указанных в подпунктах 2-18 пункта 1 статьи 27 Федерального закона «О трудовых "
      "пенсиях в Российской Федерации»"};
  const char* stems[2] = {"NSS", "NNS"};
  for (int i = 0; i < 2; ++i) {
    const int x = 95 + i * 380;
    auto* h = Add<vcl::Label>(TabSheet3, std::string("LabelHead") + stems[i], headings[i]);
    h->SetWordWrap(true);
    h->SetBounds(x, 6, 360, 72);
    for (int m = 1; m <= 12; ++m)
      amount(TabSheet3, tx::Format("Edit%s%i", stems[i], m), ledgers::MonthColumn(stems[i], m))
          ->SetBounds(x, kTop + (m - 1) * kRow, kWidth, kHeight);
    for (int q = 1; q <= 4; ++q) total(TabSheet3, TotalName(stems[i], q), x, kTop + (11 + q) * kRow + 6);
  }
  ledgers::BuildMonthNames(*this, TabSheet3, "LabelAdd", 5, kTop, true);
  // The very first showing opens on the additional tariffs; later ones keep the last page.
  PageControl1->SetActivePage(TabSheet3);

  Pn2010->BeforeOpen = [this](dbf::Table&) { Pn2010BeforeOpen(); };
  Dop_pn->BeforeOpen = [this](dbf::Table&) { Dop_pnBeforeOpen(); };
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
}

void TPens2013::FormCreate() {
  ledgers::OpenLedgerTable(*Pn2010, "bs2013.dbf");
  ledgers::OpenLedgerTable(*Dop_pn, "pn2012.dbf");
  if (!Otdel) return;
  for (int m = 1; m <= 12; ++m)
    for (const char* id : {"", "D"})
      if (auto* c = Find<vcl::LookupComboBox>(tx::Format("ComboTp%s%i", id, m))) c->SetListSource(Otdel->PlatSource);
}

void TPens2013::FormShow() {
  ShowTotals();
  SetCaption(ledgers::LedgerCaption());
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}

void TPens2013::Pn2010BeforeOpen() { ledgers::PointAtLedger(*Pn2010, "bs2013.dbf"); }

void TPens2013::Dop_pnBeforeOpen() { ledgers::PointAtLedger(*Dop_pn, "pn2012.dbf"); }

void TPens2013::ShowTotals() {
  Totals = ledgers::ComputeTotals2013(ledgers::ReadMonths2013(Pn2010, Dop_pn), ledgers::EditorContribution());
  const ledgers::QuarterSums& s = Totals.sums;
  auto show = [this](const std::string& stem, const std::array<double, 4>& v) {
    for (int q = 1; q <= 4; ++q)
      if (auto* l = Find<vcl::Label>(TotalName(stem, q))) l->SetCaption(tx::Format("%12.2f", v[q - 1]));
  };
  show("NS", s.ns);
  show("NN", s.nn);
  show("SUM", s.sum);
  show("NLS", s.nls);
  show("NLN", s.nln);
  show("NSD", s.nsd);
  show("NND", s.nnd);
  show("SUMP", s.sump);
  show("NLSP", s.nlsp);
  show("NLNP", s.nlnp);
  show("NSS", s.nss);
  show("NNS", s.nns);
  show("I1", Totals.insurance1);
  show("F1", Totals.funded1);
  show("I2", Totals.insurance2);
  show("F2", Totals.funded2);
}

void TPens2013::SpeedButton1Click() { ShowTotals(); }

void TPens2013::SpeedButton4Click() { ledgers::ShowCorrectionDialog(); }
