#pragma once
// "Суммы ПФ" (OpenLedgerEditor, the main window's N2Click): makes sure the current account
// has its row in every ledger table of the open year's editor, shows the editor modally and
// keeps or drops what it changed.
#include <functional>
#include <memory>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/vcl/form.h"

namespace core { class AccountList; }

namespace ledgers {

// Locates the row of `ident` (exact IDENT); when there is none runs `before`, appends a row
// holding IDENT, runs `fill` on it and posts it. Returns true when a row was appended.
bool EnsureLedgerRow(dbf::Table& t, double ident,
                     const std::function<void(dbf::Table&)>& before = nullptr,
                     const std::function<void(dbf::Table&)>& fill = nullptr);

// Posts (keep) or cancels the pending change of an open table; nothing when it is browsing.
void SettleEdits(dbf::Table& t, bool keep);

// The editor of an era and the tables the command prepares and settles for it.
struct LedgerEditorTables {
  vcl::Form* editor = nullptr;
  dbf::Table* main = nullptr;          // the ledger; a missing row is announced first
  std::vector<dbf::Table*> rows;       // further tables whose row is made silently
  // Rows made silently whose edits stay whatever the result: the reduced tariffs
  // (ml2020.dbf), which have their own window and answer.
  std::vector<dbf::Table*> keptOnCancel;
  dbf::Table* flags = nullptr;         // lg2017.dbf: a new row gets its twelve flags false
  dbf::Table* corrections = nullptr;   // the editor's own kr2014.dbf (no row is made)
};
using EraTablesFactory = std::function<LedgerEditorTables(int reportYear)>;

// The command for the current account of `main`. With no account: "Нет ни одного ЛС!".
// Before 2010 the sums editor of the account record; otherwise the era's editor from
// `eraTables`. On "Сохранить" (modal result OK) every prepared table and the account record
// (with the debt of the previous year the 2010-2012 editor shows from it) are posted when
// they hold a change; on any other result they are cancelled, except the tables
// `keptOnCancel`, which are posted at once. The editor's corrections grid posts its rows whatever the result.
// Returns 1 when an editor was shown, else 0.
int OpenLedgerEditor(core::AccountList& main, const EraTablesFactory& eraTables);

// The eras of the program: 2010-2012 Pens2010 (pn_sum.dbf, the debt in the account record);
// 2013 Pens2013 (bs2013.dbf, pn2012.dbf); 2014-2016 Pens2014 (bs2013.dbf, pn2012.dbf,
// lg2014.dbf); from
// 2017 Pens2017 (bs2017.dbf, pn2012.dbf, lg2014.dbf, lg2017.dbf, and from 2020 ml2020.dbf
// kept on cancel), with the editor's own kr2014.dbf from 2014. Every table is the era's editor's component; `owned`
// is left as it is (kept for callers that still pass it).
LedgerEditorTables ProgramEraTables(int reportYear,
                                    std::vector<std::unique_ptr<dbf::Table>>& owned);

}  // namespace ledgers
