#pragma once
// Helpers shared by the .cpp files of this folder; not part of the layer's interface.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/os/error.h"

namespace os::detail {

// "<what> <path>: <reason>" as an os::Error.
[[noreturn]] void Fail(std::string_view what, const std::filesystem::path& p, const std::error_code& ec);
[[noreturn]] void FailErrno(std::string_view what, const std::filesystem::path& p, int err);

// Takes the exclusive flock of the new file `fd` made as `name`: true when it holds it and
// the name is still that file (also where the file system has no locks); false when a
// RemoveLeftovers holds it or took the name away meanwhile (the maker takes another name).
bool LockedAsNamed(int fd, const std::filesystem::path& name);

// A new empty file beside `target` (same folder, hidden name derived from the target's:
// ".<name>.tmp-XXXXXXXX"), opened for writing with O_CLOEXEC, locked (flock, exclusive) so
// that RemoveLeftovers leaves it alone while the writer lives, and given the mode of an
// existing `target` (0644 less the umask otherwise). Returns 0, or the errno of the failure
// with `out` untouched.
struct TempFile {
  int fd = -1;
  std::filesystem::path path;
};
int CreateTempBeside(const std::filesystem::path& target, TempFile& out);

// Writes all of `data` to `fd`; returns 0 or the errno of the failure.
int WriteAll(int fd, std::string_view data);

// How often a writer of a large file starts the writeback of what it wrote.
inline constexpr long long kWritebackStep = 4LL << 20;

// Renames `tmp` over `target` after fsync and close of `fd`; on any failure removes `tmp`
// and throws. `fd` is closed in every case.
void CommitTemp(int fd, const std::filesystem::path& tmp, const std::filesystem::path& target);

// Closes `fd` (when open) and removes `tmp`, ignoring errors.
void DiscardTemp(int fd, const std::filesystem::path& tmp) noexcept;

// Syncs the folder `dir` (its entries: a rename or a new file in it), ignoring errors; within
// a FolderSyncBatch of this thread, once when the batch ends.
void SyncFolder(const std::filesystem::path& dir) noexcept;
// Syncs `dir` now, batch or not (what follows depends on its entries being on the disk).
void SyncFolderNow(const std::filesystem::path& dir) noexcept;

// Counts one write of this layer (file content, rename, delete) for the kill tests of
// DieAtWrite; the process is killed here when the count reaches the armed number.
void WritePoint();

}  // namespace os::detail

