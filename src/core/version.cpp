#include "core/program_state.h"

namespace core {

// TX_VERSION and TX_VERSION_DATE (year, month, day) are the project version of CMakeLists.txt
// and its day, given to this file alone so that a new version recompiles one file.
const char kVersion[] = TX_VERSION;
const int kVersionDate[3] = {TX_VERSION_DATE};

}  // namespace core
