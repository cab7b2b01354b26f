#include "pfr/FormProvStag.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "records/FrmStg.h"
#include "reportout/DialogParts.h"

TFormProvStag* FormProvStag = nullptr;

namespace pfr {

namespace {

constexpr std::array<std::string_view, 6> kIncomeCodes = {"ДОГОВОР", "ЗГДС", "ЗГД", "ЗГГС", "ЗМС", "ЗМД"};

tx::Date DateOf(const dbf::Value& v) {
  if (const auto* d = std::get_if<tx::Date>(&v)) return *d;
  return tx::Date();
}

}  // namespace

bool IsIncomePeriodCode(std::string_view code) {
  const std::string c = tx::Trim(code);
  if (tx::CharCount(c) < 2) return true;
  for (std::string_view income : kIncomeCodes)
    if (c == income) return true;
  return false;
}

tx::Date ServicePeriodEnd(tx::Date end, int reportYear) {
  return end.IsEmpty() ? tx::LastDayOfMonth(reportYear, 12) : end;
}

void ClearServiceCheck(ServiceCheckFlags& flags) { flags = ServiceCheckFlags{}; }

std::vector<ServiceSpan> ServiceSpans(dbf::Table& service, int reportYear) {
  std::vector<ServiceSpan> spans;
  if (!service.Active()) return spans;
  const int start = service.FieldByName("DATA_N").Index();
  const int end = service.FieldByName("DATA_E").Index();
  const int code = service.FieldByName("STAG3").Index();
  const std::int64_t rows = service.ViewCount();
  spans.reserve(static_cast<std::size_t>(rows));
  for (std::int64_t pos = 0; pos < rows; ++pos)
    spans.push_back({DateOf(service.ViewCellValue(pos, start)),
                     ServicePeriodEnd(DateOf(service.ViewCellValue(pos, end)), reportYear),
                     IsIncomePeriodCode(service.ViewCellText(pos, code))});
  return spans;
}

int CheckServiceMonth(ServiceCheckFlags& flags, dbf::Table& service, double monthTotal, int reportYear,
                      int month) {
  return CheckServiceMonth(flags, ServiceSpans(service, reportYear), monthTotal, reportYear, month);
}

int CheckServiceMonth(ServiceCheckFlags& flags, const std::vector<ServiceSpan>& spans, double monthTotal,
                      int reportYear, int month) {
  if (month < 1 || month > 12) return 0;
  const tx::Date first = tx::FirstDayOfMonth(reportYear, month);
  const tx::Date last = tx::LastDayOfMonth(reportYear, month);
  int income = 0, other = 0;
  for (const ServiceSpan& p : spans) {
    if (p.from > last || p.to < first) continue;
    if (p.income)
      ++income;
    else
      ++other;
  }
  if (income > 0 && monthTotal > 0) return 1;
  if (income > 0 && monthTotal == 0) {
    flags.MonthFlags[month - 1] = 1;
    ++flags.ServiceWithoutIncomeMonths;
    return 2;
  }
  if (income + other > 0) return 0;
  if (monthTotal > 0) {
    flags.MonthFlags[month - 1] = 2;
    ++flags.IncomeWithoutServiceMonths;
    return 3;
  }
  return 0;
}

std::string ListServiceCheckMonths(const ServiceCheckFlags& flags, int value) {
  std::string out;
  for (int m = 1; m <= 12; ++m)
    if (flags.MonthFlags[m - 1] == value) out += "," + std::to_string(m);
  return out;
}

}  // namespace pfr

TFormProvStag::TFormProvStag() : AppForm("FormProvStag", "Проверка стажа") {
  SetCentered(true);
  Label1 = Add<vcl::Label>("Label1", "Сотрудник ");
  Label2 = Add<vcl::Label>("Label2", "");
  Label2->SetFontColor(vcl::clGreen);
  Label3 = Add<vcl::Label>("Label3", "Месяцы с доходом  без стажа");
  Label4 = Add<vcl::Label>("Label4", "");
  Label4->SetFontColor(vcl::clNavy);
  Label5 = Add<vcl::Label>("Label5", "Месяцы с стажем без дохода");
  Label6 = Add<vcl::Label>("Label6", "");
  Label6->SetFontColor(vcl::clNavy);
  CheckBox1 = Add<vcl::CheckBox>("CheckBox1", "Не выводить сообщение");
  reportout::AddAnswerPanel(*this, StPan, Button1, "Button1", Button2, "Button2", "Выбрать ЛС");

  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
}

void TFormProvStag::FormCreate() { CheckBox1->SetChecked(false); }

void TFormProvStag::FormShow() {
  std::string who = "ЛС ТН: ";
  if (Spisok_ls && Spisok_ls->AdsSpsLs->Active() && !Spisok_ls->AdsSpsLs->IsEmpty()) {
    dbf::Table& a = *Spisok_ls->AdsSpsLs;
    who += tx::Trim(a.FieldByName("TN").AsString()) + " " + tx::Trim(a.FieldByName("FAM").AsString()) + " " +
           tx::Trim(a.FieldByName("IMA").AsString()) + " " + tx::Trim(a.FieldByName("OTCH").AsString());
  }
  Label2->SetCaption(who);
  Label3->Hide();
  Label4->Hide();
  Label5->Hide();
  Label6->Hide();
  Label4->SetCaption(pfr::ListServiceCheckMonths(*this, 2));
  Label6->SetCaption(pfr::ListServiceCheckMonths(*this, 1));
  if (IncomeWithoutServiceMonths > 0) {
    Label3->Show();
    Label4->Show();
  }
  if (ServiceWithoutIncomeMonths > 0) {
    Label5->Show();
    Label6->Show();
  }
}

void TFormProvStag::ClearServiceCheck() { pfr::ClearServiceCheck(*this); }

int TFormProvStag::CheckServiceMonth(int month, double monthTotal) {
  static dbf::Table none("none");
  dbf::Table& service = FrmStg ? *FrmStg->AdsStag : none;
  return pfr::CheckServiceMonth(*this, service, monthTotal, core::State().ReportYear, month);
}

std::string TFormProvStag::ListServiceCheckMonths(int value) const { return pfr::ListServiceCheckMonths(*this, value); }
