#pragma once
// Files and folders of the program: existence, creation, copy, delete, rename, recursive
// delete, the current folder, whole-file read and write, and the lookup of names that came
// from Windows.
//
// Data folders were written on Windows, where "SPS_STG.DBF" and "sps_stg.dbf" are one
// file. ResolveName and Join look a name up case-insensitively (Latin and Cyrillic) inside
// a folder: an exact match wins, else the first case-insensitive match in byte order of
// the names; when nothing matches, the name is used as spelled, so that a new file is
// created with the spelling the caller gave.
//
//   auto stg = os::Join(yearDir, "SPS_STG.DBF");         // finds sps_stg.dbf
//   auto tr  = os::Join(programDir, "TR\\" + tn + ".stg"); // "\" and "/" both separate
//
// Errors: every call that fails throws os::Error naming the path(s) and the system's
// reason. Nothing fails silently: a call that returns normally did what it says.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/os/error.h"

namespace os {

namespace fs = std::filesystem;

// True when `p` is a regular file (a symbolic link counts by its target). False when there
// is nothing, or something else, under that name. Throws only when the system cannot tell
// (for example no permission to look into the parent folder).
bool FileExists(const fs::path& p);
// Same for a folder.
bool FolderExists(const fs::path& p);

// The path of `name` inside `folder`: exact match first, then a case-insensitive match,
// else folder / name as spelled (also when the folder does not exist). `name` must be one
// plain name (see IsPlainName); otherwise throws. The upper-cased listing of a folder is
// remembered while the folder's modification time stays the same (and the folder was
// not changed in the last two seconds), so per-account lookups in a folder of thousands
// of files cost a stat, not a scan; a name found in a listing is used only if it still
// exists. Safe to call from several threads.
fs::path ResolveName(const fs::path& folder, std::string_view name);

// Joins a relative fragment written Windows-style ("spr", "TR\\00012.stg",
// "\\pf-03-2015\\") to `base`, resolving each component with ResolveName while it exists.
// "\" and "/" both separate; empty and "." components are skipped. Throws for a fragment
// that could leave `base`: a ".." component, a drive ("C:") or a NUL byte. A fragment with a
// leading separator is still taken relative to `base`.
fs::path Join(const fs::path& base, std::string_view fragment);

// True when `name` can be used as one file name taken from data (a personnel number, a
// folder name typed by the user): not empty, not "." or "..", and free of separators,
// drive colons, control characters and the characters Windows forbids (< > " | ? *).
// Callers check names built from table values with it before joining them to a folder.
bool IsPlainName(std::string_view name);

// --- the folders the program writes in ----------------------------------------------------
//
// The program folder and the folders the user chose for reports are the program's own:
// everything this layer writes, makes, renames or deletes (files, folders, temporary files,
// ZIP archives) inside one of them by its spelling must really lie inside it (the deepest
// own folder that holds it by its spelling). A symbolic link on the way that leads out of
// it (a year's report folder planted as a link to a folder elsewhere by whoever can write a
// shared program folder) or ".." components that climb out make the call throw os::Error
// naming the path and the folder, before anything is written or deleted. An own folder
// itself may be reached through links (the user's own choice, also a report folder that is
// a link inside the program folder); links that stay inside it are followed. A path inside
// no own folder is not judged. Without own folders (a tool, a test of this layer) nothing
// is judged.

// Makes `folder` one of the program's own (its spelling, made absolute). Safe to call from
// several threads and again for a folder already own.
void AddOwnFolder(const fs::path& folder);
// Throws os::Error when entries made or deleted in `folder` would lie outside an own folder
// whose spelling holds it (see above). Called by this layer's writes; a writer of its own
// (the table engine, a library) calls it for the folder it writes in.
void RefuseLinkOut(const fs::path& folder);

// Creates the folder with any missing parents. An existing folder is fine; a file in the
// way, or a folder that cannot be made, throws.
void CreateFolder(const fs::path& p);

// Folders made for the output of a command (the separate folder of a statutory file, the
// archive of a report). While an OutputFolderScope is open, CreateOutputFolder notes every
// folder it makes (parents too); when the outermost scope ends, those still empty are
// removed, the deepest first, so a command that is refused or cancelled after making its
// folder leaves none behind. Scopes nest (the window layer opens one around every command);
// outside any scope CreateOutputFolder is CreateFolder. One thread only.
class OutputFolderScope {
 public:
  OutputFolderScope();
  ~OutputFolderScope();
  OutputFolderScope(const OutputFolderScope&) = delete;
  OutputFolderScope& operator=(const OutputFolderScope&) = delete;
};
// CreateFolder, with the folders it makes noted for the open scope.
void CreateOutputFolder(const fs::path& p);
// Makes the folder `p` (its parent must exist) for this run alone: false, making nothing,
// when a folder or file of that name is there already, also one another program made a
// moment ago. Noted for the open scope as CreateOutputFolder does; throws when it cannot.
bool CreateNewOutputFolder(const fs::path& p);

// Copies the file `from` to `to`, replacing `to` when it exists (the copy is written under a
// temporary name in the target folder and renamed, so `to` is never half written). Keeps
// the source's modification time; the copy is writable by its owner. Throws when the
// source is missing or not a file, the target folder is missing, or the write fails.
// Copying a file onto itself changes nothing. The copy is a file of its own: nothing done
// to one of the two later shows in the other. Where the file system can share the bytes
// until one of them changes (a clone, as on btrfs or XFS) it does so; elsewhere the bytes
// are copied inside the kernel, without passing through the program.
void CopyFile(const fs::path& from, const fs::path& to);

// The same for the content of the open file `fd` (from its start, whatever its offset;
// the offset is left as it was), with `shown` naming it in a message. The mode is that of
// an existing `to`, else 0644 less the umask.
void CopyOpenFile(int fd, const fs::path& shown, const fs::path& to);

// Puts the unnamed file open as `fd` (opened with O_TMPFILE, writable) in place of `to`: syncs
// it to disk, gives it a hidden temporary name beside `to`, renames that over `to` and syncs
// the folder, so `to` holds its earlier content or the whole new one. The file keeps its
// content and stays open as `fd`. Returns false, changing nothing, when the file cannot be
// named there (it lies on another file system, or is not such an unnamed file); throws when
// it cannot be synced or renamed.
bool NameOpenFile(int fd, const fs::path& to);

// Deletes the file `p`. Returns true when a file was deleted, false when there was none.
// Throws when the file exists but cannot be deleted, or `p` is a folder.
bool DeleteFile(const fs::path& p);

// Renames (moves within one file system) `from` to `to`, replacing a file `to`. Throws
// when `from` is missing or the rename fails.
void RenameFile(const fs::path& from, const fs::path& to);

// Puts the finished file `from` in place of `to` for good: syncs `from` to disk, renames it
// over `to` (never deleting `to` first, so there is no moment without the file) and syncs
// the folder. Throws like RenameFile.
void ReplaceFile(const fs::path& from, const fs::path& to);

// Deletes the folder `p` with everything in it, making read-only folders writable first.
// Symbolic links inside are removed, never followed. A folder that does not exist is
// not an error. Tries every entry, then throws when any could not be deleted (the
// message names the first and the count). Refuses (throws, deletes nothing) an empty path,
// a root, and the current folder or any folder that contains it.
void DeleteFolderTree(const fs::path& p);

// One entry of a folder listing.
struct FolderEntry {
  std::string name;          // as stored on disk
  bool is_folder = false;
  bool is_hidden = false;    // the name starts with "."
  bool is_read_only = false; // the owner may not write it
  std::uintmax_t size = 0;   // bytes; 0 for folders
};
// The entries of folder `p` (without "." and ".."), sorted by name in byte order.
// Symbolic links are listed by their target's kind. Throws when `p` cannot be read.
std::vector<FolderEntry> ListFolder(const fs::path& p);

// The absolute path of the process's current folder.
fs::path CurrentFolder();
// Makes `p` the current folder; throws when it cannot be entered.
void SetCurrentFolder(const fs::path& p);

// Remembers the current folder and enters it again when destroyed (dialogs that browse
// elsewhere restore the year folder this way). Errors on restore are ignored.
class CurrentFolderGuard {
 public:
  CurrentFolderGuard();
  ~CurrentFolderGuard();
  CurrentFolderGuard(const CurrentFolderGuard&) = delete;
  CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

