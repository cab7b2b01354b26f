#pragma once
// Appendix 2 of the profit-tax declaration (NO_PRIB, КНД 1151006, format 5.07): one
// certificate per selected account with dividend income (rate group 2), in surname order,
// in one file of the enterprise card's output folder, the dividends at their rate of the
// year (9 % before 2015). A selected account the file holds no certificate of (no dividends
// to state) is named in the notice that ends the command. Nothing is printed or archived.
#include <ostream>

namespace core { class AccountList; }

namespace tax {

// The lines of the file after the root line up to "<Прибыль>" (sets NdflAttribute).
void WriteProfitAppendixHeader(core::AccountList& main, std::ostream& out);

// The certificate of the current account; needs GroupDividendRowsByIncomeCode and
// ComputeIncomeTotalsForRate(2) of the account just before. Does not store the number.
void WriteProfitAppendixCertificate(core::AccountList& main, std::ostream& out);

// The command "Сброс в декларацию о прибыли  (Приложение 2)".
void WriteProfitAppendixFile(core::AccountList& main);

}  // namespace tax
