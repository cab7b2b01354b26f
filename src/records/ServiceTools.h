#pragma once
// Mass work on the service periods of many accounts: the standard period of the year,
// the renumbering of periods by start date, and the rebuild of the service of state and
// municipal employees. The per-account routines work on the main window's current
// account, with FrmStg->AdsStag filtered to it, and are meant for the account walk
// (Spisok_ls->ForEachSelectedAccount); each returns 1 so that the walk goes on.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/date.h"

namespace records {

// --- standard period --------------------------------------------------------------------
// The part of `year` between the hiring and the dismissal date (empty dates: the year's
// first or last day). Nothing when the person was hired after the year, dismissed before
// it, or dismissed before being hired.
std::optional<std::pair<tx::Date, tx::Date>> StandardPeriodOf(tx::Date hired, tx::Date dismissed,
                                                              int year);
// Replaces the current account's periods (and their items) by the standard period of the
// reporting year, or by none (see StandardPeriodOf); COUNT_STG follows.
int SetStandardServicePeriod();

// --- renumbering ------------------------------------------------------------------------
// Number of periods the last RenumberAccountService gave its account (the payroll import
// reads it after appending periods).
extern int RenumberedPeriodCount;
// Numbers the current account's periods 1..n in the current order of FrmStg->AdsStag and
// moves every preferential item with its period: IDENT_STG := the period's new number,
// POZ 1..k in the items' position order, COUNT_LG := k. An item belongs to the period that
// carried its number before the pass (the first such period that counts items, else the
// first such period), so crossing numbers never move an item to another period; an item
// whose number no period carries is left as it is. COUNT_STG := n.
int RenumberAccountService();
// Renumbers the periods of every account (selected or not) in start-date order; the
// service table gets its previous tag back. Returns 1.
int RenumberServiceOfAllAccounts();

// --- state and municipal service ----------------------------------------------------------
// The additional-information code of a kind of state or municipal service (BL_D 1..5);
// "" for any other kind.
const char* StateServiceCode(int kind);

struct StatePeriod {
  tx::Date start, end;
  std::string terr;   // TERR_USL
  std::string stag3;  // STAG3
  int countLg = 0;    // COUNT_LG
};
struct StateRun {
  int poz = 0;
  tx::Date start, end;
  std::string terr;
  std::string stag3;
};
// The periods that replace `periods` (in start-date order) for a state employee of the
// given code: contiguous or overlapping periods are joined into runs carrying the code
// and the territorial conditions of their first period, and every period with another
// additional-information code stands beside them as a row of its own. Nothing when a
// period is a contract ("ДОГОВОР", "НЕОПЛДОГ", "НЕОПЛАВТ") or has preferential items.
std::optional<std::vector<StateRun>> BuildStateServiceRuns(const std::vector<StatePeriod>& periods,
                                                           const std::string& code);
// Rebuilds the current account's periods from its kind of state service (BL_D) through
// the main window's work list StagGos. An account the rebuild cannot express is named in
// a message and left alone; accounts without a kind or without periods are passed over.
int SetStateServicePeriods();

}  // namespace records
