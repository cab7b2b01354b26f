// Pieces the pension-fund importers of the quarterly years share.
#include "payroll/PensionFundCommon.h"

#include "core/account_list.h"
#include "ledgers/LedgerTables.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

namespace payroll {

bool QuarterChosen() {
  if (ChosenPeriodIndex() >= 3) return true;
  vcl::MessageBox(kQuarterOnly, kError, vcl::MB_OK);
  return false;
}

int ChosenPeriodNumber() { return Spisok_ls->SetReportPeriod(ChosenPeriodIndex()); }

int QuarterFrom2014() {
  const int q = ChosenPeriodNumber() / 3;
  return q == 0 ? 4 : q;
}

bool PensionFundVersionTaken(int year, int fieldCount) {
  if (year == 2013) return fieldCount == 75;
  if (year >= 2014) return fieldCount >= 105;
  return true;
}

bool SplitCategory(const std::string& category) {
  const std::string c = tx::Trim(category);
  return c == "НР" || c == "ВЖНР" || c == "ВПНР";
}

void TakeAdditionalTariffs(const Columns& row, int month, const Columns& lg2014, const Columns* lg2017) {
  for (int n = 1; n <= 2; ++n) {
    for (int c = 1; c <= 5; ++c) {
      const std::string digits = std::to_string(n) + std::to_string(c) + std::to_string(month);
      dbf::Field* dp = row.Find("DP" + digits);
      if (!dp) continue;
      const std::string target = ledgers::TariffColumn(c <= 4 ? c : 0, n, month);
      if (dbf::Field* f = lg2014.Find(target)) f->SetAsFloat(dp->AsFloat());
      if (!lg2017) continue;
      dbf::Field* sdp = row.Find("SDP" + digits);
      if (!sdp) continue;
      if (dbf::Field* f = lg2017->Find(target)) f->SetAsFloat(sdp->AsFloat());
    }
  }
}

}  // namespace payroll
