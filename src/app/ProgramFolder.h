#pragma once
// The program folder of an installed program. The package keeps a template of it in
// <prefix>/share/tolmarix/template (the reference tables, report templates, schemas, the
// user's guide and the empty template tables), with the SHA-256 of every file in its
// `.template.sha256`. At each start the user's folder is laid out from it: missing files are
// copied, and a file the template changed since the folder was last laid out is replaced
// only when the user's copy is still the one laid out then. A file the user changed, and
// every file of the years, is never touched. The folder keeps a record of what it got in
// its own `.template.sha256`.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace app {

inline constexpr const char* kTemplateRecord = ".template.sha256";

// Relative path (with "/") -> lower-case hex SHA-256, read from a record in sha256sum's
// format ("<hash>  <path>" a line). A missing file gives an empty map; lines of another
// shape are skipped.
std::map<std::string, std::string> ReadTemplateRecord(const std::filesystem::path& file);

// True when `folder` looks like a program folder: it has the folders spr and report (in
// any letter case).
bool IsProgramFolder(const std::filesystem::path& folder);

struct LayoutResult {
  int copied = 0;    // files that were missing
  int replaced = 0;  // files the template changed and the user had not
  int kept = 0;      // files that differ from the template and were left as they are
};
// Lays out `folder` (created when missing) from the template folder `templateDir` as said
// above, together with the standard empty folders. Throws os::Error when a file cannot be
// written.
LayoutResult LayOutProgramFolder(const std::filesystem::path& templateDir, const std::filesystem::path& folder);

// The folder an installed program works in when it was not started in a program folder:
// ~/Tolmarix.
std::filesystem::path DefaultProgramFolder();

// Before the windows come up: when this program is an installed one, chooses its program
// folder (the current folder when that is one, else DefaultProgramFolder()), lays it out
// and makes it the current folder. Returns the folder, or an empty path when the program
// is not installed (it then works in the current folder as it is, see
// OutsideProgramFolderText). Throws os::Error.
std::filesystem::path PrepareInstalledProgramFolder();

// What a program without its template (one run from its build, or an installation that
// stopped half way) says when it is started in `folder` and that is no program folder: it
// has nowhere to work, and ends before it makes anything there (Russian, one line).
std::string OutsideProgramFolderText(const std::filesystem::path& folder);

}  // namespace app
