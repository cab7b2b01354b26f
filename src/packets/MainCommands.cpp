// Commands of the main window that belong here and are not built yet: each does nothing
// until its implementation replaces its line.
#include "app/Spisok_ls.h"

void TSpisok_ls::N64Click() {}
void TSpisok_ls::N111Click() {}
void TSpisok_ls::N56Click() {}
void TSpisok_ls::N57Click() {}
void TSpisok_ls::N65Click() {}
