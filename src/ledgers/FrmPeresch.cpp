#include "ledgers/FrmPeresch.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "ledgers/PaidChecks.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

TFrmPeresch* FrmPeresch = nullptr;

namespace {

const char* const kConfirmQuestion =
    "Вы действительно хотите установить новые значения перечисленных сумм?";

bool Confirmed(const char* text) {
  return vcl::MessageBox(text, "Подтверждение", vcl::MB_OKCANCEL) == vcl::IDOK;
}

}  // namespace

TFrmPeresch::TFrmPeresch() : AppForm("FrmPeresch", "Пересчет перечисленных сумм") {
  SetCentered(true);
  auto calc = [this](vcl::Container* parent, const char* name, int decimals, bool readOnly) {
    auto* e = Add<vcl::CalcEdit>(parent, name);
    e->SetDecimals(decimals);
    e->SetReadOnly(readOnly);
    return e;
  };

  auto* period = Add<vcl::Panel>("PanelPeriod");
  RadioGroup1 = Add<vcl::RadioGroup>(period, "RadioGroup1", "Период 2010 г");
  RadioGroup1->SetItems({"1 полугодие", "2 полугодие"});
  RadioGroup1->SetColumns(2);
  RadioGroup1->SetItemIndex(0);
  RadioGroup2 = Add<vcl::RadioGroup>(period, "RadioGroup2", "Период ");
  RadioGroup2->SetItems({"1 кв.", "2 кв.", "3 кв.", "4 кв."});
  RadioGroup2->SetColumns(4);
  RadioGroup2->SetItemIndex(0);
  std::vector<std::string> months;
  for (int m = 1; m <= 12; ++m) months.push_back(std::to_string(m));
  Label1 = Add<vcl::Label>(period, "Label1", "С");
  ComboBox1 = Add<vcl::ComboBox>(period, "ComboBox1");
  Label2 = Add<vcl::Label>(period, "Label2", "по");
  ComboBox2 = Add<vcl::ComboBox>(period, "ComboBox2");
  for (vcl::ComboBox* c : {ComboBox1, ComboBox2}) {
    c->SetItems(months);
    c->SetText("1");
  }

  auto* options = Add<vcl::Panel>("PanelOptions");
  CheckBox1 = Add<vcl::CheckBox>(options, "CheckBox1", "По всем ЛС");
  CheckBox2 = Add<vcl::CheckBox>(options, "CheckBox2", "Выплата уволенным всех сумм");
  CheckBox3 = Add<vcl::CheckBox>(options, "CheckBox3", "Уплаченный с начала года <= начисленному");
  RxSpeedButton2 = Add<vcl::SpeedButton>(options, "RxSpeedButton2",
                                         "Установка перечисленных сумм=расчетны\nПомесячно");
  RxSpeedButton1 = Add<vcl::SpeedButton>(options, "RxSpeedButton1",
                                         "Установка перечисленных сумм=расчетны\nС начала года");

  auto* current = Add<vcl::GroupBox>("GroupCurrent", "");
  Button1 = Add<vcl::Button>(current, "Button1", "Расчет текущих перечисленных сумм");
  Label3 = Add<vcl::Label>(current, "Label3", "Страховая");
  RxCalcEdit1 = calc(current, "RxCalcEdit1", 2, true);
  Label4 = Add<vcl::Label>(current, "Label4", "Накопительная");
  RxCalcEdit2 = calc(current, "RxCalcEdit2", 2, true);

  auto* fresh = Add<vcl::GroupBox>("GroupNew", "");
  Label5 = Add<vcl::Label>(fresh, "Label5", "Новые перечисленные суммы");
  Label6 = Add<vcl::Label>(fresh, "Label6", "Страховая");
  RxCalcEdit3 = calc(fresh, "RxCalcEdit3", 2, false);
  Label7 = Add<vcl::Label>(fresh, "Label7", "Накопительная");
  RxCalcEdit4 = calc(fresh, "RxCalcEdit4", 2, false);

  auto* factors = Add<vcl::GroupBox>("GroupFactors", "");
  Button2 = Add<vcl::Button>(factors, "Button2", "Получение коэффициента пересчета");
  Label8 = Add<vcl::Label>(factors, "Label8", "Страховая");
  RxCalcEdit5 = calc(factors, "RxCalcEdit5", 5, true);
  RxCalcEdit5->SetDisplayFormat(",0.#####");
  Label9 = Add<vcl::Label>(factors, "Label9", "Накопительная");
  RxCalcEdit6 = calc(factors, "RxCalcEdit6", 4, true);
  RxCalcEdit6->SetDisplayFormat(",0.####");

  auto* buttons = Add<vcl::Panel>("PanelButtons");
  Button3 = Add<vcl::Button>(buttons, "Button3", "Разнести по ЛС");
  Button4 = Add<vcl::Button>(buttons, "Button4", "Отказаться");
  RxSpeedButton3 = Add<vcl::SpeedButton>(buttons, "RxSpeedButton3", "Помощь");
  RxSpeedButton3->SetHint("Помощь (F1)");

  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
  RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
  RadioGroup2->OnClick = [this] { RadioGroup2Click(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  RxSpeedButton1->OnClick = [this] { RxSpeedButton1Click(); };
  RxSpeedButton2->OnClick = [this] { Button5Click(); };
  RxSpeedButton3->OnClick = [this] { RxSpeedButton3Click(); };
  SetHelpTopic(80);  // F1 anywhere in the window, as the help button
}

void TFrmPeresch::FormShow() {
  const int year = core::State().ReportYear;
  RxSpeedButton2->SetVisible(year < 2013);
  Button2->SetEnabled(false);
  Button3->SetEnabled(false);
  CheckBox1->SetChecked(false);
  CheckBox2->SetChecked(true);
  CheckBox3->SetChecked(true);
  RememberAccount();
  for (vcl::CalcEdit* e : {RxCalcEdit1, RxCalcEdit2, RxCalcEdit3, RxCalcEdit4, RxCalcEdit5, RxCalcEdit6})
    e->SetValue(0);
  RadioGroup1->SetVisible(year == 2010);
  RadioGroup2->SetVisible(year != 2010);
  SetPeriodMonths();
}

void TFrmPeresch::FormClose(vcl::CloseAction&) {
  if (!Spisok_ls) return;
  dbf::Table& accounts = *Spisok_ls->AdsSpsLs;
  if (accounts.Active() && accounts.BookmarkValid(SavedAccountBookmark))
    accounts.GotoBookmark(SavedAccountBookmark);
  SavedAccountBookmark = {};
}

void TFrmPeresch::RadioGroup1Click() { SetPeriodMonths(); }

void TFrmPeresch::RadioGroup2Click() { SetPeriodMonths(); }

void TFrmPeresch::SetPeriodMonths() {
  int first, last;
  if (core::State().ReportYear == 2010) {
    const int half = std::max(0, RadioGroup1->ItemIndex());
    first = half * 6 + 1;
    last = half * 6 + 6;
  } else {
    const int quarter = std::max(0, RadioGroup2->ItemIndex());
    first = quarter * 3 + 1;
    last = quarter * 3 + 3;
  }
  ComboBox1->SetItemIndex(first - 1);
  ComboBox2->SetItemIndex(last - 1);
}

bool TFrmPeresch::ReadPeriod(int& firstMonth, int& lastMonth) {
  auto first = tx::ParseInt(tx::Trim(ComboBox1->Text()));
  auto last = tx::ParseInt(tx::Trim(ComboBox2->Text()));
  // A month that is not a whole number 1..12 is refused like a reversed period, before
  // anything is written.
  if (!first || !last || !ledgers::ValidPaidPeriod(*first, *last)) {
    vcl::MessageBox("Период расчета указан неверно!!", "Ошибка", vcl::MB_OK);
    return false;
  }
  firstMonth = *first;
  lastMonth = *last;
  return true;
}

ledgers::PaidRecalc TFrmPeresch::MakeRun(int firstMonth, int lastMonth) const {
  ledgers::PaidRecalc run;
  run.accounts = Spisok_ls ? Spisok_ls->AdsSpsLs : nullptr;
  run.reportYear = core::State().ReportYear;
  run.tables = ledgers::PaidTablesOfYear(run.reportYear);
  run.contribution = ledgers::ProgramContribution();
  run.allAccounts = CheckBox1->Checked();
  run.firstMonth = firstMonth;
  run.lastMonth = lastMonth;
  return run;
}

void TFrmPeresch::TakeTotals(const ledgers::PaidRecalc& run) {
  InsuranceTotal = run.insuranceTotal;
  FundedTotal = run.fundedTotal;
}

void TFrmPeresch::RememberAccount() {
  if (Spisok_ls && Spisok_ls->AdsSpsLs->Active())
    SavedAccountBookmark = Spisok_ls->AdsSpsLs->GetBookmark();
}

void TFrmPeresch::RunAndShowTotals(int firstMonth, int lastMonth,
                                   void (*step)(ledgers::PaidRecalc&), bool allowed) {
  RememberAccount();
  ledgers::PaidRecalc run = MakeRun(firstMonth, lastMonth);
  InsuranceTotal = FundedTotal = 0;
  if (allowed && run.accounts && run.tables.ledger) {
    step(run);
    TakeTotals(run);
  }
  RxCalcEdit1->SetValue(InsuranceTotal);
  RxCalcEdit2->SetValue(FundedTotal);
}

void TFrmPeresch::Button1Click() {
  int m1, m2;
  if (!ReadPeriod(m1, m2)) return;
  RunAndShowTotals(m1, m2, ledgers::SumCurrentPaid, true);
  if (InsuranceTotal != 0 || FundedTotal != 0) {
    Button2->SetEnabled(true);
    return;
  }
  if (Confirmed("Текущие перечисленные суммы равны 0,пропорциональный пересчет невозможен!"
                "Рекомендуем установить перечисленные суммы равные расчетным и произвести "
                "пересчет еще раз!"))
    SetPaidToCalculatedFromYearStart();
}

void TFrmPeresch::Button2Click() {
  if (RxCalcEdit1->Value() != 0) RxCalcEdit5->SetValue(RxCalcEdit3->Value() / RxCalcEdit1->Value());
  if (RxCalcEdit2->Value() != 0) RxCalcEdit6->SetValue(RxCalcEdit4->Value() / RxCalcEdit2->Value());
  Button3->SetEnabled(true);
}

void TFrmPeresch::Button3Click() {
  if (core::State().ReportYear >= 2013)
    RedistributePaid2013();
  else
    Redistribute();
}

void TFrmPeresch::Button4Click() { Close(); }

void TFrmPeresch::Button5Click() { SetPaidToCalculatedMonthly(); }

void TFrmPeresch::RxSpeedButton1Click() { SetPaidToCalculatedFromYearStart(); }

void TFrmPeresch::RxSpeedButton3Click() {
  if (Spisok_ls) Spisok_ls->ShowHelpTopic(80);
}

void TFrmPeresch::SetPaidToCalculatedFromYearStart() {
  int m1, m2;
  if (!ReadPeriod(m1, m2)) return;
  if (!Confirmed(kConfirmQuestion)) return;
  RunAndShowTotals(m1, m2, ledgers::SetPaidToCalculatedFromYearStart, true);
  Button2->SetEnabled(true);
}

void TFrmPeresch::SetPaidToCalculatedMonthly() {
  int m1, m2;
  if (!ReadPeriod(m1, m2)) return;
  if (!Confirmed(kConfirmQuestion)) return;
  // Month by month applies to the ledgers up to 2012 only.
  RunAndShowTotals(m1, m2, ledgers::SetPaidToCalculatedMonthly, core::State().ReportYear < 2013);
  Button2->SetEnabled(true);
  Close();
  if (Spisok_ls) ledgers::CheckPaidAgainstAccrued(*Spisok_ls);
}

void TFrmPeresch::RedistributePaid2013() {
  int m1, m2;
  if (!ReadPeriod(m1, m2)) return;
  const double kS = RxCalcEdit5->Value(), kN = RxCalcEdit6->Value();
  if (kS == 1 && kN == 1) {
    Close();
    if (Spisok_ls) ledgers::CheckPaidAgainstAccrued(*Spisok_ls);
    return;
  }
  if ((kS > 1 || kN > 1) &&
      !Confirmed("Кэффициент пересчета обычно не должен быть больше 1!Вы уверены что хотите "
                 "установить новые значения перечисленных сумм в ЛС?")) {
    Close();
    return;
  }
  Redistribute();
}

void TFrmPeresch::Redistribute() {
  // The months are checked here too: a period the boxes no longer form would place the
  // whole new totals into a month outside it.
  int m1, m2;
  if (!ReadPeriod(m1, m2)) return;
  if (!Confirmed("Вы действительно хотите установить новые значения перечисленных сумм в ЛС?"))
    return;
  ledgers::PaidRecalc run = MakeRun(m1, m2);
  if (run.accounts && run.tables.ledger) {
    ledgers::RedistributeOptions o;
    o.insuranceFactor = RxCalcEdit5->Value();
    o.fundedFactor = RxCalcEdit6->Value();
    o.newInsurance = RxCalcEdit3->Value();
    o.newFunded = RxCalcEdit4->Value();
    o.dismissedGetAll = CheckBox2->Checked();
    o.capAtAccrued = CheckBox3->Checked();
    ledgers::RedistributePaid(run, o);
    TakeTotals(run);
  }
  Close();
  if (Spisok_ls) ledgers::CheckPaidAgainstAccrued(*Spisok_ls);
}
