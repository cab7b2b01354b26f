#pragma once
// The ZIP archive of a year's data folder: arc\RRYYMMDD.zip of the program folder, RR the
// reporting year and YYMMDD the day of archiving (two digits each). A second archive of the
// same year on the same day updates that file: entries of the same name are replaced.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/error.h"
#include "platform/text/date.h"

namespace archive {

// ProgramDir\arc\RRYYMMDD.zip for the reporting year archived on `today`.
std::filesystem::path YearArchivePath(const std::filesystem::path& programDir, int reportYear,
                                      tx::Date today);

// The day's archive of the year exists and cannot be read through (a damaged directory or
// entry). It is kept as it is, and no new archive is written over it; the text says so.
class DamagedArchive : public os::Error {
 public:
  using os::Error::Error;
};

// Packs every file and folder of ProgramDir\<four-digit year> into the year's archive of
// `today`, entries named from the program folder ("2024/sps_ls.dbf", "2024/OLD/..."), names
// in UTF-8 with the zip's UTF-8 mark, each file under a name of its own that reads back as it
// was written (os::EntryNames: names on disk in windows-1251 or cp866 bytes read in their
// code page, control characters as their pictures), fastest compression. The arc folder is made when missing. An earlier
// archive of the same day is updated: it then holds the year's files as they are now and
// nothing else (entries of files since deleted, of other folders, names leading out of the
// folder, links are dropped); entries of files unchanged since are kept, not compressed again. An earlier archive whose entries do not read back is kept
// untouched and DamagedArchive is thrown. The first archive of a day starts from the latest
// archive of the year of an earlier day (by the day in its name) in the same way, when that
// one reads through whole (a damaged one is passed over and left as it is), so a working day
// compresses only what changed since the day before. Returns the archive's path. Throws os::Error when
// the archive cannot be written (an earlier archive of that name stays as it was).
//
// A table of the year that the program refuses to read (its header damaged, or no table at
// all: dbf::Table::FileFault) never replaces the copy of it the archive held: that
// entry stays as it was (an earlier archive of the day, or of the day the archive starts
// from); without one the table goes in as it is. Each such table is listed in `refused`
// when it is given.
struct RefusedTable {
  std::filesystem::path table;
  std::string fault;        // the engine's words
  bool earlierKept = false; // the archive keeps the copy it held; false: the table as it is
};
std::filesystem::path WriteYearArchive(const std::filesystem::path& programDir, int reportYear,
                                       tx::Date today, std::vector<RefusedTable>* refused = nullptr);

// The text of the warning of an archive made with tables refused: where the archive went,
// each table with what is wrong with it and which copy the archive holds, and what to do.
std::string RefusedTablesText(const std::filesystem::path& archive, const std::filesystem::path& programDir,
                              const std::vector<RefusedTable>& refused);

}  // namespace archive
