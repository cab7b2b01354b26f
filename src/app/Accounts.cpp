// Adding and deleting personal accounts.
#include <cstdint>
#include <string>
#include <variant>

#include "app/Spisok_ls.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "ledgers/FormSpsBudg.h"
#include "ledgers/Pens2010.h"
#include "ledgers/Pens2013.h"
#include "ledgers/Pens2014.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "platform/dbf/sharing.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/LgotStg.h"
#include "tax/FormNal.h"
#include "tax/FormOkat.h"
#include "tax/IncomeTax.h"

namespace {

// Deletes every row of the table's current view.
void DeleteAllShown(dbf::Table& t) {
  if (!t.Active()) return;
  t.First();
  while (!t.IsEmpty() && !t.Eof()) t.Delete();
}

void FilterTo(dbf::Table& t, const std::string& filter) {
  t.SetFilter(filter);
  t.SetFiltered(true);
}

// Deletes the rows of a ledger table whose IDENT is the account's; none: nothing. Every
// row goes, not only the first: a later account may get this Ident again and must not
// inherit the deleted person's sums.
void DeleteLedgerRow(const core::TableOwner* editor, const char* component, double ident) {
  if (!editor) return;
  dbf::Table* t = editor->FindTable(component);
  if (!t || !t->Active()) return;
  // The editors keep their tables filtered to the account they showed last: look through
  // all rows, then give the filter back.
  const bool filtered = t->Filtered();
  t->SetFiltered(false);
  while (t->Locate("IDENT", {dbf::Value(ident)})) t->Delete();
  t->SetFiltered(filtered);
}

// Whether an account of the list other than row `self` (deleted rows aside, whatever the
// view) has personnel number `tn`: its rate side files are then that account's too.
bool OtherAccountHasTn(dbf::Table& accounts, const std::string& tn, std::int64_t self) {
  const int field = accounts.FieldByName("TN").Index();
  const std::string key = tx::Upper(tx::Trim(tn));
  for (std::int64_t row = 1; row <= accounts.PhysicalRecordCount(); ++row) {
    if (row == self || accounts.RowDeleted(row)) continue;
    const dbf::Value v = accounts.RowCellValue(row, field);
    if (const auto* text = std::get_if<std::string>(&v); text && tx::Upper(tx::Trim(*text)) == key) return true;
  }
  return false;
}

}  // namespace

void TSpisok_ls::N17Click() {
  std::string savedIndex = AdsSpsLs->IndexName();
  AdsSpsLs->SetIndexName("tag_sps_ls");
  AdsSpsLs->Last();
  double last = AdsSpsLs->IsEmpty() ? 0.0 : AdsSpsLs->FieldByName("IDENT").AsFloat();
  AdsSpsLs->Append();
  AdsSpsLs->FieldByName("IDENT").SetAsFloat(last + 0.01);
  core::SetNewAccountValues(*AdsSpsLs);
  EditAccountInCard();
  AdsSpsLs->SetIndexName(savedIndex);
  ShowAccountCount();
  FilterServiceToAccount(0);
}

void TSpisok_ls::N15Click() {
  if (AdsSpsLs->IsEmpty()) return;
  if (vcl::MessageBox("Вы действительно хотите удалить ЛС?", "Подтверждение", vcl::MB_OKCANCEL) ==
      vcl::IDCANCEL)
    return;
  DeleteAccount();
  ShowAccountCount();
}

void TSpisok_ls::DeleteAccount() {
  if (AdsSpsLs->IsEmpty()) return;
  const int year = core::State().ReportYear;
  const double ident = AdsSpsLs->FieldByName("IDENT").AsFloat();
  const std::string filter = core::IdentFilter(ident);
  // The account list is had first, as every command that adds an account has it first: a
  // program adding an account meanwhile waits here instead of holding the list while it
  // waits for a table this deletion has.
  dbf::WriteLock accounts(*AdsSpsLs);
  // The account and all its rows go together; a program stopped half way leaves them all.
  // The account leaves its file after its rows have left theirs.
  dbf::Transaction tx(core::State().YearDir);
  tx.Lead(*AdsSpsLs);

  // Service periods (the table follows the account) and their preferential items.
  if (FrmStg) {
    FilterServiceToAccount(1);
    DeleteAllShown(*FrmStg->AdsStag);
    if (LgotStg) {
      dbf::Table& lgot = *LgotStg->LgotTable;
      std::string saved = lgot.Filter();
      bool wasFiltered = lgot.Filtered();
      FilterTo(lgot, filter);
      DeleteAllShown(lgot);
      lgot.SetFilter(saved);
      lgot.SetFiltered(wasFiltered);
      core::PackTable(lgot);
    }
    core::PackTable(*FrmStg->AdsStag);
  }
  if (FormNal) {
    FilterTo(*FormNal->VchTable, filter);
    FilterTo(*FormNal->DoxTable, filter);
    DeleteAllShown(*FormNal->DoxTable);
    DeleteAllShown(*FormNal->VchTable);
  }
  if (FormOkat) {
    FilterTo(*FormOkat->OkatTable, filter);
    DeleteAllShown(*FormOkat->OkatTable);
  }

  if (year < 2013) {
    DeleteLedgerRow(Pens2010, "Pn2010", ident);
  } else if (year == 2013) {
    for (const char* t : {"Pn2010", "Dop_pn"}) DeleteLedgerRow(Pens2013, t, ident);
  } else if (year <= 2016) {
    for (const char* t : {"Pn2010", "Dop_pn", "KorrTable", "LgVzn"}) DeleteLedgerRow(Pens2014, t, ident);
  } else {
    for (const char* t : {"Pn2010", "Dop_pn", "KorrTable", "LgVzn", "Lgot2017"})
      DeleteLedgerRow(Pens2017, t, ident);
    DeleteLedgerRow(Pens2020, "Pn2010", ident);
  }

  if (FormSpsBudg) {
    dbf::Table& budg = *FormSpsBudg->Budg;
    FilterTo(budg, filter);
    budg.First();
    while (budg.Active() && !budg.IsEmpty() && !budg.Eof()) {
      int month = budg.FieldByName("MONTH").AsInteger();
      std::string monthFilter = tx::Format("Ident==%15.2f and month==%i", ident, month);
      for (dbf::Table* t : {FormSpsBudg->SumBud, FormSpsBudg->ChsBud}) {
        FilterTo(*t, monthFilter);
        DeleteAllShown(*t);
      }
      budg.Delete();
      budg.First();
    }
  }

  // Every other table keyed by Ident, the voluntary contributions, the corrections and the
  // pre-2002 service among them: the next account may take this Ident again and must find
  // none of this person's rows.
  core::DeleteRowsOfAccount(ident);
  // The rate side files are keyed by the personnel number: left behind, the next account
  // given this number would take over the deleted person's tax. They go with the tables
  // (put back when the deletion fails), unless another account still has the number.
  const std::string tn = AdsSpsLs->FieldByName("TN").AsString();
  // The list is walked only for a person who has one (most have none).
  if (tax::HasSideFiles(core::State().YearDir, tn) && !OtherAccountHasTn(*AdsSpsLs, tn, AdsSpsLs->RecNo()))
    tax::DeleteSideFiles(core::State().YearDir, tn);

  const bool selected = AdsSpsLs->FieldByName("PRIZ").AsBoolean();
  AdsSpsLs->Delete();
  tx.Commit();
  if (selected) --SelectedCount;
  AdsSpsLs->Next();
  ShowAccountCount();
}
