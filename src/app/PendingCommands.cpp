// Commands of the main window that belong here and are not built yet: each does nothing
// until its implementation replaces its line.
#include "app/Spisok_ls.h"

void TSpisok_ls::N93Click() {}
void TSpisok_ls::N99Click() {}
void TSpisok_ls::N39Click() {}
void TSpisok_ls::N40Click() {}
void TSpisok_ls::N66Click() {}
void TSpisok_ls::N146Click() {}
void TSpisok_ls::N54Click() {}
void TSpisok_ls::N28Click() {}
void TSpisok_ls::N79Click() {}
void TSpisok_ls::N100Click() {}
void TSpisok_ls::N101Click() {}
void TSpisok_ls::N01Click() {}
void TSpisok_ls::N220Click() {}
void TSpisok_ls::N219Click() {}
void TSpisok_ls::N145Click() {}
void TSpisok_ls::N51Click() {}
void TSpisok_ls::N52Click() {}
void TSpisok_ls::N123Click() {}
void TSpisok_ls::N133Click() {}
void TSpisok_ls::N165Click() {}
void TSpisok_ls::N27Click() {}
void TSpisok_ls::N55Click() {}
void TSpisok_ls::N59Click() {}
void TSpisok_ls::N62Click() {}
void TSpisok_ls::N80Click() {}
void TSpisok_ls::N82Click() {}
void TSpisok_ls::N88Click() {}
void TSpisok_ls::N158Click() {}
void TSpisok_ls::N147Click() {}
void TSpisok_ls::N216Click() {}
void TSpisok_ls::N119Click() {}
void TSpisok_ls::XML1Click() {}
void TSpisok_ls::N44Click() {}
void TSpisok_ls::Button3Click() {}
void TSpisok_ls::Button4Click() {}


#include "app/Period.h"

void TPeriod::Button5Click() {}
void TPeriod::Button7Click() {}
