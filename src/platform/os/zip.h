#pragma once
// ZIP archives of a year's data (libzip over zlib).
//
// An archive is opened (or created when the file is missing), filled and then saved with
// Close(). Entries are compressed with deflate at the fastest level, the files deflated
// on several cores at Close() (a few tens of MB of them in memory at a time). An entry whose name
// is already in the archive is replaced, so archiving the same folder twice updates the
// archive in place. Nothing reaches the disk before Close(): libzip writes a new file
// beside the archive and renames it over the old one (the archive is synced to disk after),
// so a failed run leaves the earlier archive intact; destroying the object without Close()
// discards the changes.
//
// An entry the archive held when opened that a file of the same name is added over is kept
// as it is (its compressed bytes copied, not deflated again) when the file is still what it
// holds: the same size, modification time (to the two seconds an entry keeps), attributes
// and checksum; the entry then is what adding the file anew would make of it.
//
// Entry names are given and returned in UTF-8 with "/" between folders. They are stored
// in the encoding the archive was opened with: Oem writes cp866 bytes without the UTF-8
// flag, the way DOS and older Windows archivers wrote Russian names (a character cp866
// lacks becomes "?"); Utf8 writes UTF-8 with the flag set. Entries an archive holds are
// read by their own encoding (UTF-8 when flagged, else cp866), and one kept under a name
// stored otherwise is given the archive's encoding. AddFolder names the files of a folder
// as EntryNames of zip_names.h does: as they read, whatever code page the disk holds them in.
//
//   os::ZipArchive zip(arcDir / "240305.zip", os::ZipNames::Oem);
//   zip.AddFolder(programDir / "2024", programDir);   // entries "2024/sps_ls.dbf", ...
//   zip.Close();
//
// Errors: every failure (archive not readable or not a ZIP, file to add missing, folder
// of the archive missing, write failure at Close) throws os::Error naming the archive and
// the reason. An object is used from one thread at a time.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace os {

enum class ZipNames { Oem, Utf8 };

// Close failed because a file added from a folder was gone by the time it was read (another
// program's short-lived file): the same folder archived again is whole.
class ZipFileGone : public Error {
 public:
  using Error::Error;
};

class ZipArchive {
 public:
  // Opens `path`, or prepares a new archive when no file has that name.
  ZipArchive(const std::filesystem::path& path, ZipNames names);

  // Reads every entry of the archive `path` through, checking the archive's directory and
  // each entry's checksum. "" when the archive is whole, else what is wrong ("entry
  // 2024/sps_ls.dbf: CRC error"). Writes nothing; throws nothing.
  static std::string Check(const std::filesystem::path& path);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Adds the file `file` as entry `entry_name`, replacing an entry of that name. The
  // file is read at Close(); it must still exist then.
  void AddFile(const std::filesystem::path& file, std::string_view entry_name);

  // Deletes every entry that is not a plain file or folder below `folder` (a name ending in
  // "/", "2024/"): names of other folders, names that would unpack elsewhere ("2024/../x",
  // "/etc/x"), and symbolic links. Returns how many went.
  int DropEntriesOutside(std::string_view folder);

  // Adds a folder entry ("name/"); an existing one is kept.
  void AddFolderEntry(std::string_view entry_name);

  // Adds every file below `folder`, at any depth, named by its path relative to `base`
  // ("2024/OLD/old_stg.dbf" for base /prog and folder /prog/2024), plus a folder entry for
  // `folder` and each folder below it, so empty folders survive. `folder` must lie inside
  // `base` (or be it). Hidden and read-only files are included; symbolic links are
  // skipped; so are the archive itself should it lie inside `folder`, and the leftovers of
  // killed runs (IsLeftoverName of files.h). Entries are added
  // in byte order of the names.
  void AddFolder(const std::filesystem::path& folder, const std::filesystem::path& base);

  // Makes the archive hold exactly the files and folders below `folder`, named as AddFolder
  // names them: adds them as AddFolder does, and deletes every other entry (also of files
  // the folder no longer has). A file for which `keepEarlier` says true (a table found
  // damaged) does not replace the entry of its name that the archive held when opened: that
  // entry stays as it is, when it is a plain file (not a link) and `earlierReads`, given its
  // bytes, says true (or is not given); else the file is added. Returns the files whose
  // earlier entries stayed.
  std::vector<std::filesystem::path> MirrorFolder(const std::filesystem::path& folder, const std::filesystem::path& base,
                                                  std::function<bool(const std::filesystem::path&)> keepEarlier = {},
                                                  std::function<bool(const std::string&)> earlierReads = {});

  // The names of the entries (as UTF-8, decoded with the archive's name encoding),
  // including those added since opening, in archive order.
  std::vector<std::string> EntryNames() const;

  // Writes the archive and closes it (an archive that already held everything as it is keeps
  // its bytes and only takes the time of now). Throws on failure (the earlier archive, if
  // any, stays unchanged); the object may then only be destroyed. ZipFileGone when a file
  // was deleted between its adding and its reading.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace os
