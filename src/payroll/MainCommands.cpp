// Commands of the main window that belong here and are not built yet: each does nothing
// until its implementation replaces its line.
#include "app/Spisok_ls.h"

void TSpisok_ls::N19Click() {}
void TSpisok_ls::N632Click() {}
void TSpisok_ls::N70Click() {}
void TSpisok_ls::N143Click() {}
void TSpisok_ls::N1131Click() {}
void TSpisok_ls::Button1Click() {}
void TSpisok_ls::Button2Click() {}
void TSpisok_ls::Button5Click() {}
