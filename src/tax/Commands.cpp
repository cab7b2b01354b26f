// Commands of the main window on the income-tax data of one person.
#include "app/Spisok_ls.h"
#include "platform/vcl/application.h"
#include "tax/FormNal.h"

// "Суммы НДФЛ": the income-tax window for the current account.
void TSpisok_ls::N69Click() {
  if (AdsSpsLs->IsEmpty()) {
    vcl::MessageBox("Нет ни одного ЛС!", "Подтверждение", vcl::MB_OK);
    return;
  }
  if (FormNal) FormNal->ShowModal();
}
