#include "ledgers/Pens2010.h"

#include "app/Spisok_ls.h"
#include "app/core/program_state.h"
#include "app/core/tables.h"
#include "app/core/utils.h"
#include "ledgers/Contribution.h"
#include "ledgers/FormKorr.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

TPens2010* Pens2010 = nullptr;

namespace {

const char* const kMonths[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                 "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

std::string Amount(double v) { return tx::Format("%12.2f", v); }

}  // namespace

TPens2010::TPens2010() : AppForm("Pens2010", "Пенсионные выплаты") {
  SetCentered(true);
  Pn2010 = AddTable("Pn2010");
  Dop_pn = AddTable("Dop_pn");
  DataSource1 = Add<vcl::DataSource>("DataSource1", Pn2010);
  PlatSource = Add<vcl::DataSource>("PlatSource");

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
    c->SetListSource(PlatSource);
    c->SetKeyField("KOD");
    c->SetListField("KOD");
    return c;
  };

  auto* standard = Add<vcl::GroupBox>("GroupStandard", "По стандартному тарифу");
  auto* reduced = Add<vcl::GroupBox>(
      "GroupReduced", "По пониженному тарифу для смешанной системы налогообложения");
  for (int m = 1; m <= 12; ++m) {
    const int i = m - 1;
    Add<vcl::Label>(standard, tx::Format("LabelMonth%i", m), kMonths[i]);
    ComboTp[i] = lookup(standard, tx::Format("ComboTp%i", m), tx::Format("TP%i", m));
    EditSum[i] = calc(standard, tx::Format("EditSum%i", m), DataSource1, tx::Format("SUM%i", m));
    EditNls[i] = calc(standard, tx::Format("EditNls%i", m), DataSource1, tx::Format("NLS%i", m));
    EditNln[i] = calc(standard, tx::Format("EditNln%i", m), DataSource1, tx::Format("NLN%i", m));
    Add<vcl::Label>(reduced, tx::Format("LabelMonthP%i", m), kMonths[i]);
    ComboTpn[i] = lookup(reduced, tx::Format("ComboTpn%i", m), tx::Format("TPN%i", m));
    EditSump[i] = calc(reduced, tx::Format("EditSump%i", m), DataSource1, tx::Format("SUMP%i", m));
    EditNlsp[i] = calc(reduced, tx::Format("EditNlsp%i", m), DataSource1, tx::Format("NLSP%i", m));
    EditNlnp[i] = calc(reduced, tx::Format("EditNlnp%i", m), DataSource1, tx::Format("NLNP%i", m));
  }
  Add<vcl::Label>("LabelPaid", "Уплаченные взносы: Страховые, Накопительные");

  auto* debt = Add<vcl::GroupBox>("GroupDebt", "Задолженность за прошлый год");
  vcl::DataSource* accounts = Spisok_ls ? Spisok_ls->DataSource1 : nullptr;
  Add<vcl::Label>(debt, "LabelPrSum2", "Страховая");
  EditPrSum2 = calc(debt, "EditPrSum2", accounts, "PR_SUM2");
  Add<vcl::Label>(debt, "LabelPrSum3", "Накопительная");
  EditPrSum3 = calc(debt, "EditPrSum3", accounts, "PR_SUM3");

  auto* totals = Add<vcl::GroupBox>("GroupTotals", "Итоги по кварталам");
  auto label = [&](const char* name) { return Add<vcl::Label>(totals, name, ""); };
  Label44 = label("Label44");
  Label45 = label("Label45");
  Label46 = label("Label46");
  Label27 = label("Label27");
  Label28 = label("Label28");
  Label48 = label("Label48");
  Label47 = label("Label47");
  Label49 = label("Label49");
  Label50 = label("Label50");
  Label29 = label("Label29");
  Label30 = label("Label30");
  Label52 = label("Label52");
  Label51 = label("Label51");
  Label53 = label("Label53");
  Label54 = label("Label54");
  Label31 = label("Label31");
  Label32 = label("Label32");
  Label56 = label("Label56");
  Label55 = label("Label55");
  Label57 = label("Label57");
  Label58 = label("Label58");
  Label33 = label("Label33");
  Label34 = label("Label34");
  for (vcl::Label* l : {Label48, Label52, Label56}) l->SetCaption("Итого");
  for (vcl::Label* l : {Label27, Label28, Label29, Label30, Label31, Label32, Label33, Label34,
                        Label44, Label45, Label46, Label47, Label49, Label50, Label51, Label53,
                        Label54, Label55, Label57, Label58})
    l->SetAlignment(vcl::Alignment::Right);

  Button1 = Add<vcl::Button>("Button1", "Сохранить");
  Button1->SetDefault(true);
  Button1->SetModalResult(vcl::mrOk);
  Button2 = Add<vcl::Button>("Button2", "Отказаться");
  Button2->SetCancel(true);
  Button2->SetModalResult(vcl::mrCancel);
  Button3 = Add<vcl::Button>("Button3", "Расчет");
  // The corrections are saved or dropped in their own dialog; the editor stays open, so
  // leaving it with "Отказаться" still drops the ledger's edits.
  Button4 = Add<vcl::Button>("Button4", "Корректируемые суммы");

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
  if (Spisok_ls) PlatSource->SetDataSet(ledgers::ProgramSources(Spisok_ls).pay);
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
