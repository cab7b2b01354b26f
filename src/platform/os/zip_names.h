#pragma once
// The names that files on disk get as entries of a ZIP archive.
//
// A year folder may hold names that are not UTF-8: copied from a Windows share or a DOS
// disk as they were, in windows-1251 or cp866 bytes. Each such name is read in the code
// page of its folder (whichever of the two reads more of the folder's names as Russian
// letters), so that it reads back as it was typed. A control character (a tab, a line
// break in a name) would reach whoever lists the archive as it is: it is stored as its
// visible picture (U+2400 to U+2421, "␉" for a tab). Two files whose names come out the
// same (one name in UTF-8, the other in windows-1251 bytes, say) stay two entries: the
// later in byte order gets " (2)" (" (3)" ...) before its extension. A name in UTF-8
// without control characters always keeps its spelling.
//
//   EntryNames({"2024", "2024/\xCE\xF2\xF7\xE5\xF2.txt"})   // {"2024", "2024/Отчет.txt"}
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The entry names (UTF-8, "/" between folders, no trailing "/") of the paths `paths`,
// given as the bytes of their names relative to one folder, "/" between folders. A path's
// folders must be listed too (in any order), or they are taken as given. Same order as
// `paths`.
std::vector<std::string> EntryNames(const std::vector<std::string>& paths);

// One file name (no "/") as an entry name would give it in a folder whose names are
// windows-1251 (`cp1251`) or else cp866 when not UTF-8; no renaming for distinctness.
std::string EntryNameOf(std::string_view name, bool cp1251);

}  // namespace os
