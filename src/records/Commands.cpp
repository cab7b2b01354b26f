// Commands of the main window that open the reference windows of the personal records.
#include "app/Spisok_ls.h"
#include "records/FormPodrazd.h"
#include "records/Otdel.h"

void TSpisok_ls::N6Click() {
  if (!Otdel) return;
  Otdel->SetCaption("Список отделов");
  Otdel->Gridotdels->Show();
  try {
    Otdel->ShowModal();
  } catch (...) {
    Otdel->Gridotdels->Hide();
    throw;
  }
  Otdel->Gridotdels->Hide();
}

void TSpisok_ls::N97Click() {
  if (!FormPodrazd) return;
  FormPodrazd->EditMode = 1;
  FormPodrazd->ShowModal();
}
