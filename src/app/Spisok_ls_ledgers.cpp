// The main window's commands of the contribution ledgers (src/ledgers): each asks what it
// needs and runs the subsystem's work.
#include "app/Spisok_ls.h"

#include <memory>
#include <vector>

#include "core/program_state.h"
#include "core/tables.h"
#include "ledgers/CarriedDebt.h"
#include "ledgers/Categories.h"
#include "ledgers/Commands.h"
#include "ledgers/FormDpSt.h"
#include "ledgers/FormSpsBudg.h"
#include "ledgers/FormpPlPor.h"
#include "ledgers/FrmPeresch.h"
#include "ledgers/PaidChecks.h"
#include "ledgers/Pens2010.h"
#include "ledgers/Pens2013.h"
#include "ledgers/Pens2014.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "ledgers/Spisok_sum.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"

// --- contribution sums -------------------------------------------------------------------
void TSpisok_ls::N2Click() {
  FollowDeletedAccount();
  std::vector<std::unique_ptr<dbf::Table>> owned;
  ledgers::OpenLedgerEditor(*this, [&owned](int year) {
    return ledgers::ProgramEraTables(year, owned);
  });
}

// --- budget-sphere records ---------------------------------------------------------------
// "Лицевой счет" / "Бюджетные данные ЕФС-1 1.3": the budget-sphere records of the account.
void TSpisok_ls::N1132Click() {
  FollowDeletedAccount();
  if (AdsSpsLs->IsEmpty()) {
    vcl::MessageBox("Нет ни одного ЛС!", "Подтверждение", vcl::MB_OK);
    return;
  }
  if (!FormSpsBudg) return;
  FormSpsBudg->FilterBudgetRecords();
  const bool ok = FormSpsBudg->ShowModal() == vcl::mrOk;
  dbf::Table& b = *FormSpsBudg->Budg;
  if (!b.Active() || b.State() == dbf::TableState::Browse) return;
  if (ok && b.Modified())
    b.Post();
  else
    b.Cancel();
}

// --- payer categories, payments, paid-contribution tools, carried debt -------------------
void TSpisok_ls::N199Click() { ledgers::ShowPayerCategoryGrid(0); }

void TSpisok_ls::N200Click() { ledgers::ShowPayerCategoryGrid(1); }

void TSpisok_ls::N201Click() { ledgers::ShowPayerCategoryGrid(2); }

void TSpisok_ls::N58Click() { ledgers::ChangeCategoryOfSelected(*this); }

void TSpisok_ls::N84Click() {
  if (FormpPlPor) FormpPlPor->ShowModal();
}

void TSpisok_ls::N85Click() {
  if (!FormDpSt) return;
  FollowDeletedAccount();
  // Lines belong to an account: without one there is nothing to list or add to.
  if (AdsSpsLs->IsEmpty()) {
    vcl::MessageBox("Нет ни одного ЛС!", "Подтверждение", vcl::MB_OK);
    return;
  }
  FormDpSt->ShowModal();
}

void TSpisok_ls::N86Click() {
  if (FrmPeresch) FrmPeresch->ShowModal();
}

void TSpisok_ls::N87Click() { ledgers::CheckPaidAgainstAccrued(*this); }

void TSpisok_ls::N95Click() { ledgers::SpreadPaidByPeriods(*this); }

void TSpisok_ls::N89Click() { ledgers::ExportCarriedDebt(*this); }

void TSpisok_ls::N90Click() { ledgers::ImportCarriedDebtFile(*this); }

void TSpisok_ls::N91Click() { ledgers::ClearCarriedDebtOfAll(*this); }
