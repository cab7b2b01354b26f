#include "ledgers/PrchSum.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "ledgers/LedgerTables.h"
#include "platform/text/format.h"

TPrchSum* PrchSum = nullptr;

namespace {

const char* const kMonths[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                 "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

const char* const kAmountFields[3] = {"SUM_STR", "SUM_NAK", "SUM_DOP"};

void Settle(dbf::Table& t) {
  if (t.Active() && t.State() != dbf::TableState::Browse) t.Post();
}

// Points a spare component at a table of the year folder with a tag on its year, the
// template copied first when the file is missing.
void OpenByYear(dbf::Table& t, const char* file, const char* tag) {
  t.Close();
  t.SetIndexName("");
  t.SetFilter("");
  t.SetFiltered(false);
  core::CopyTemplateIfMissing(file, core::State().YearDir);
  core::PointAt(t, core::State().YearDir, file);
  t.Open();
  // The spare component keeps the tag only while it is open on this file.
  t.AddIndex({tag, "STR(year)", "Deleted()!=true", false});
  t.SetIndexName(tag);
  t.First();  // on the first year
}

void YearColumns(vcl::DBGrid* g) {
  g->AddColumn("YEAR", "Год", 60);
  g->AddColumn("SUM_STR", "страховая часть", 140);
  g->AddColumn("SUM_NAK", "накопительная часть", 160);
  g->AddColumn("SUM_DOP", "дополнительный тариф", 170);
}

void MonthColumns(vcl::DBGrid* g, const char* stem) {
  for (int m = 1; m <= 12; ++m) g->AddColumn(tx::Format("%s%i", stem, m), kMonths[m - 1], 80);
}

}  // namespace

TPrchSum::TPrchSum() : AppForm("PrchSum", "Проверка перечисленных сумм") {
  PrchSum = this;
  SetCentered(true);
  PrchSource = Add<vcl::DataSource>("PrchSource");
  DataSource1 = Add<vcl::DataSource>("DataSource1");

  Label1 = Add<vcl::Label>("Label1",
                           "Начисленные суммы налогов по предприятию\r\n     (нарастающим итогом с начала года)");
  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetDataSource(DataSource1);
  MonthColumns(DBGridEh1, "NAL_N");
  DBGridEh1->SetReadOnly(true);
  Label2 = Add<vcl::Label>(
      "Label2", "Перечисленные суммы налогов по предприятию\r\n        (нарастающим итогом с начала года)");
  DBGridEh2 = Add<vcl::DBGrid>("DBGridEh2");
  DBGridEh2->SetDataSource(PrchSource);
  MonthColumns(DBGridEh2, "PRCH_N");

  Label3 = Add<vcl::Label>("Label3",
                           "Задолженность по уплате страховых взносов на начало  расчетного периода");
  DolgEh = Add<vcl::DBGrid>("DolgEh");
  DolgEh->SetDataSource(PrchSource);
  YearColumns(DolgEh);
  DolgMenu = Add<vcl::PopupMenu>("DolgMenu");
  DolgEh->SetPopupMenu(DolgMenu);

  auto* accrued = Add<vcl::Panel>("PanelAccrued");
  Label4 = Add<vcl::Label>(accrued, "Label4", "Начислено страховых взносов в расчетный период");
  Label5 = Add<vcl::Label>(accrued, "Label5", "страховая часть");
  StrEdit = Add<vcl::CalcEdit>(accrued, "StrEdit");
  Label6 = Add<vcl::Label>(accrued, "Label6", "накопительная часть");
  NakEdit = Add<vcl::CalcEdit>(accrued, "NakEdit");
  Label7 = Add<vcl::Label>(accrued, "Label7", "дополнительный тариф");
  DobEdit = Add<vcl::CalcEdit>(accrued, "DobEdit");

  Label8 = Add<vcl::Label>("Label8", "Уплачено страховых взносов за расчетный период");
  UplEh = Add<vcl::DBGrid>("UplEh");
  UplEh->SetDataSource(DataSource1);
  YearColumns(UplEh);
  UplMenu = Add<vcl::PopupMenu>("UplMenu");
  UplEh->SetPopupMenu(UplMenu);

  auto* statement = Add<vcl::Panel>("PanelStatement");
  Label9 = Add<vcl::Label>(
      statement, "Label9",
      "Дата ведомости\r\n(если отличается от последднего дня года МЕЖРАСЧЕТНАЯ ,иначе ПОЛНАЯ)");
  DateEdit1 = Add<vcl::DateEdit>(statement, "DateEdit1");
  Label10 = Add<vcl::Label>(statement, "Label10", "Количество пачек");
  RxSpinEdit1 = Add<vcl::SpinEdit>(statement, "RxSpinEdit1");
  RxSpinEdit1->SetRange(0, 9999);
  Label11 = Add<vcl::Label>(statement, "Label11", "Количество плательщиков");
  RxSpinEdit2 = Add<vcl::SpinEdit>(statement, "RxSpinEdit2");

  Button1 = Add<vcl::Button>("Button1", "Продолжить");
  Button1->SetDefault(true);
  Button1->SetModalResult(vcl::mrOk);

  // Rows of the two year tables are added and removed from their grids' pop-up menus.
  // Insert, and Down on the last row, add one as "Добавить" does.
  auto rowCommands = [](vcl::DBGrid* grid, vcl::PopupMenu* menu, const char* prefix, vcl::DataSource* source) {
    auto add = [source] {
      if (dbf::Table* t = source->DataSet(); t && t->Active()) t->Append();
    };
    menu->Add(std::string(prefix) + "Add", "Добавить")->OnClick = add;
    grid->OnAddRow = add;
    menu->Add(std::string(prefix) + "Delete", "Удалить")->OnClick = [source] {
      if (dbf::Table* t = source->DataSet()) core::DeleteCurrentRow(*t);
    };
  };
  rowCommands(DolgEh, DolgMenu, "Dolg", PrchSource);
  rowCommands(UplEh, UplMenu, "Upl", DataSource1);

  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
}

TPrchSum::~TPrchSum() {
  if (PrchSum == this) PrchSum = nullptr;
}

void TPrchSum::FormCreate() {
  if (!Spisok_ls) return;
  core::AccountList& main = *Spisok_ls;
  mode_ = main.PaidSumsMode;
  const auto& st = core::State();
  if (mode_ == 0) {
    dbf::Table& paid = *main.ConvTable3;
    paid.Close();
    paid.SetIndexName("");
    core::CopyTemplateIfMissing("prch_sum.dbf", st.YearDir);
    core::PointAt(paid, st.YearDir, "prch_sum.dbf");
    paid.Open();
  } else {
    OpenByYear(*main.ConvTable3, "dolg.dbf", "year1");
    OpenByYear(*main.ConvTable2, "uplat.dbf", "year2");
    dbf::Table& payments = *main.ConvTable2;
    if (!payments.Locate("YEAR", {dbf::Value(static_cast<double>(st.ReportYear))})) {
      payments.Append();
      payments.FieldByName("YEAR").SetAsInteger(st.ReportYear);
    }
  }
  PrchSource->SetDataSet(main.ConvTable3);
  DataSource1->SetDataSet(main.ConvTable2);
}

void TPrchSum::FormShow() {
  const bool sheet = mode_ == 0;
  for (vcl::Control* c : {static_cast<vcl::Control*>(Label1), static_cast<vcl::Control*>(DBGridEh1),
                          static_cast<vcl::Control*>(Label2), static_cast<vcl::Control*>(DBGridEh2)})
    c->SetVisible(sheet);
  for (vcl::Control* c :
       {static_cast<vcl::Control*>(Label3), static_cast<vcl::Control*>(DolgEh),
        static_cast<vcl::Control*>(Label4), static_cast<vcl::Control*>(Label5),
        static_cast<vcl::Control*>(Label6), static_cast<vcl::Control*>(Label7),
        static_cast<vcl::Control*>(StrEdit), static_cast<vcl::Control*>(NakEdit),
        static_cast<vcl::Control*>(DobEdit), static_cast<vcl::Control*>(Label8),
        static_cast<vcl::Control*>(UplEh)})
    c->SetVisible(!sheet);
  for (vcl::Control* c : {static_cast<vcl::Control*>(Label9), static_cast<vcl::Control*>(DateEdit1),
                          static_cast<vcl::Control*>(Label10), static_cast<vcl::Control*>(RxSpinEdit1),
                          static_cast<vcl::Control*>(Label11), static_cast<vcl::Control*>(RxSpinEdit2)})
    c->SetVisible(mode_ == 1);
}

void TPrchSum::AppendDistributionLine() {
  if (!Spisok_ls) return;
  dbf::Table& out = *Spisok_ls->IndsTable;
  out.Append();
  out.FieldByName("TEK_STR").SetAsFloat(StrEdit->Value());
  out.FieldByName("TEK_NAK").SetAsFloat(NakEdit->Value());
  out.FieldByName("TEK_DOP").SetAsFloat(DobEdit->Value());
}

void TPrchSum::FormClose(vcl::CloseAction&) {
  if (!Spisok_ls) return;
  core::AccountList& main = *Spisok_ls;
  if (mode_ == 0) {
    dbf::Table& paid = *main.ConvTable3;
    if (!paid.Active()) return;  // closed already
    Settle(paid);
    dbf::Table& sheet = *main.ConvTable2;
    if (sheet.Active()) {
      if (sheet.State() == dbf::TableState::Browse) sheet.Edit();
      for (int m = 1; m <= 12; ++m) {
        const std::string f = tx::Format("PRCH_N%i", m);
        sheet.FieldByName(f).SetAsFloat(paid.FieldByName(f).AsFloat());
      }
      sheet.Post();
    }
    paid.Close();
    return;
  }
  if (mode_ != 1) return;  // the caller reads and posts the tables itself
  dbf::Table& debts = *main.ConvTable3;
  dbf::Table& payments = *main.ConvTable2;
  if (!debts.Active() || !payments.Active()) return;  // closed already
  Settle(debts);
  Settle(payments);
  auto totals = ledgers::DistributeDebts(debts, payments, *main.IndsTable,
                                         {StrEdit->Value(), NakEdit->Value(), DobEdit->Value()},
                                         core::State().ReportYear);
  DebtTotals = totals.debt;
  PaymentTotals = totals.payment;
  BalanceTotals = totals.balance;
  DebtLineCount = totals.debtLines;
  PaymentLineCount = totals.paymentLines;
  BalanceLineCount = totals.balanceLines;
  debts.SetFilter("");
  debts.SetFiltered(false);
  payments.Close();
  payments.SetIndexName("");
  debts.SetIndexName("");
  debts.Close();
}

namespace ledgers {

namespace {

Triple AmountsOf(dbf::Table& t) {
  Triple v{};
  for (int i = 0; i < 3; ++i) v[i] = t.FieldByName(kAmountFields[i]).AsFloat();
  return v;
}

bool NonZero(const Triple& v) { return v[0] != 0 || v[1] != 0 || v[2] != 0; }

}  // namespace

DistributionTotals DistributeDebts(dbf::Table& debts, dbf::Table& payments, dbf::Table& out,
                                   const Triple& accrued, int reportYear) {
  DistributionTotals totals;
  auto line = [&](int year, int kind, const Triple& sums, const bool take[3]) {
    out.Append();
    out.FieldByName("TEK_STR").SetAsFloat(accrued[0]);
    out.FieldByName("TEK_NAK").SetAsFloat(accrued[1]);
    out.FieldByName("TEK_DOP").SetAsFloat(accrued[2]);
    out.FieldByName("YEAR").SetAsInteger(year);
    out.FieldByName("PRIZ").SetAsInteger(kind);
    Triple& sum = kind == 1 ? totals.debt : kind == 2 ? totals.payment : totals.balance;
    for (int i = 0; i < 3; ++i) {
      if (!take[i]) continue;
      out.FieldByName(kAmountFields[i]).SetAsFloat(sums[i]);
      sum[i] += sums[i];
    }
    ++(kind == 1 ? totals.debtLines : kind == 2 ? totals.paymentLines : totals.balanceLines);
  };
  const bool all[3] = {true, true, true};
  auto yearOf = [](dbf::Table& t) { return t.FieldByName("YEAR").AsInteger(); };

  for (debts.First(); !debts.Eof(); debts.Next())
    if (yearOf(debts) >= 1997 && NonZero(AmountsOf(debts)))
      line(yearOf(debts), 1, AmountsOf(debts), all);
  for (payments.First(); !payments.Eof(); payments.Next()) {
    const int y = yearOf(payments);
    if (y >= 1997 && y <= reportYear && NonZero(AmountsOf(payments)))
      line(y, 2, AmountsOf(payments), all);
  }

  // What is left of each earlier year's debt after its payment; the report year's own
  // remainder goes into its balance below.
  bool reportYearDebt = false;
  Triple remainder{};
  for (debts.First(); !debts.Eof(); debts.Next()) {
    const int y = yearOf(debts);
    if (y < 1997) continue;
    Triple b = AmountsOf(debts);
    if (payments.Locate("YEAR", {dbf::Value(static_cast<double>(y))})) {
      Triple paid = AmountsOf(payments);
      for (int i = 0; i < 3; ++i) b[i] -= paid[i];
    }
    if (y == reportYear) {
      reportYearDebt = true;
      remainder = b;
      break;
    }
    if (NonZero(b)) line(y, 3, b, all);
  }

  // The report year owes its accruals plus its debt less its payment. A debt row settled
  // exactly by the payment leaves the accruals whole: the payment is not taken twice.
  Triple t = accrued;
  if (reportYearDebt) {
    for (int i = 0; i < 3; ++i) t[i] += remainder[i];
  } else if (payments.Locate("YEAR", {dbf::Value(static_cast<double>(reportYear))})) {
    Triple paid = AmountsOf(payments);
    for (int i = 0; i < 3; ++i) t[i] -= paid[i];
  }
  const bool positive[3] = {t[0] > 0, t[1] > 0, t[2] > 0};
  const bool negative[3] = {t[0] < 0, t[1] < 0, t[2] < 0};
  if (positive[0] || positive[1] || positive[2]) line(reportYear, 3, t, positive);
  if (negative[0] || negative[1] || negative[2]) line(reportYear + 1, 3, t, negative);

  if (out.State() != dbf::TableState::Browse) out.Post();
  if (out.IsEmpty()) {
    out.Append();
    out.FieldByName("TEK_STR").SetAsFloat(accrued[0]);
    out.FieldByName("TEK_NAK").SetAsFloat(accrued[1]);
    out.FieldByName("TEK_DOP").SetAsFloat(accrued[2]);
    out.Post();
  }
  return totals;
}

}  // namespace ledgers
