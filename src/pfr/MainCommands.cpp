// Commands of the main window that belong here and are not built yet: each does nothing
// until its implementation replaces its line.
#include "app/Spisok_ls.h"

void TSpisok_ls::N138Click() {}
void TSpisok_ls::N139Click() {}
void TSpisok_ls::N141Click() {}
void TSpisok_ls::N142Click() {}
