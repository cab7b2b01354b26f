#include "platform/report/temp_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/report/value.h"

namespace report {

namespace {

constexpr std::size_t kTail = 1u << 20;

// The system's temporary folder: TMPDIR as the user set it (a wrong one is named in the
// message rather than passed over), else /tmp.
std::string Folder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? std::string(dir) : std::string("/tmp");
}

[[noreturn]] void Fail(int err) {
  throw WriteError("Не удалось записать печатную форму во временную папку " + Folder() + ": " + std::strerror(err), err);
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

}  // namespace

TempStore::~TempStore() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t TempStore::Append(std::string_view bytes) {
  const std::uint64_t at = Size();
  tail_.append(bytes);
  if (tail_.size() >= kTail) Flush();
  return at;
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
                    (got < 0 ? std::string(std::strerror(errno)) : std::string("файл короче, чем было записано")));
      done += static_cast<std::size_t>(got);
    }
    out += n, offset += n, size -= n;
  }
  if (size > 0) std::memcpy(out, tail_.data() + (offset - flushed_), size);
}

void TempStore::Flush() {
  if (fd_ < 0) {
    const std::string dir = Folder();
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      // A file system without unnamed files: a named one, removed at once.
      std::string name = dir + "/.tolmarix-form-XXXXXX";
      fd_ = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd_ >= 0) ::unlink(name.c_str());
    }
    if (fd_ < 0) Fail(errno);
    name_ = FileName(fd_, dir);
  }
  std::size_t done = 0;
  while (done < tail_.size()) {
    const ssize_t n = ::pwrite(fd_, tail_.data() + done, tail_.size() - done, static_cast<off_t>(flushed_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  flushed_ += tail_.size();
  tail_.clear();
}

}  // namespace report
