#include "quarterly/QuarterlyState.h"

#include "platform/dbf/expr.h"
#include "platform/text/strings.h"

namespace quarterly {

int PensionSumsMode = -1;

bool IsCorrectionKind(std::string_view kind) {
  const std::string k = tx::Trim(kind);
  return k == "КОРР" || k == "ОТМН";
}

int CorrectionCode(std::string_view kind) {
  const std::string k = tx::Trim(kind);
  return k == "КОРР" ? 1 : k == "ОТМН" ? 2 : 0;
}

tx::Date PensionDate(dbf::Table& account) { return tx::Date(dbf::DayNumber(account.FieldByName("PR_SUM4").AsFloat())); }

}  // namespace quarterly
