#include "platform/report/temp_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/os/disk_wait.h"
#include "platform/os/files.h"
#include "platform/report/value.h"
#include "platform/text/messages.h"

namespace report {

namespace {

constexpr std::size_t kTail = 1u << 20;
// A file that will be kept starts its way to the disk as it grows, so that syncing it when it
// is named waits only for its last part.
constexpr std::uint64_t kWritebackStep = 4u << 20;

std::mutex& FolderMutex() {
  static std::mutex m;
  return m;
}
std::filesystem::path& PageFolder() {
  static std::filesystem::path folder;
  return folder;
}

// The system's temporary folder: TMPDIR as the user set it (a wrong one is named in the
// message rather than passed over), else /tmp.
std::string Folder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? std::string(dir) : std::string("/tmp");
}

// The form's pages could not be written into `dir`: the page folder or the target's folder
// (a year or report folder of the program), or the system's temporary folder.
[[noreturn]] void Fail(int err, const std::string& dir) {
  const char* where = dir == Folder() ? "во временную папку " : "в папку ";
  throw WriteError("Не удалось записать печатную форму " + std::string(where) + dir + ": " + tx::SystemReason(err), err);
}

// The name the system gives the open file (an unnamed one shows as "#inode"), for messages.
std::string FileName(int fd, const std::string& dir) {
  char buf[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return dir;
  std::string name(buf, static_cast<std::size_t>(n));
  const std::string gone = " (deleted)";
  if (name.size() > gone.size() && name.compare(name.size() - gone.size(), gone.size(), gone) == 0)
    name.resize(name.size() - gone.size());
  return name;
}

// An unnamed file in `dir` (readable as a saved form is, once named), or -1.
int OpenUnnamed(const std::string& dir) {
  return dir.empty() ? -1 : ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
}

}  // namespace

void SetTempStoreFolder(const std::filesystem::path& folder) {
  std::lock_guard<std::mutex> lock(FolderMutex());
  PageFolder() = folder;
}

TempStore::~TempStore() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t TempStore::Append(std::string_view bytes) {
  if (named_) throw Error("Печатная форма уже сохранена и не может быть дополнена");
  const std::uint64_t at = Size();
  // A large form's tail is filled to its size without copying it again as it grows; a
  // small form's stays small.
  if (tail_.size() + bytes.size() > tail_.capacity() && tail_.size() >= kTail / 16)
    tail_.reserve(kTail + std::max<std::size_t>(bytes.size(), kTail / 4));
  tail_.append(bytes);
  if (tail_.size() >= kTail) Flush();
  return at;
}

void TempStore::Overwrite(std::uint64_t offset, std::string_view bytes) {
  if (named_) throw Error("Печатная форма уже сохранена и не может быть дополнена");
  std::size_t done = 0;
  while (done < bytes.size() && offset + done < flushed_) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - done, flushed_ - offset - done));
    const ssize_t w = ::pwrite(fd_, bytes.data() + done, n, static_cast<off_t>(offset + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) Fail(w < 0 ? errno : EIO, folder_);
    done += static_cast<std::size_t>(w);
  }
  if (done < bytes.size()) std::memcpy(tail_.data() + (offset + done - flushed_), bytes.data() + done, bytes.size() - done);
}

void TempStore::Read(std::uint64_t offset, std::size_t size, char* out) const {
  if (offset < flushed_) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, flushed_ - offset));
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0)
        throw Error("Не удалось прочитать печатную форму из временного файла " + name_ + ": " +
                    (got < 0 ? tx::SystemReason(errno) : std::string("файл короче, чем было записано")));
      done += static_cast<std::size_t>(got);
    }
    out += n, offset += n, size -= n;
  }
  if (size > 0) std::memcpy(out, tail_.data() + (offset - flushed_), size);
}

void TempStore::Flush(const std::filesystem::path& near) {
  if (fd_ < 0) {
    std::string pages;
    {
      std::lock_guard<std::mutex> lock(FolderMutex());
      pages = PageFolder().string();
    }
    // Where the file will be named if it can be, else the page folder, else the system's.
    std::string dir = near.string();
    fd_ = OpenUnnamed(dir);
    if (fd_ < 0) fd_ = OpenUnnamed(dir = pages);
    if (fd_ < 0) fd_ = OpenUnnamed(dir = Folder());
    unnamed_ = fd_ >= 0;
    if (fd_ < 0) {
      // A file system without unnamed files: a named one, removed at once.
      std::string name = dir + "/.tolmarix-form-XXXXXX";
      fd_ = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd_ >= 0) ::unlink(name.c_str());
    }
    if (fd_ < 0) Fail(errno, dir);
    name_ = FileName(fd_, dir);
    folder_ = dir;
  }
  std::size_t done = 0;
  while (done < tail_.size()) {
    const ssize_t n = ::pwrite(fd_, tail_.data() + done, tail_.size() - done, static_cast<off_t>(flushed_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n < 0 ? errno : ENOSPC, folder_);
    done += static_cast<std::size_t>(n);
  }
  flushed_ += tail_.size();
  tail_.clear();
  if (unnamed_ && flushed_ - kicked_ >= kWritebackStep) {
    os::StartWriteback(fd_, static_cast<off_t>(kicked_), static_cast<off_t>(flushed_ - kicked_));
    kicked_ = flushed_;
  }
}

bool TempStore::NameAs(const std::filesystem::path& target) {
  Flush(target.parent_path());
  if (!unnamed_) return false;
  bool named = false;
  try {
    if (named_) {
      os::CopyOpenFile(fd_, name_, target);
      return true;
    }
    named = os::NameOpenFile(fd_, target);
  } catch (const std::exception& e) {
    throw Error("Не удалось записать печатную форму " + target.string() + ": " + e.what());
  }
  if (named) {
    named_ = true;
    name_ = target.string();
  }
  return named;
}

}  // namespace report
