#pragma once
// The fields of a person's account that the Pension Fund and ЕФС-1 writers read, read once
// for all of them.
//
//   const pfr::PersonFields p = pfr::CurrentPersonFields(main);   // the current account
#include <string>

#include "platform/text/date.h"

namespace core { class AccountList; }

namespace pfr {

struct PersonFields {
  std::string tn, fam, ima, otch, inn;  // as stored (the number blank-padded)
  std::string snils;                    // as the reports write it (GetCurrentSnils)
  tx::Date born, dismissal;             // DAT_BORN, DATE_UVOL
  int gragd = 0;                        // the citizenship code
  double ident = 0;
};

// The current account of the main window.
PersonFields CurrentPersonFields(core::AccountList& main);

}  // namespace pfr
