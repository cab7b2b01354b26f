#pragma once
// Private to the report engine: files of Windows-made folders are found whatever the case
// of their names ("SZV_M.FRF" for "szv_m.frf").
#include <filesystem>

namespace report {

// `path` itself when it exists, else the entry of its folder whose name matches without
// regard to case, else `path` unchanged.
std::filesystem::path FindFileNoCase(const std::filesystem::path& path);

}  // namespace report
