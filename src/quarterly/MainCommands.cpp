// Commands of the main window that belong here and are not built yet: each does nothing
// until its implementation replaces its line.
#include "app/Spisok_ls.h"

void TSpisok_ls::N631Click() {}
void TSpisok_ls::N621Click() {}
void TSpisok_ls::N6411Click() {}
void TSpisok_ls::N611Click() {}
void TSpisok_ls::N633Click() {}
void TSpisok_ls::N110Click() {}
void TSpisok_ls::N310Click() {}
