#include "records/Contribution.h"

#include <array>

#include "core/enterprise_card.h"
#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "records/Otdel.h"

namespace records {

namespace {

constexpr std::array<std::string_view, 7> kReducedBase = {"НРИВ", "НРОВ", "ФХИВ", "СХИВ",
                                                          "СХОВ", "ИПИВ", "АДИВ"};
constexpr double kBaseReduction = 100000;

// No group filter: a table already unfiltered is left alone, as setting a filter re-reads
// the view and the routine runs for every account and month of a report.
void ClearFilter(dbf::Table& pay) {
  if (!pay.Filtered() && pay.Filter().empty()) return;
  pay.SetFilter("");
  pay.SetFiltered(false);
}

}  // namespace

int BirthYearGroup(int birthYear, bool male) {
  const int limit = male ? 1953 : 1957;
  if (birthYear < limit) return 0;
  if (birthYear <= 1966) return 1;
  return 2;
}

bool HasReducedBase(std::string_view category) {
  for (auto c : kReducedBase)
    if (c == category) return true;
  return false;
}

CategoryRates ReadRates(dbf::Table& pay, int part) {
  auto v = [&pay](const char* name) { return pay.FieldByName(name).AsFloat(); };
  CategoryRates r;
  if (part == 1) {
    r.rate1 = v("PROC1");
    r.band2 = v("PROC12");
    r.band3 = v("PROC13");
    r.band4 = v("PROC14");
    r.sum2 = v("BS2");
    r.sum3 = v("BS3");
    r.sum4 = v("BS4");
  } else {
    r.rate1 = v("PRC1");
    r.band2 = v("PRC12");
    r.band3 = v("PRC13");
    r.band4 = v("PRC14");
    r.sum2 = v("B2");
    r.sum3 = v("B3");
    r.sum4 = v("B4");
  }
  return r;
}

double ScaleContribution(double x, const CategoryRates& r, int reportYear, bool regressive) {
  if (reportYear < 2005) {
    if (x <= 100000 || !regressive) return x * r.rate1 * 0.01;
    if (x <= 300000) return r.sum2 + r.band2 * (x - 100000) * 0.01;
    if (x <= 600000) return r.sum3 + r.band3 * (x - 300000) * 0.01;
    return r.sum4 + r.band4 * (x - 600000) * 0.01;
  }
  if (reportYear <= 2009) {
    // The middle band runs to 600000; the third band's columns play no part.
    if (x <= 280000) return x * r.rate1 * 0.01;
    if (x <= 600000) return r.sum2 + r.band2 * (x - 280000) * 0.01;
    return r.sum4 + r.band4 * (x - 600000) * 0.01;
  }
  return x * r.rate1 * 0.01;
}

double CalcContribution(const ContributionSources& src, double base, int part, int& group,
                        std::string_view category) {
  dbf::Table& pay = *src.pay;
  dbf::Table& account = *src.account;

  std::string c = tx::TrimRight(category);
  if (tx::CharCount(tx::Trim(c)) < 2) c = account.FieldByName("KAT_PAY").AsString();

  tx::Date born = account.FieldByName("DAT_BORN").AsDate();
  const bool male = account.FieldByName("SEX").AsBoolean();
  // An empty birth date is day 0, 30.12.1899: the oldest group.
  const int g = BirthYearGroup(born.Year(), male);
  const int year = src.reportYear;
  if (year >= 2002 && year <= 2016) {
    int dummy = 3;
    int& cached = src.payFilterGroup ? *src.payFilterGroup : dummy;
    if (g != cached) {
      pay.SetFilter(tx::Format("Pr==\"%1i\"", g));
      pay.SetFiltered(true);
      cached = g;
    }
  } else if (year > 2016) {
    ClearFilter(pay);
  }
  group = g;

  if (!pay.Locate("KOD", {dbf::Value(c)})) return 0;

  double x = base;
  if (HasReducedBase(c)) {
    x -= kBaseReduction;
    if (x < 0) x = 0;
  }
  return ScaleContribution(x, ReadRates(pay, part), year, src.regressive);
}

double LookupRate(dbf::Table& pay, int part, std::string_view category) {
  ClearFilter(pay);
  if (!pay.Locate("KOD", {dbf::Value(tx::TrimRight(category))})) return part == 1 ? 0 : 15.1;
  return pay.FieldByName(part == 1 ? "PROC1" : "PRC1").AsFloat();
}

ContributionSources ProgramSources(core::AccountList* form) {
  ContributionSources src;
  src.reportYear = core::State().ReportYear;
  src.account = form->AdsSpsLs;
  src.payFilterGroup = &form->PayFilterGroup;
  if (Otdel && Otdel->AdsPlat->Active()) src.pay = Otdel->AdsPlat;
  dbf::Table* card = core::EnterpriseCard();
  if (card && card->Active() && !card->IsEmpty())
    src.regressive = card->FieldByName("PR_TAR").AsBoolean();
  return src;
}

}  // namespace records

double CalcContributionByCategory(core::AccountList* form, double base, int part, int& group,
                                  const std::string& category) {
  auto src = records::ProgramSources(form);
  if (!src.pay) return 0;  // no year open: no rates
  return records::CalcContribution(src, base, part, group, category);
}

double LookupCategoryRate(core::AccountList* form, int part, const std::string& category) {
  auto src = records::ProgramSources(form);
  if (!src.pay) return part == 1 ? 0 : 15.1;
  return records::LookupRate(*src.pay, part, category);
}
