#pragma once
// What the quarterly pension packets (2010-2016) share besides the legacy packet state of
// packets/PacketState.h: the months a retiree's sums take, and small readings of the
// header texts and the account that every builder makes the same way.
//
// The packet state stands in for the quarterly names: the person's contributions are
// DocumentSumR/DocumentSumZ (accrued) and DocumentPaidR/DocumentPaidZ (paid), the month
// flags MonthHasService, the report period's months FirstReportMonth/ReportMonthCount, the
// cancellation mode NoAddressFlag, the contract type of a finished pack PackContractKind.
#include <string>
#include <string_view>

#include "platform/dbf/table.h"
#include "platform/text/date.h"

namespace quarterly {

// The choice of "Суммы для пенсии" for a "ПЕНС" run: 0 the whole period, 1 the full months
// before the pension, 2 the months up to and including the pension month; -1 otherwise.
extern int PensionSumsMode;

// "КОРР" or "ОТМН" (trimmed).
bool IsCorrectionKind(std::string_view kind);
// T_FRM of the print rows: 1 "КОРР", 2 "ОТМН", else 0.
int CorrectionCode(std::string_view kind);

// The account's pension date (PR_SUM4 holds its day number); day 0 when empty.
tx::Date PensionDate(dbf::Table& account);

}  // namespace quarterly
