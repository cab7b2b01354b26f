#include "ledgers/Pens2010.h"

#include <tuple>
#include <utility>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "ledgers/FormKorr.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "records/Contribution.h"
#include "records/Otdel.h"

TPens2010* Pens2010 = nullptr;

namespace {

const char* const kMonths[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                 "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

std::string Amount(double v) { return tx::Format("%12.2f", v); }

}  // namespace

TPens2010::TPens2010() : AppForm("Pens2010", "Пенсионные выплаты") {
  SetHelpTopic(10);
  SetCentered(true);
  SetBounds(0, 0, 1160, 640);
  Pn2010 = AddTable("Pn2010");
  Dop_pn = AddTable("Dop_pn");
  DataSource1 = Add<vcl::DataSource>("DataSource1", Pn2010);

  auto calc = [this](vcl::Container* parent, const std::string& name, vcl::DataSource* source,
                     const std::string& field) {
    auto* e = Add<vcl::DBCalcEdit>(parent, name);
    e->SetDataSource(source);
    e->SetDataField(field);
    e->SetDisplayFormat("#0.00");
    return e;
  };
  auto lookup = [this](vcl::Container* parent, const std::string& name, const std::string& field) {
    auto* c = Add<vcl::LookupComboBox>(parent, name);
    c->SetDataSource(DataSource1);
    c->SetDataField(field);
    c->SetKeyField("KOD");
    c->SetListField("KOD");
    return c;
  };

  // Months in rows, a quarter's "Итого" after its three months; the two tariffs side by side.
  constexpr int kTop = 44, kRow = 26, kHeight = 24;
  auto rowOfMonth = [](int m) { return (m - 1) + (m - 1) / 3; };
  auto rowOfQuarter = [](int q) { return 4 * q - 1; };
  auto place = [](vcl::Control* c, int x, int row, int w) {
    c->SetBounds(x, kTop + row * kRow, w, kHeight);
  };
  auto header = [this](vcl::Container* parent, const std::string& name, const std::string& text,
                       int x, int w) {
    Add<vcl::Label>(parent, name, text)->SetBounds(x, 22, w, 20);
  };
  auto* sums = Add<vcl::Panel>("PanelSums");
  sums->SetAutoLayout(false);
  auto* standard = Add<vcl::GroupBox>(sums, "GroupStandard", "По стандартному тарифу");
  standard->SetAutoLayout(false);
  standard->SetBounds(0, 0, 660, kTop + 16 * kRow + 8);
  auto* reduced = Add<vcl::GroupBox>(
      sums, "GroupReduced", "По пониженному тарифу для смешанной системы налогообложения");
  reduced->SetAutoLayout(false);
  reduced->SetBounds(670, 0, 470, kTop + 16 * kRow + 8);
  for (vcl::Container* g : {standard, reduced}) {
    const std::string p = g == standard ? "" : "P";
    header(g, "LabelHeadTp" + p, "Категория", 85, 70);
    header(g, "LabelHeadSum" + p, "База", 160, 95);
    header(g, "LabelHeadNls" + p, "Страховые", 260, 95);
    header(g, "LabelHeadNln" + p, "Накопительные", 360, 100);
  }
  header(standard, "LabelHeadDebtS", "Долг страх.", 460, 95);
  header(standard, "LabelHeadDebtN", "Долг накоп.", 560, 95);
  for (int m = 1; m <= 12; ++m) {
    const int i = m - 1, r = rowOfMonth(m);
    place(Add<vcl::Label>(standard, tx::Format("LabelMonth%i", m), kMonths[i]), 5, r, 75);
    ComboTp[i] = lookup(standard, tx::Format("ComboTp%i", m), tx::Format("TP%i", m));
    EditSum[i] = calc(standard, tx::Format("EditSum%i", m), DataSource1, tx::Format("SUM%i", m));
    EditNls[i] = calc(standard, tx::Format("EditNls%i", m), DataSource1, tx::Format("NLS%i", m));
    EditNln[i] = calc(standard, tx::Format("EditNln%i", m), DataSource1, tx::Format("NLN%i", m));
    place(Add<vcl::Label>(reduced, tx::Format("LabelMonthP%i", m), kMonths[i]), 5, r, 75);
    ComboTpn[i] = lookup(reduced, tx::Format("ComboTpn%i", m), tx::Format("TPN%i", m));
    EditSump[i] = calc(reduced, tx::Format("EditSump%i", m), DataSource1, tx::Format("SUMP%i", m));
    EditNlsp[i] = calc(reduced, tx::Format("EditNlsp%i", m), DataSource1, tx::Format("NLSP%i", m));
    EditNlnp[i] = calc(reduced, tx::Format("EditNlnp%i", m), DataSource1, tx::Format("NLNP%i", m));
    place(ComboTp[i], 85, r, 70);
    place(ComboTpn[i], 85, r, 70);
    for (auto [a, b, x] : {std::tuple{EditSum[i], EditSump[i], 160}, {EditNls[i], EditNlsp[i], 260},
                           {EditNln[i], EditNlnp[i], 360}}) {
      place(a, x, r, 95);
      place(b, x, r, 95);
    }
  }

  // "Итого" of each quarter: base and paid contributions, and the debts to date, in the
  // columns from x = 160 on. The labels keep the numbers of the old form.
  struct QuarterRow {
    const char* caption;
    vcl::Label** captionLabel;
    std::array<std::pair<const char*, vcl::Label**>, 5> totals;
  };
  const QuarterRow quarterRows[4] = {
      {"LabelTotal1", nullptr,
       {{{"Label44", &Label44}, {"Label45", &Label45}, {"Label46", &Label46}, {"Label27", &Label27}, {"Label28", &Label28}}}},
      {"Label48", &Label48,
       {{{"Label47", &Label47}, {"Label49", &Label49}, {"Label50", &Label50}, {"Label29", &Label29}, {"Label30", &Label30}}}},
      {"Label52", &Label52,
       {{{"Label51", &Label51}, {"Label53", &Label53}, {"Label54", &Label54}, {"Label31", &Label31}, {"Label32", &Label32}}}},
      {"Label56", &Label56,
       {{{"Label55", &Label55}, {"Label57", &Label57}, {"Label58", &Label58}, {"Label33", &Label33}, {"Label34", &Label34}}}}};
  for (int q = 1; q <= 4; ++q) {
    const QuarterRow& row = quarterRows[q - 1];
    auto* caption = Add<vcl::Label>(standard, row.caption, "Итого");
    place(caption, 5, rowOfQuarter(q), 75);
    if (row.captionLabel) *row.captionLabel = caption;
    int x = 160;
    for (auto [name, label] : row.totals) {
      *label = Add<vcl::Label>(standard, name, "");
      (*label)->SetAlignment(vcl::Alignment::Right);
      place(*label, x, rowOfQuarter(q), 95);
      x += 100;
    }
  }
  Add<vcl::Label>(reduced, "LabelPaid", "Уплаченные взносы: Страховые, Накопительные")
      ->SetBounds(5, kTop + 16 * kRow - 20, 450, 20);

  auto* debt = Add<vcl::GroupBox>("GroupDebt", "Задолженность за прошлый год");
  vcl::DataSource* accounts = Spisok_ls ? Spisok_ls->DataSource1 : nullptr;
  Add<vcl::Label>(debt, "LabelPrSum2", "Страховая");
  EditPrSum2 = calc(debt, "EditPrSum2", accounts, "PR_SUM2");
  Add<vcl::Label>(debt, "LabelPrSum3", "Накопительная");
  EditPrSum3 = calc(debt, "EditPrSum3", accounts, "PR_SUM3");

  std::tie(Button1, Button2) = core::AddSaveCancel(*this, *this, "Button1", "Button2");
  Button3 = Add<vcl::Button>("Button3", "Расчет");
  // After the corrections dialog the editor closes as with "Сохранить". Enter still
  // presses "Сохранить", the first of the two default buttons.
  Button4 = Add<vcl::Button>("Button4", "Корректируемые суммы");
  Button4->SetModalResult(vcl::mrOk);
  Button4->SetDefault(true);

  Pn2010->BeforeOpen = [](dbf::Table& t) { core::PointAt(t, core::State().YearDir, "pn_sum.dbf"); };
  Dop_pn->BeforeOpen = [](dbf::Table& t) { core::PointAt(t, core::State().YearDir, "pn2012.dbf"); };
  Button3->OnClick = [this] { Button3Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
}

void TPens2010::FormCreate() {
  core::OpenYearTable(*Pn2010, "pn_sum.dbf");
  core::OpenYearTable(*Dop_pn, "pn2012.dbf");
  // The month combos offer the year's categories of the group last set on PAY.dbf.
  if (Otdel)
    for (auto* combos : {&ComboTp, &ComboTpn})
      for (vcl::LookupComboBox* c : *combos) c->SetListSource(Otdel->PlatSource);
}

void TPens2010::FormShow() { ShowQuarterTotals(); }

void TPens2010::Button3Click() { ShowQuarterTotals(); }

void TPens2010::Button4Click() {
  if (!FormKorr || !Spisok_ls) return;
  bool ok = FormKorr->ShowModal() == vcl::mrOk;
  dbf::Table& korr = *Spisok_ls->KorrTable;
  if (!korr.Active() || korr.State() == dbf::TableState::Browse) return;
  if (ok)
    korr.Post();
  else
    korr.Cancel();
}

void TPens2010::ShowQuarterTotals() {
  if (!Spisok_ls) return;
  dbf::Table& account = *Spisok_ls->AdsSpsLs;
  auto contribution = [](double base, int part, const std::string& category) {
    int group = 0;
    return CalcContributionByCategory(Spisok_ls, base, part, group, category);
  };
  auto totals = ledgers::ComputeQuarterTotals(*Pn2010, account.FieldByName("PR_SUM2").AsFloat(),
                                              account.FieldByName("PR_SUM3").AsFloat(),
                                              contribution);
  struct QuarterLabels {
    vcl::Label *debtS, *debtN, *base, *paidS, *paidN;
  };
  const QuarterLabels labels[4] = {{Label27, Label28, Label44, Label45, Label46},
                                   {Label29, Label30, Label47, Label49, Label50},
                                   {Label31, Label32, Label51, Label53, Label54},
                                   {Label33, Label34, Label55, Label57, Label58}};
  for (int q = 0; q < 4; ++q) {
    labels[q].debtS->SetCaption(Amount(totals[q].debtInsurance));
    labels[q].debtN->SetCaption(Amount(totals[q].debtFunded));
    labels[q].base->SetCaption(Amount(totals[q].base));
    labels[q].paidS->SetCaption(Amount(totals[q].paidInsurance));
    labels[q].paidN->SetCaption(Amount(totals[q].paidFunded));
  }
}

namespace ledgers {

std::array<QuarterTotals, 4> ComputeQuarterTotals(dbf::Table& t, double carriedInsurance,
                                                  double carriedFunded,
                                                  const ContributionFn& contribution) {
  auto num = [&t](const char* stem, int m) { return t.FieldByName(tx::Format("%s%i", stem, m)).AsFloat(); };
  auto text = [&t](const char* stem, int m) { return t.FieldByName(tx::Format("%s%i", stem, m)).AsString(); };
  std::array<QuarterTotals, 4> out{};
  double accruedS = 0, accruedN = 0, paidS = 0, paidN = 0;
  double qBase = 0, qPaidS = 0, qPaidN = 0;
  for (int m = 1; m <= 12; ++m) {
    std::string tp = text("TP", m);
    if (!tx::Trim(tp).empty()) {
      double x = num("SUM", m);
      qBase += x;
      accruedS += contribution(x, 1, tp);
      accruedN += contribution(x, 0, tp);
      paidS += num("NLS", m);
      qPaidS += num("NLS", m);
      paidN += num("NLN", m);
      qPaidN += num("NLN", m);
    }
    std::string tpn = text("TPN", m);
    if (!tx::Trim(tpn).empty()) {
      double x = num("SUMP", m);
      accruedS += contribution(x, 1, tpn);
      accruedN += contribution(x, 0, tpn);
      paidS += num("NLSP", m);
      paidN += num("NLNP", m);
    }
    if (m % 3 == 0) {
      QuarterTotals& q = out[m / 3 - 1];
      q.debtInsurance = Round2(accruedS) + carriedInsurance - Round2(paidS);
      q.debtFunded = Round2(accruedN) + carriedFunded - Round2(paidN);
      q.base = qBase;
      q.paidInsurance = qPaidS;
      q.paidFunded = qPaidN;
      qBase = qPaidS = qPaidN = 0;
    }
  }
  return out;
}

}  // namespace ledgers
