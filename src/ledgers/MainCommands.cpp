// Commands of the main window that belong here and are not built yet: each does nothing
// until its implementation replaces its line.
#include "app/Spisok_ls.h"

void TSpisok_ls::N199Click() {}
void TSpisok_ls::N200Click() {}
void TSpisok_ls::N201Click() {}
void TSpisok_ls::N58Click() {}
void TSpisok_ls::N86Click() {}
void TSpisok_ls::N89Click() {}
void TSpisok_ls::N90Click() {}
void TSpisok_ls::N91Click() {}
void TSpisok_ls::N87Click() {}
void TSpisok_ls::N95Click() {}
