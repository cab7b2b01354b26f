#pragma once
// Where the folder the payroll program names lies on this machine.
#include <filesystem>
#include <string>

namespace payroll {

// The folder named by a text the payroll program (or the user) wrote, on this machine. The
// payroll program is a Windows program: a drive path (D:\Zarplata\export) is looked for
// where Wine keeps the drive, $WINEPREFIX/dosdevices/d: ($WINEPREFIX defaulting to
// ~/.wine), a network path (\\server\share\...) in its dosdevices/unc/server/share; each
// folder name is matched case-insensitively. Other texts are paths with "\" or "/" between
// folders, relative ones taken from the current folder. Empty when the text is empty, or a
// drive or network path whose drive is not mapped (or that climbs with ".."). The folder
// itself need not exist.
std::filesystem::path FindPayrollFolder(const std::string& text);

}  // namespace payroll
