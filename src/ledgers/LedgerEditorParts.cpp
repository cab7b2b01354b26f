#include "ledgers/LedgerEditorParts.h"

#include <tuple>

#include "core/account_list.h"
#include "core/dialogs.h"
#include "core/tables.h"
#include "ledgers/FormKorr.h"
#include "ledgers/LedgerTables.h"
#include "platform/text/format.h"
#include "records/Contribution.h"

namespace ledgers {

const char* const kMonthNames[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                     "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

const char* const kArticleHeading1 =
    "Сумма выплат и иных вознаграждений, начисленных застрахованному лицу, занятому на видах "
    "работ, указанных в подпункте 1 пункта 1 статьи 27 Федерального закона «О трудовых пенсиях "
    "в Российской Федерации»";
const char* const kArticleHeading2 =
    "Сумма выплат и иных вознаграждений, начисленных застрахованному лицу, занятому на видах "
    "работ, указанных в подпунктах 2-18 пункта 1 статьи 27 Федерального закона «О трудовых "
    "пенсиях в Российской Федерации»";

namespace {

constexpr int kRow = 24, kHeight = 22, kAmountWidth = 95;

vcl::DBCalcEdit* AmountEdit(vcl::Form& form, vcl::Container* parent, const std::string& name,
                            vcl::DataSource* source, const std::string& field) {
  auto* e = form.Add<vcl::DBCalcEdit>(parent, name);
  e->SetDataSource(source);
  e->SetDataField(field);
  e->SetDisplayFormat("#0.00");
  return e;
}

vcl::Label* TotalLabel(vcl::Form& form, vcl::Container* parent, int number, int x, int y) {
  auto* l = form.Add<vcl::Label>(parent, tx::Format("Label%i", number), "");
  l->SetAlignment(vcl::Alignment::Right);
  l->SetBounds(x, y, kAmountWidth, kHeight);
  l->SetBold(true);
  return l;
}

}  // namespace

LabelMap LabelMap2017() { return LabelMap{}; }

LabelMap LabelMap2014() {
  LabelMap m;
  m.nns = {109, 110, 111, 112};
  return m;
}

void SetTotalLabel(vcl::Form& form, int number, double value) {
  if (auto* l = form.Find<vcl::Label>(tx::Format("Label%i", number)))
    l->SetCaption(tx::Format("%12.2f", value));
}

void ShowLedgerTotals(vcl::Form& form, const LabelMap& map, const LedgerTotals& t) {
  const QuarterSums& s = t.sums;
  for (int q = 0; q < 4; ++q) {
    SetTotalLabel(form, map.ns[q], s.ns[q]);
    SetTotalLabel(form, map.nn[q], s.nn[q]);
    SetTotalLabel(form, map.sum[q], s.sum[q]);
    SetTotalLabel(form, map.sump[q], s.sump[q]);
    SetTotalLabel(form, map.computed[q], t.computed[q]);
    SetTotalLabel(form, map.nls[q], s.nls[q]);
    SetTotalLabel(form, map.nss[q], s.nss[q]);
    SetTotalLabel(form, map.nns[q], s.nns[q]);
    for (std::size_t k = 0; k < map.tariff.size(); ++k)
      SetTotalLabel(form, map.tariff[k][q], s.tariff[k][q]);
  }
}

int BuildLabourPage(vcl::Form& form, vcl::Container* page, const LabourPageSources& src,
                    const LabelMap& map) {
  constexpr int kTop = 44;
  struct Column {
    const char* heading;
    const char* stem;
    const char* prefix;
    int x;
  };
  const Column columns[] = {{"Всего", "NS", "EditNs", 165},
                            {"Превышающие предельную", "NN", "EditNn", 265},
                            {"Облагаемая", "SUM", "EditSum", 365},
                            {"Договор", "SUMP", "EditSump", 465},
                            {"Взносы ОПС", "NLS", "EditNls", 565}};
  for (const Column& c : columns) {
    auto* h = form.Add<vcl::Label>(page, std::string("LabelHead") + c.stem, c.heading);
    h->SetWordWrap(true);
    h->SetBounds(c.x, 4, kAmountWidth, 36);
  }
  form.Add<vcl::Label>(page, "LabelHeadComputed", "Нач.взносов")->SetBounds(665, 4, kAmountWidth, 36);

  int y = kTop;
  for (int q = 1; q <= 4; ++q) {
    if (src.flags) {
      struct Flag {
        const char* prefix;
        const char* field;
        const char* caption;
        int x;
      };
      const Flag flags[] = {{"CheckPrPens", "PR_PENS", "пенсионного страхования   ", 90},
                            {"CheckPrBoln", "PR_BOLN", "медицинского страхования  ", 330},
                            {"CheckPrSoc", "PR_SOC", "социального страхования", 570}};
      for (const Flag& f : flags) {
        auto* box = form.Add<vcl::DBCheckBox>(page, tx::Format("%s%i", f.prefix, q), f.caption);
        box->SetDataSource(src.flags);
        box->SetDataField(tx::Format("%s%i", f.field, q));
        box->SetBounds(f.x, y, 230, kHeight);
      }
      y += kRow;
    }
    for (int m = 3 * q - 2; m <= 3 * q; ++m) {
      form.Add<vcl::Label>(page, tx::Format("LabelMonth%i", m), kMonthNames[m - 1])
          ->SetBounds(5, y, 80, kHeight);
      auto* tp = form.Add<vcl::LookupComboBox>(page, tx::Format("ComboTp%i", m));
      tp->SetDataSource(src.main);
      tp->SetDataField(MonthColumn("TP", m));
      tp->SetKeyField("KOD");
      tp->SetListField("KOD");
      tp->SetBounds(90, y, 70, kHeight);
      for (const Column& c : columns) {
        vcl::DataSource* source = std::string(c.stem) == "NLS" ? src.nls : src.main;
        AmountEdit(form, page, tx::Format("%s%i", c.prefix, m), source, MonthColumn(c.stem, m))
            ->SetBounds(c.x, y, kAmountWidth, kHeight);
      }
      y += kRow;
    }
    form.Add<vcl::Label>(page, tx::Format("LabelTotal%i", q), "Итого")->SetBounds(5, y, 80, kHeight);
    TotalLabel(form, page, map.ns[q - 1], 165, y);
    TotalLabel(form, page, map.nn[q - 1], 265, y);
    TotalLabel(form, page, map.sum[q - 1], 365, y);
    TotalLabel(form, page, map.sump[q - 1], 465, y);
    TotalLabel(form, page, map.nls[q - 1], 565, y);
    TotalLabel(form, page, map.computed[q - 1], 665, y);
    auto* b = form.Add<vcl::SpeedButton>(page, tx::Format("RxSpeedButton%i", q), "Пересчет взноса ОПС");
    b->SetBounds(765, y, 150, kHeight);
    y += kRow;
  }
  return y;
}

LabourCommands BuildLabourCommands(vcl::Form& form, vcl::Container* page, int top) {
  LabourCommands c;
  c.calc = form.Add<vcl::Button>(page, "Button1", "Расчет итогов");
  c.calc->SetBounds(165, top, 140, 26);
  c.corrections = form.Add<vcl::Button>(page, "Button4", "Корректируемые суммы");
  c.corrections->SetBounds(315, top, 180, 26);
  for (int q = 1; q <= 4; ++q) c.respread[q - 1] = form.Find<vcl::SpeedButton>(tx::Format("RxSpeedButton%i", q));
  return c;
}

SavePanel BuildSavePanel(vcl::Form& form) {
  SavePanel p;
  p.panel = form.Add<vcl::Panel>("StPan");
  p.panel->SetAlign(vcl::Align::Bottom);
  std::tie(p.save, p.cancel) = core::AddSaveCancel(form, *p.panel, "Button5", "Button6");
  return p;
}

void SetCategoryList(vcl::Form& form, vcl::DataSource* list) {
  for (int m = 1; m <= 12; ++m)
    if (auto* c = form.Find<vcl::LookupComboBox>(tx::Format("ComboTp%i", m))) c->SetListSource(list);
}

void BuildMonthColumn(vcl::Form& form, vcl::Container* parent, vcl::DataSource* source,
                      const std::string& stem, const std::string& prefix, int x, int top,
                      const std::array<int, 4>* totals) {
  for (int m = 1; m <= 12; ++m)
    AmountEdit(form, parent, tx::Format("%s%s_%i", prefix.c_str(), stem.c_str(), m), source,
               MonthColumn(stem, m))
        ->SetBounds(x, top + (m - 1) * kRow, kAmountWidth, kHeight);
  if (!totals) return;
  for (int q = 0; q < 4; ++q) TotalLabel(form, parent, (*totals)[q], x, top + (12 + q) * kRow + 6);
}

void BuildMonthNames(vcl::Form& form, vcl::Container* parent, const std::string& prefix, int x,
                     int top, bool quarterRows) {
  for (int m = 1; m <= 12; ++m)
    form.Add<vcl::Label>(parent, tx::Format("%sMonth%i", prefix.c_str(), m), kMonthNames[m - 1])
        ->SetBounds(x, top + (m - 1) * kRow, 80, kHeight);
  if (!quarterRows) return;
  for (int q = 1; q <= 4; ++q)
    form.Add<vcl::Label>(parent, tx::Format("%sQuarter%i", prefix.c_str(), q),
                         tx::Format("Итого %i кв.", q))
        ->SetBounds(x, top + (11 + q) * kRow + 6, 80, kHeight);
}

CorrectionGrid BuildCorrectionGrid(vcl::Form& form, vcl::Container* page, vcl::DataSource* source) {
  CorrectionGrid g;
  g.grid = form.Add<vcl::DBGrid>(page, "DBGridEh1");
  g.grid->SetDataSource(source);
  g.grid->SetAlign(vcl::Align::Client);
  g.grid->AddColumn("KVART", "Квартал в который подается корректировка", 150).pickList = {"3", "6", "9", "0"};
  g.grid->AddColumn("YEAR_KR", "Период за который подается корректировка|Год", 90);
  g.grid->AddColumn("KV_KR", "Период за который подается корректировка|Квартал", 90);
  g.grid->AddColumn("STR", "Сумма доначисленных взносов|Страховая", 120).displayFormat = "#0.00";
  g.grid->AddColumn("NKP", "Сумма доначисленных взносов|Накопительная", 120).displayFormat = "#0.00";
  g.menu = form.Add<vcl::PopupMenu>("PopupMenu1");
  g.add = g.menu->Add("N1", "Добавить");
  g.remove = g.menu->Add("N2", "Удалить");
  g.grid->SetPopupMenu(g.menu);
  return g;
}

bool ShowCorrectionDialog() {
  if (!FormKorr || !Spisok_ls) return false;
  const bool ok = FormKorr->ShowModal() == vcl::mrOk;
  dbf::Table& korr = *Spisok_ls->KorrTable;
  if (korr.Active() && korr.State() != dbf::TableState::Browse) {
    if (ok && korr.Modified())
      korr.Post();
    else
      korr.Cancel();
  }
  return ok;
}

void AppendCorrectionRow(dbf::Table& t) {
  if (!Spisok_ls || !t.Active()) return;
  t.Append();
  t.FieldByName("IDENT").SetAsFloat(Spisok_ls->AdsSpsLs->FieldByName("IDENT").AsFloat());
}

void DeleteCorrectionRow(dbf::Table& t) { core::DeleteCurrentRow(t); }

std::string LedgerCaption() {
  if (!Spisok_ls) return "Суммы ПФ: ";
  dbf::Table& a = *Spisok_ls->AdsSpsLs;
  return "Суммы ПФ: " + a.FieldByName("FAM").AsString() + "  " + a.FieldByName("IMA").AsString() +
         "  " + a.FieldByName("OTCH").AsString();
}

CategoryContributionFn EditorContribution() {
  return [](double base, int part, const std::string& category) {
    int group = 0;
    return CalcContributionByCategory(Spisok_ls, base, part, group, category);
  };
}

bool QuarterNeedsRespread(dbf::Table& t, int quarter, const LedgerTotals& totals) {
  double stored = 0;
  const int first = FirstMonthOfQuarter(quarter);
  for (int m = first; m < first + 3; ++m) stored += t.FieldByName(MonthColumn("NLS", m)).AsFloat();
  return NeedsRespread(stored, DisplayedAmount(totals.computed[quarter - 1]));
}

void FilterToCurrentAccount(dbf::Table& t) {
  if (!Spisok_ls || !t.Active()) return;
  t.SetFilter(core::IdentFilter(Spisok_ls->AdsSpsLs->FieldByName("IDENT").AsFloat()));
  t.SetFiltered(true);
}

}  // namespace ledgers
