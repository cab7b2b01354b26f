#include "ledgers/Pens2011.h"

#include <tuple>

#include "core/program_state.h"
#include "core/tables.h"
#include "ledgers/LedgerEditorParts.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/LedgerTotals.h"
#include "platform/text/format.h"
#include "records/Otdel.h"

TPens2011* Pens2011 = nullptr;

namespace {
constexpr int kTop = 64, kRow = 24, kHeight = 22, kWidth = 95;
}  // namespace

TPens2011::TPens2011() : AppForm("Pens2011", "Пенсионные выплаты") {
  SetHelpTopic(10);
  SetKeepPlacement(true);
  SetBounds(0, 0, 1040, 480);
  Pn2011 = AddTable("Pn2011");
  DataSource1 = Add<vcl::DataSource>("DataSource1", Pn2011);

  auto* sums = Add<vcl::Panel>("PanelSums");
  sums->SetAutoLayout(false);
  struct Block {
    const char* name;
    const char* caption;
    const char* tp;
    std::array<const char*, 4> stems;
    int x;
  };
  const Block blocks[2] = {
      {"GroupStandard", "Суммы облагаемые по стандартному тарифу", "TP", {"SUM", "NLS", "NLN", "OB_D"}, 0},
      {"GroupReduced", "Суммы облагаемые по пониженному тарифу для смешанной системы налошообложения",
       "TPN", {"SUMP", "NLSP", "NLNP", "OB_DN"}, 520}};
  int index = 0;
  for (const Block& b : blocks) {
    auto* g = Add<vcl::GroupBox>(sums, b.name, b.caption);
    g->SetAutoLayout(false);
    g->SetBounds(b.x, 0, 510, kTop + 13 * kRow + 10);
    const std::string id = b.tp;
    Add<vcl::Label>(g, "LabelContract" + id, "Трудовой договор")->SetBounds(165, 18, 190, 20);
    Add<vcl::Label>(g, "LabelCivil" + id, "Гражданско-правовой ")->SetBounds(365, 18, 140, 20);
    const char* heads[4] = {"Всего", "Облагаемая", "Всего", "Облагаемая"};
    for (int i = 0; i < 4; ++i)
      Add<vcl::Label>(g, tx::Format("LabelHead%s%i", b.tp, i + 1), heads[i])
          ->SetBounds(165 + i * 85, 40, 80, 20);
    for (int m = 1; m <= 12; ++m) {
      const int y = kTop + (m - 1) * kRow;
      Add<vcl::Label>(g, tx::Format("LabelMonth%s%i", b.tp, m), ledgers::kMonthNames[m - 1])
          ->SetBounds(5, y, 80, kHeight);
      auto* c = Add<vcl::LookupComboBox>(g, tx::Format("Combo%s%i", b.tp, m));
      c->SetDataSource(DataSource1);
      c->SetDataField(ledgers::MonthColumn(b.tp, m));
      c->SetKeyField("KOD");
      c->SetListField("KOD");
      c->SetBounds(90, y, 70, kHeight);
      for (int i = 0; i < 4; ++i) {
        auto* e = Add<vcl::DBCalcEdit>(g, tx::Format("Edit%s%i", b.stems[i], m));
        e->SetDataSource(DataSource1);
        e->SetDataField(ledgers::MonthColumn(b.stems[i], m));
        e->SetDisplayFormat("#0.00");
        e->SetBounds(165 + i * 85, y, 80, kHeight);
      }
    }
    const int y = kTop + 12 * kRow + 4;
    Add<vcl::Label>(g, "LabelTotal" + id, "Итого")->SetBounds(5, y, 80, kHeight);
    for (int i = 0; i < 4; ++i) {
      auto* l = Add<vcl::Label>(g, tx::Format("LabelTotal%s", b.stems[i]), "");
      l->SetAlignment(vcl::Alignment::Right);
      l->SetBold(true);
      l->SetBounds(165 + i * 85, y, 80, kHeight);
      TotalLabels[index++] = l;
    }
  }

  Button1 = Add<vcl::Button>("Button1", "Расчет");
  std::tie(Button2, Button3) = core::AddSaveCancel(*this, *this, "Button2", "Button3");

  Pn2011->BeforeOpen = [this](dbf::Table&) { Pn2011BeforeOpen(); };
  Button1->OnClick = [this] { Button1Click(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
}

void TPens2011::FormCreate() {
  ledgers::OpenLedgerTable(*Pn2011, "bs_sum.dbf");
  if (!Otdel) return;
  for (int m = 1; m <= 12; ++m)
    for (const char* tp : {"TP", "TPN"})
      if (auto* c = Find<vcl::LookupComboBox>(tx::Format("Combo%s%i", tp, m))) c->SetListSource(Otdel->PlatSource);
}

void TPens2011::FormShow() { ShowTotals(); }

void TPens2011::Pn2011BeforeOpen() { ledgers::PointAtLedger(*Pn2011, "bs_sum.dbf"); }

void TPens2011::Button1Click() { ShowTotals(); }

void TPens2011::ShowTotals() {
  const std::array<double, 8> totals = ledgers::ComputeTotals2011(*Pn2011);
  for (std::size_t i = 0; i < totals.size(); ++i) TotalLabels[i]->SetCaption(tx::Format("%12.2f", totals[i]));
}
