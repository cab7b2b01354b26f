// "Суммы ПФ": the contribution ledger editor of the open year's era for the current account.
#include "ledgers/Commands.h"

#include <memory>
#include <vector>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "ledgers/Pens2010.h"
#include "ledgers/Pens2013.h"
#include "ledgers/Pens2014.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "ledgers/Spisok_sum.h"
#include "platform/dbf/sharing.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"

namespace ledgers {

bool EnsureLedgerRow(dbf::Table& t, double ident, const std::function<void(dbf::Table&)>& before,
                     const std::function<void(dbf::Table&)>& fill) {
  if (t.Locate("IDENT", {dbf::Value(ident)})) return false;
  if (before) before(t);
  t.Append();
  t.FieldByName("IDENT").SetAsFloat(ident);
  if (fill) fill(t);
  t.Post();
  return true;
}

void SettleEdits(dbf::Table& t, bool keep) {
  if (!t.Active() || t.State() == dbf::TableState::Browse) return;
  if (keep)
    t.Post();
  else
    t.Cancel();
}

int OpenLedgerEditor(core::AccountList& main, const EraTablesFactory& eraTables) {
  dbf::Table& accounts = *main.AdsSpsLs;
  if (accounts.IsEmpty()) {
    vcl::MessageBox("Нет ни одного ЛС!", "Подтверждение", vcl::MB_OK);
    return 0;
  }
  const int year = core::State().ReportYear;
  if (year < 2010) {
    if (!Spisok_sum) return 0;
    bool ok = Spisok_sum->ShowModal() == vcl::mrOk;
    SettleEdits(accounts, ok);
    return 1;
  }

  LedgerEditorTables set = eraTables(year);
  if (!set.editor || !set.main) return 0;
  const double ident = accounts.FieldByName("IDENT").AsFloat();
  EnsureLedgerRow(*set.main, ident, [](dbf::Table&) {
    vcl::MessageBox("Суммы по ЛС отсутсвуют!", "Подтверждение", vcl::MB_OK);
  });
  for (dbf::Table* t : set.keptOnCancel) EnsureLedgerRow(*t, ident);
  for (dbf::Table* t : set.rows) EnsureLedgerRow(*t, ident);
  if (set.flags) {
    EnsureLedgerRow(*set.flags, ident, nullptr, [](dbf::Table& t) {
      for (int q = 1; q <= 4; ++q)
        for (const char* stem : {"PR_PENS", "PR_BOLN", "PR_SOC"})
          t.FieldByName(tx::Format("%s%i", stem, q)).SetAsBoolean(false);
    });
  }
  if (main.KorrTable && main.KorrTable->Active()) EnsureLedgerRow(*main.KorrTable, ident);

  bool ok = set.editor->ShowModal() == vcl::mrOk;
  // The ledger is kept on "Сохранить" and dropped on any other way out, the debt of the
  // previous year that the 2010-2012 editor keeps in the account record with it. The
  // corrections grid and the tables kept on cancel are posted at once rather than left
  // pending until some later move. The account's tables are written together: a program stopped half way
  // leaves its bases, contributions and tariffs all as they were or all saved.
  // The account list first, as every change of several tables has it first, so that two
  // programs never wait for each other's tables.
  dbf::Transaction tx(core::State().YearDir);
  SettleEdits(accounts, ok);
  SettleEdits(*set.main, ok);
  for (dbf::Table* t : set.rows) SettleEdits(*t, ok);
  for (dbf::Table* t : set.keptOnCancel) SettleEdits(*t, true);
  if (set.flags) SettleEdits(*set.flags, ok);
  if (set.corrections) SettleEdits(*set.corrections, true);
  tx.Commit();
  return 1;
}

LedgerEditorTables ProgramEraTables(int year, std::vector<std::unique_ptr<dbf::Table>>& /*owned*/) {
  LedgerEditorTables set;
  if (year < 2013) {
    if (!Pens2010) return set;
    set.editor = Pens2010;
    set.main = Pens2010->Pn2010;
    return set;
  }
  if (year == 2013) {
    if (!Pens2013) return set;
    set.editor = Pens2013;
    set.main = Pens2013->Pn2010;
    set.rows = {Pens2013->Dop_pn};
  } else if (year <= 2016) {
    if (!Pens2014) return set;
    set.editor = Pens2014;
    set.main = Pens2014->Pn2010;
    set.rows = {Pens2014->Dop_pn, Pens2014->LgVzn};
    set.corrections = Pens2014->KorrTable;
  } else {
    if (!Pens2017) return set;
    set.editor = Pens2017;
    set.main = Pens2017->Pn2010;
    if (year >= 2020 && Pens2020) set.keptOnCancel.push_back(Pens2020->Pn2010);
    set.rows.push_back(Pens2017->Dop_pn);
    set.rows.push_back(Pens2017->LgVzn);
    set.flags = Pens2017->Lgot2017;
    set.corrections = Pens2017->KorrTable;
  }
  return set;
}

}  // namespace ledgers
