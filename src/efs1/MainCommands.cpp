// Commands of the main window that belong here and are not built yet: each does nothing
// until its implementation replaces its line.
#include "app/Spisok_ls.h"

void TSpisok_ls::N1311Click() {}
void TSpisok_ls::N154Click() {}
void TSpisok_ls::N159Click() {}
void TSpisok_ls::N1310Click() {}
void TSpisok_ls::N331Click() {}