 private:
  fs::path saved_;
};

// The whole content of file `p` as bytes. Throws when it cannot be read.
std::string ReadFile(const fs::path& p);

// Writes `bytes` as the whole content of file `p`, replacing it. The data goes to a
// temporary file in the same folder, is flushed to disk and renamed over `p`, so a crash
// leaves either the old or the new content. Throws when the folder is missing or the
// write fails (the temporary file is removed then). For a file written piece by piece see
// AtomicOutputFile (atomic_file.h).
void WriteFile(const fs::path& p, std::string_view bytes);

// While one lives on a thread, the folders that files written on that thread were given
// names in (a new file, a file replaced) are synced once each when it ends, instead of after
// each file: the opening of a year copies dozens of tables into two folders, and a sync of
// the folder after each copy cost as much again as the copies' own. The files themselves are
// still synced before they take their names, and a folder made whole under a staging name
// has its files synced before that rename. Batches on one thread nest: the outermost syncs.
class FolderSyncBatch {
 public:
  FolderSyncBatch();
  ~FolderSyncBatch();
  FolderSyncBatch(const FolderSyncBatch&) = delete;
  FolderSyncBatch& operator=(const FolderSyncBatch&) = delete;

 private:
  std::vector<std::filesystem::path> owed_;
  bool owner_ = false;
};

// A new folder laid out under a hidden temporary name beside its final one
// (".<name>.tmp-XXXXXXXX") and put in place by one rename when it is whole, so that nobody
// ever finds it half made: a run killed on the way leaves no folder of that name, only a
// leftover that RemoveLeftovers takes away once its maker is gone (a lock file inside tells
// that the maker still runs). Destroying the object without Commit deletes the folder.
//
//   os::StagingFolder year(programDir, "2025");
//   os::CopyFile(programDir / "sps_ls.dbf", year.Path() / "sps_ls.dbf");
//   if (!year.Commit()) ...  // another program made "2025" meanwhile; ours is gone
class StagingFolder {
 public:
  // Makes the temporary folder in `parent`; throws os::Error when it cannot.
  StagingFolder(const fs::path& parent, std::string_view name);
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  // The folder to fill (the temporary one until Commit, then the final one).
  const fs::path& Path() const { return path_; }
  // Syncs the folder and renames it to parent/name, never over an existing folder. False
  // when a folder of that name appeared meanwhile: the staged folder is deleted then. Throws
  // os::Error on any other failure (the staged folder is deleted too). Counts as one write
  // for DieAtWrite.
  bool Commit();

