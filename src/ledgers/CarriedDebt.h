#pragma once
// The contribution debt carried from one reporting year into the next, through the debt
// file vpl_dl.dbf in the program folder's export subfolder (layout in layouts_ledgers.cpp).
//
//   "Экспорт задолженности" (old year): a row per selected account that still owes part of
//     the year's contributions: settled accruals plus the debt carried in, less the paid
//     sums; an overpaid part is written as 0. Up to 2012 insurance and funded part (STR,
//     NAK); in 2013 also the civil-law contract (STRD, NAKD).
//   "Импорт задолженности" (next year, 2011-2013): the debts of the file of the year before
//     become the accounts' carried debt (PR_SUM2/PR_SUM3 up to 2012, DOLG_* of bs2013.dbf in
//     2013); accounts missing in the year are created (PR = 1 in the file); the file is
//     deleted afterwards.
//   "Очистить задолженность за прошлый год": every account's carried debt becomes 0.
#include <string>
#include <vector>

#include "ledgers/PaidChecks.h"
#include "platform/dbf/table.h"

namespace core { class AccountList; }

namespace ledgers {

// Appends the current account's debt row to the debt file `out` when it owes something;
// returns true when a row was written. `src.counter` is not used.
bool ExportDebtRowPens2010(const CheckSources& src, dbf::Table& out);
bool ExportDebtRowPens2013(const CheckSources& src, dbf::Table& out);

struct DebtImport {
  dbf::Table* accounts = nullptr;  // the account table, under an index on TN, unfiltered
  dbf::Table* ledger = nullptr;    // pn_sum.dbf up to 2012, bs2013.dbf in 2013
  dbf::Table* file = nullptr;      // the debt file, open
  int reportYear = 0;
  double lastIdent = 0;            // largest Ident of the year; grows with new accounts
};
struct DebtImportResult {
  int createdAccounts = 0;
  // Personnel numbers met on more than one row: the account holds the debts of the last.
  std::vector<std::string> repeatedTn;
};
// Takes every row of the file into the accounts. An account found by its personnel number
// gets the row's debts in place of what it carried; a second row of the same personnel
// number replaces the first one's debts in turn (and is listed in repeatedTn).
DebtImportResult ImportCarriedDebt(DebtImport& in);

// The debt file's year is the one before `reportYear`, and 2010 or later.
bool DebtFileFitsYear(int fileYear, int reportYear);

// Sets the carried debt of the current account to 0 (in 2013 also DOLG_* of its ledger row
// `ledger`, when it has one).
void ClearCarriedDebt(dbf::Table& account, dbf::Table* ledger, int reportYear);

// The three commands of the main window.
void ExportCarriedDebt(core::AccountList& main);
void ImportCarriedDebtFile(core::AccountList& main);
void ClearCarriedDebtOfAll(core::AccountList& main);

}  // namespace ledgers

// The walk's routine of the clearing command: the current account of the main window.
int ClearCarriedDebtRow();
