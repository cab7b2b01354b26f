// The main window's commands of the Pension Fund reports 2016-2022 (src/pfr): each asks what it
// needs and runs the subsystem's work.
#include "app/Spisok_ls.h"

#include "pfr/MonthSelection.h"
#include "pfr/Szv_korr.h"
#include "pfr/Szv_stag.h"
#include "pfr/Szv_td.h"
#include "pfr/Szvm.h"

// --- Pension Fund reports ----------------------------------------------------------------
void TSpisok_ls::N120Click() { pfr::CreateSzvmReport(*this); }

void TSpisok_ls::N121Click() { pfr::SelectMonthInsured(*this); }

void TSpisok_ls::N125Click() { pfr::CreateSzvStagReport(*this); }

void TSpisok_ls::N132Click() { pfr::CreateSzvKorrReport(*this); }

void TSpisok_ls::N136Click() { pfr::ShowPreferentialGrounds(); }

void TSpisok_ls::N137Click() {
  FollowDeletedAccount();
  pfr::ShowCorrectionsEditor(*this);
}

void TSpisok_ls::N138Click() {
  FollowDeletedAccount();
  pfr::ShowLabourBookWindow();
}

void TSpisok_ls::N139Click() { pfr::WriteLabourEventReport(*this, 0); }

void TSpisok_ls::N141Click() { pfr::ClearLabourEventMarksOfSelected(*this); }

void TSpisok_ls::N142Click() { pfr::WriteLabourEventReport(*this, 1); }
