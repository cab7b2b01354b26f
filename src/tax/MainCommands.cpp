// Commands of the main window that belong here and are not built yet: each does nothing
// until its implementation replaces its line.
#include "app/Spisok_ls.h"

void TSpisok_ls::N69Click() {}
void TSpisok_ls::N72Click() {}
void TSpisok_ls::N311Click() {}
void TSpisok_ls::N124Click() {}
void TSpisok_ls::N210Click() {}
void TSpisok_ls::N222Click() {}
void TSpisok_ls::N211Click() {}
void TSpisok_ls::N131Click() {}
void TSpisok_ls::N212Click() {}
void TSpisok_ls::N213Click() {}
void TSpisok_ls::N161Click() {}
void TSpisok_ls::N221Click() {}
void TSpisok_ls::N78Click() {}
void TSpisok_ls::N623Click() {}
void TSpisok_ls::N150Click() {}
