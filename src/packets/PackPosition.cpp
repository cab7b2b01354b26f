#include "packets/PackPosition.h"

#include "app/Spisok_ls.h"

namespace packets {

void AssignPackPosition(TSpisok_ls& main, int assign) {
  dbf::Table& t = *main.AdsSpsLs;
  if (assign) {
    if (t.State() == dbf::TableState::Browse) t.Edit();
    t.FieldByName("POZ").SetAsInteger(DocumentCounter);
    t.FieldByName("PCHK").SetAsInteger(main.PackNumber);
  }
  t.Next();
}

int ClearPackPosition(TSpisok_ls& main) {
  dbf::Table& t = *main.AdsSpsLs;
  if (t.State() == dbf::TableState::Browse) t.Edit();
  t.FieldByName("POZ").SetAsInteger(0);
  t.FieldByName("PCHK").SetAsInteger(0);
  t.Post();
  return 1;
}

}  // namespace packets

// "Очистка номера пачки для ПФ у выделенных ЛС": the selected accounts, as the item says;
// the grid keeps its order and current row.
void TSpisok_ls::N53Click() {
  ForEachSelectedAccount(nullptr, [this] { return packets::ClearPackPosition(*this); }, 0, 0);
}
