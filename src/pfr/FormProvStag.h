#pragma once
// "Проверка стажа": the month-by-month check of an account's service periods against the
// payments booked for it in the year's ledger, before a service report keeps or drops the
// account. The check itself is the three free functions below (a report of another form can
// call them with its own tables); the window holds the findings of the account last checked
// and shows them.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/appform.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/vcl/controls.h"

namespace pfr {

// The findings of one account.
struct ServiceCheckFlags {
  // One per month, January first: 0 nothing, 1 service without income, 2 income without service.
  std::array<int, 12> MonthFlags{};
  int IncomeWithoutServiceMonths = 0;  // months set to 2
  int ServiceWithoutIncomeMonths = 0;  // months set to 1
};

// A period during which pay is expected: its code (STAG3, trimmed) is empty, one character,
// or exactly one of ДОГОВОР, ЗГДС, ЗГД, ЗГГС, ЗМС, ЗМД (case-sensitive). Any other code
// (НЕОПЛ, ДЕТИ ...) marks a period without pay.
bool IsIncomePeriodCode(std::string_view code);

// The last day a period runs to: its end date, or, for a period without one (a person still
// at work), the last day of the reporting year.
tx::Date ServicePeriodEnd(tx::Date end, int reportYear);

void ClearServiceCheck(ServiceCheckFlags& flags);

// A service period as the month check reads it: from DATA_N, to ServicePeriodEnd of DATA_E,
// and whether it is a period with pay (IsIncomePeriodCode of STAG3).
struct ServiceSpan {
  tx::Date from, to;
  bool income = false;
};
// The periods of the rows `service` shows, without moving its cursor.
std::vector<ServiceSpan> ServiceSpans(dbf::Table& service, int reportYear);

// CheckServiceMonth over the periods `spans` (of one account).
int CheckServiceMonth(ServiceCheckFlags& flags, const std::vector<ServiceSpan>& spans, double monthTotal,
                      int reportYear, int month);

// Checks month 1..12 of `reportYear` over every row `service` shows (the account's periods:
// DATA_N, DATA_E, STAG3), without moving its cursor, against `monthTotal` (the month's NS of
// the ledger, 0 when the account has none). A period overlaps the month unless it starts
// after its last day or ends before its first (an empty start is the earliest date).
// Returns 1 income periods and a positive total; 2 income periods and a zero total (flag 1
// set); 3 no period and a positive total (flag 2 set); 0 otherwise (also for a negative
// total). Each finding adds one to its counter, so each month is checked once per account.
int CheckServiceMonth(ServiceCheckFlags& flags, dbf::Table& service, double monthTotal, int reportYear,
                      int month);

// ",3,11": a comma and the number of each month whose flag equals `value`; "" for none.
std::string ListServiceCheckMonths(const ServiceCheckFlags& flags, int value);

}  // namespace pfr

class TFormProvStag : public core::AppForm, public pfr::ServiceCheckFlags {
 public:
  TFormProvStag();

  vcl::Label* Label1;  // "Сотрудник "
  vcl::Label* Label2;  // the account
  vcl::Label* Label3;  // "Месяцы с доходом  без стажа"
  vcl::Label* Label4;  // their months
  vcl::Label* Label5;  // "Месяцы с стажем без дохода"
  vcl::Label* Label6;  // their months
  vcl::CheckBox* CheckBox1;  // "Не выводить сообщение"
  vcl::Panel* StPan;
  vcl::Button* Button1;  // "Выбрать ЛС"
  vcl::Button* Button2;  // "Отказаться"

  void FormCreate();
  void FormShow();

  // The check on the window's own findings, over the periods the service window keeps
  // filtered to the current account (FrmStg.AdsStag).
  void ClearServiceCheck();
  int CheckServiceMonth(int month, double monthTotal);
  std::string ListServiceCheckMonths(int value) const;
};

extern TFormProvStag* FormProvStag;