 private:
  fs::path parent_, target_, path_;
  int lockFd_ = -1;
  bool committed_ = false;
  void Discard() noexcept;
  friend class ReplacingFolder;
};

// A folder moved aside under a hidden name beside it (".<name>.tmp-XXXXXXXX") while a run
// makes the folder anew: Drop() deletes the earlier folder once the run's work is kept,
// PutBack() puts it back in place of what the run made. A lock file inside tells that the
// run still works; the folder of a run killed meanwhile is put back by RemoveLeftovers, so
// the earlier folder never goes with a run that did not end.
class FolderAside {
 public:
  // Moves `folder` aside; nothing is moved when there is no such folder (Path() is empty).
  // Throws os::Error when the folder cannot be moved.
  explicit FolderAside(const fs::path& folder);
  // Lets the lock go only: an aside neither dropped nor put back is the leftover of a run
  // that did not end, which RemoveLeftovers puts back.
  ~FolderAside();
  FolderAside(const FolderAside&) = delete;
  FolderAside& operator=(const FolderAside&) = delete;

  const fs::path& Folder() const { return folder_; }
  const fs::path& Path() const { return aside_; }
  void Drop();
  // Deletes what the run made in the folder's place and moves the earlier folder back.
  void PutBack();

 private:
  fs::path folder_, aside_;
  int lockFd_ = -1;
  void Unlock() noexcept;
};

// A folder made anew under a hidden name beside the one it replaces (a StagingFolder), put in
// its place only when the run that fills it is done, so that runs of two programs that
// replace one folder at once never mix their files: the folder holds the whole of one run's
// files, the last to commit. Commit sets the earlier folder aside (FolderAside) and renames
// the new one in; Keep then deletes the earlier one, TakeBack puts it back.
class ReplacingFolder {
 public:
  // Makes the hidden folder beside `folder`; throws os::Error when it cannot.
  explicit ReplacingFolder(const fs::path& folder);
  // What the run has not committed is deleted; a committed one is neither kept nor taken
  // back: its earlier folder is a leftover that RemoveLeftovers puts back.
  ~ReplacingFolder() = default;
  ReplacingFolder(const ReplacingFolder&) = delete;
  ReplacingFolder& operator=(const ReplacingFolder&) = delete;

