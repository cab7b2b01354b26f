// Commands of the main window that belong here and are not built yet: each does nothing
// until its implementation replaces its line.
#include "app/Spisok_ls.h"

void TSpisok_ls::N144Click() {}
void TSpisok_ls::N148Click() {}
void TSpisok_ls::N1312Click() {}
void TSpisok_ls::N29Click() {}
void TSpisok_ls::N96Click() {}
void TSpisok_ls::N98Click() {}
void TSpisok_ls::N130Click() {}
