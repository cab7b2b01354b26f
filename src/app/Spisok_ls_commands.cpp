// Commands of the main window that only open another window, the help or the year archive.
#include "app/Spisok_ls.h"
#include "core/program_state.h"
#include "records/FrmStg.h"
#include "records/FrmStg1.h"
#include "records/KadrPn.h"
#include "reportout/FormArx.h"
#include "reportout/FormIns.h"
#include "platform/vcl/application.h"

namespace {

bool RefuseEmptyList(dbf::Table& accounts) {
  if (!accounts.IsEmpty()) return false;
  vcl::MessageBox("Нет ни одного ЛС!", "Подтверждение", vcl::MB_OK);
  return true;
}

}  // namespace

void TSpisok_ls::N3Click() {
  FollowDeletedAccount();
  ShowServiceEditorOfAccount();
}

void TSpisok_ls::N4Click() {
  FollowDeletedAccount();
  if (RefuseEmptyList(*AdsSpsLs)) return;
  EditAccountInCard();
}

void TSpisok_ls::N43Click() { Close(); }

void TSpisok_ls::N92Click() {
  // 2014 reports as 2015 and 2016 do (РСВ-1 with its section 6), so it shares their topic.
  int y = core::State().ReportYear;
  if (y < 2014)
    ShowHelpTopic(70);
  else if (y <= 2016)
    ShowHelpTopic(100);
  else
    ShowHelpTopic(110);
}

void TSpisok_ls::N94Click() {
  if (FormArx) FormArx->ShowModal();
}

void TSpisok_ls::N128Click() {
  if (FormIns) FormIns->ShowModal();
}

void TSpisok_ls::N214Click() { ShowHelpTopic(10); }

void TSpisok_ls::N93Click() { ArchiveYearData(); }
