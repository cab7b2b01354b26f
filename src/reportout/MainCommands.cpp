// Commands of the main window that belong here and are not built yet: each does nothing
// until its implementation replaces its line.
#include "app/Spisok_ls.h"

void TSpisok_ls::N81Click() {}
void TSpisok_ls::N30Click() {}
void TSpisok_ls::N42Click() {}
void TSpisok_ls::N46Click() {}
void TSpisok_ls::N22Click() {}
void TSpisok_ls::N68Click() {}
void TSpisok_ls::N83Click() {}
