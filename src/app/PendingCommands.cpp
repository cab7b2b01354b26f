// Commands of the main window that belong here and are not built yet: each does nothing
// until its implementation replaces its line.
#include "app/Spisok_ls.h"

// Report writers of other subsystems that the work-mode panel calls. Each belongs to its
// subsystem (income tax: the first two; quarterly packets: the third), which replaces its
// line here when it builds it.
