// Commands of the main window on the budget-sphere records of the current account.
#include "app/Spisok_ls.h"
#include "ledgers/FormSpsBudg.h"
#include "platform/vcl/application.h"

// "Лицевой счет" / "Бюджетные данные ЕФС-1 1.3": the budget-sphere records of the account.
void TSpisok_ls::N1132Click() {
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
