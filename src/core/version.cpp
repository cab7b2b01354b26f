#include "core/program_state.h"

namespace core {

// TX_VERSION is the project version of CMakeLists.txt, given to this file alone so that a new
// version recompiles one file.
const char kVersion[] = TX_VERSION;

}  // namespace core
