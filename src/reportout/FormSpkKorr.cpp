#include "reportout/FormSpkKorr.h"

#include "core/program_state.h"
#include "reportout/FormSpkStag.h"
#include "reportout/PerOtch.h"

TFormSpkKorr* FormSpkKorr = nullptr;

std::vector<std::string> KorrPeriodItems(int year) {
  if (year >= 2017) return {"год"};
  if (year >= 2011) return {"1 квартал", "2 квартал", "3 квартал", "4 квартал", "год"};
  if (year == 2010 || (year >= 1997 && year <= 2000)) return {"1 полугодие", "2 полугодие", "год"};
  if (year == 2001)
    return {"1 полугодие", "2 полугодие", "год", "1 квартал", "2 квартал", "3 квартал", "4 квартал"};
  if (year == 1996) return {"1,2,3 квартал", "4 квартал", "год"};
  return {};
}

KorrPeriod ComputeKorrPeriod(int year, int i) {
  KorrPeriod p;  // the whole year
  auto months = [&](int first, int count, int code) {
    p.firstMonth = first;
    p.monthCount = count;
    p.code = code;
  };
  if (year >= 2011 && year <= 2016 && i >= 0 && i <= 3) {
    if (year <= 2013) {
      months(3 * i + 1, 3, i + 1);
    } else {
      months(3 * i + 1, 3, i <= 2 ? 3 * (i + 1) : 0);
    }
  } else if ((year == 2010 || (year >= 1997 && year <= 2000)) && (i == 0 || i == 1)) {
    months(6 * i + 1, 6, year == 2010 ? i + 1 : 2 * (i + 1));
  } else if (year == 2001 && (i == 0 || i == 1)) {
    months(6 * i + 1, 6, 2 * (i + 1));
  } else if (year == 2001 && i >= 3 && i <= 6) {
    months(3 * (i - 3) + 1, 3, i + 2);
  } else if (year == 1996 && i == 0) {
    months(1, 9, 3);
  } else if (year == 1996 && i == 1) {
    months(10, 3, 4);
  }
  p.start = tx::FirstDayOfMonth(year, p.firstMonth);
  p.end = tx::LastDayOfMonth(year, p.firstMonth + p.monthCount - 1);
  return p;
}

TFormSpkKorr::TFormSpkKorr() : ExportDialog("FormSpkKorr", "Форма СЗВ-КОРР") {
  Label1 = Add<vcl::Label>("Label1", "Период");
  ComboBox1 = Add<vcl::ComboBox>("ComboBox1");
  ComboBox1->SetStyle(vcl::ComboStyle::DropDownList);
  Label5 = Add<vcl::Label>("Label5", "Тип сведений");
  ComboBox2 = reportout::AddChoiceList(*this, "ComboBox2", ServiceReportTypes());
  AddExportRows();

  OnShow = [this] { FormShow(); };
  Button5->OnClick = [this] { Button5Click(); };
}

void TFormSpkKorr::FormShow() {
  auto items = KorrPeriodItems(core::State().ReportYear);
  ComboBox1->SetItems(items);
  ComboBox1->SetItemIndex(items.empty() ? -1 : 0);
  Label1->SetVisible(!items.empty());
  ComboBox1->SetVisible(!items.empty());
  ShowExportRows();
}

void TFormSpkKorr::Button5Click() {
  // The prints of the file are dated as the file is (their date_sozd), as with the other
  // folder dialogs; otherwise they showed the date an earlier report left.
  if (PerOtch) PerOtch->DateEdit1->SetDate(DateEdit1->Date());
  KorrPeriod p = ComputeKorrPeriod(core::State().ReportYear, ComboBox1->ItemIndex());
  KorrFirstMonth = p.firstMonth;
  KorrMonthCount = p.monthCount;
  KorrPeriodCode = p.code;
  KorrPeriodStart = p.start;
  KorrPeriodEnd = p.end;
}
