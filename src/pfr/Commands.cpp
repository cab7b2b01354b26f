// Commands of the main window for the Pension Fund reports.
#include "app/Spisok_ls.h"
#include "pfr/MonthSelection.h"
#include "pfr/Szv_korr.h"
#include "pfr/Szv_stag.h"
#include "pfr/Szv_td.h"
#include "pfr/Szvm.h"

void TSpisok_ls::N120Click() { pfr::CreateSzvmReport(*this); }

void TSpisok_ls::N121Click() { pfr::SelectMonthInsured(*this); }

void TSpisok_ls::N125Click() { pfr::CreateSzvStagReport(*this); }

void TSpisok_ls::N132Click() { pfr::CreateSzvKorrReport(*this); }

void TSpisok_ls::N136Click() { pfr::ShowPreferentialGrounds(); }

void TSpisok_ls::N137Click() { pfr::ShowCorrectionsEditor(*this); }

void TSpisok_ls::N138Click() { pfr::ShowLabourBookWindow(); }

void TSpisok_ls::N139Click() { pfr::WriteLabourEventReport(*this, 0); }

void TSpisok_ls::N141Click() { pfr::ClearLabourEventMarksOfSelected(*this); }

void TSpisok_ls::N142Click() { pfr::WriteLabourEventReport(*this, 1); }