  const fs::path& Folder() const { return folder_; }
  // Where the run writes: the hidden folder until Commit, the folder after it.
  const fs::path& Path() const { return staged_->Path(); }
  // Deletes what the run wrote so far.
  void Empty();
  // Puts the run's folder in place of whatever holds the name now (another run may have
  // committed since); throws os::Error when a folder cannot be moved.
  void Commit();
  // Deletes the folders set aside.
  void Keep() noexcept;
  // Before Commit (or after one that failed) deletes the run's folder, the earlier one in
  // place. After it puts back the folder set aside last, unless another run has put its own
  // in place meanwhile: that one stays.
  void TakeBack() noexcept;

 private:
  fs::path folder_;
  std::unique_ptr<StagingFolder> staged_;
  std::vector<std::unique_ptr<FolderAside>> asides_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// A file this process holds locked (flock, exclusive) while the object lives, so that other
// programs can tell a mark whose maker still works on it from one a killed run left behind.
// The lock goes with the object, or with the process.
class HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile() { Release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Opens the existing file `p` and takes its lock. False, holding nothing, when there is no
  // such file or another process holds it.
  bool TryHold(const fs::path& p);
  bool Held() const { return fd_ >= 0; }
  void Release() noexcept;

 private:
  int fd_ = -1;
};

// --- leftovers of killed runs -------------------------------------------------------------

// True for the name of a file that a run killed half way leaves behind: a temporary file of
// this layer (".<name>.tmp-XXXXXXXX"), of a table rewrite ("<name>.tmp~"), of a ZIP
// archive being written ("<name>.zip.XXXXXX"), or the lock file of a folder about to be set
// aside (".aside-lock").
bool IsLeftoverName(std::string_view name);

// Removes the leftovers (IsLeftoverName) in `folder`, and in every folder below it when
// `recursive` (symbolic links are not followed), also the folders of a StagingFolder whose
// maker was killed; a FolderAside whose run was killed is put back in place of what that run
// made. A file that a running writer still holds is kept: this layer's temporary
// files and folders and its lock files while their maker has them locked (those of a dead
// maker go at once), the others while they changed within the last ten minutes (their
// writers take no lock). Returns the number of files and folders removed; what cannot be
// examined or removed is left for the next time.
int RemoveLeftovers(const fs::path& folder, bool recursive);

// --- kill tests -----------------------------------------------------------------------------

// The file writes of this layer are counted: every write of file content (WriteFile,
// CopyFile, AtomicOutputFile, downloads), every rename (also the one that commits a
// temporary file) and every delete. Armed with n > 0, the process kills itself (SIGKILL,
// nothing flushed or cleaned up) just before its n-th write from now; 0 disarms. A process
// started with the environment variable TX_DIE_AT_WRITE=n is armed from its start.
void DieAtWrite(long n);
// The writes counted since the last DieAtWrite (or since the start).
long WritesCounted();
// The folders synced since the start, each time one is (tests of FolderSyncBatch).
std::vector<std::filesystem::path> FolderSyncsForTesting();

}  // namespace os
