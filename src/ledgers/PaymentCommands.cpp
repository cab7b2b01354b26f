// Commands of the main window for payer categories, payment orders, voluntary
// contributions, the paid-contribution tools, their checks and the carried debt.
#include "app/Spisok_ls.h"
#include "ledgers/CarriedDebt.h"
#include "ledgers/Categories.h"
#include "ledgers/FormDpSt.h"
#include "ledgers/FormpPlPor.h"
#include "ledgers/FrmPeresch.h"
#include "ledgers/PaidChecks.h"
#include "platform/vcl/application.h"

void TSpisok_ls::N199Click() { ledgers::ShowPayerCategoryGrid(0); }

void TSpisok_ls::N200Click() { ledgers::ShowPayerCategoryGrid(1); }

void TSpisok_ls::N201Click() { ledgers::ShowPayerCategoryGrid(2); }

void TSpisok_ls::N58Click() { ledgers::ChangeCategoryOfSelected(*this); }

void TSpisok_ls::N84Click() {
  if (FormpPlPor) FormpPlPor->ShowModal();
}

void TSpisok_ls::N85Click() {
  if (!FormDpSt) return;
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
