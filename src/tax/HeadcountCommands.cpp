// Commands of the average headcount in the income-tax menu.
#include "app/Spisok_ls.h"
#include "tax/FormChsl.h"

void TSpisok_ls::N76Click() { tax::CalculateHeadcount(*this); }
void TSpisok_ls::N77Click() { tax::EditHeadcount(*this); }
void TSpisok_ls::N74Click() { tax::PrintHeadcountList(*this); }
