#pragma once
// The one error type of the operating-system layer.
//
// Every call of src/platform/os that cannot do what it was asked throws os::Error (or a
// type derived from it). The message is complete and meant for a person: it names what
// was attempted, the file or address involved and the system's own reason, e.g.
//   "cannot copy /prog/sps_ls.dbf to /prog/2025/sps_ls.dbf: No such file or directory".
// Queries whose answer is "no" (a file that does not exist) are not errors.
#include <stdexcept>
#include <string>

namespace os {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace os
