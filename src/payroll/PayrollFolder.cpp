#include "payroll/PayrollFolder.h"

#include <cctype>
#include <cstdlib>
#include <exception>

#include "platform/os/files.h"
#include "platform/text/strings.h"

namespace payroll {

std::filesystem::path FindPayrollFolder(const std::string& typed) {
  namespace fs = std::filesystem;
  const std::string text = tx::Trim(typed);
  if (text.empty()) return {};
  const std::string slashed = tx::ReplaceAll(text, "\\", "/");
  const bool drive = slashed.size() >= 2 && slashed[1] == ':' &&
                     std::isalpha(static_cast<unsigned char>(slashed[0])) && (slashed.size() == 2 || slashed[2] == '/');
  const bool network = slashed.rfind("//", 0) == 0;
  if (!drive && !network) return fs::path(slashed);
  // Where Wine keeps the drives of the Windows programs of this user.
  fs::path prefix;
  if (const char* wine = std::getenv("WINEPREFIX"); wine && *wine)
    prefix = wine;
  else if (const char* home = std::getenv("HOME"); home && *home)
    prefix = fs::path(home) / ".wine";
  else
    return {};
  const fs::path devices = os::ResolveName(prefix, "dosdevices");
  std::string rest;
  fs::path root;
  if (drive) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(slashed[0])));
    // Wine names the drive links in lower case ("d:"); a colon is no plain name to look up.
    root = devices / (std::string(1, letter) + ":");
    rest = slashed.substr(2);
  } else {
    root = os::ResolveName(devices, "unc");
    rest = slashed.substr(2);
  }
  try {
    if (!os::FolderExists(root)) return {};
    return os::Join(root, rest);
  } catch (const std::exception&) {
    return {};  // an unreadable mapping, or ".." or another drive inside the path
  }
}

}  // namespace payroll
