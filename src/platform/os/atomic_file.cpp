#include "platform/os/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/files.h"
#include "platform/os/disk_wait.h"
#include "platform/os/internal.h"
#include "platform/text/messages.h"

namespace os {

namespace fs = std::filesystem;

bool AtomicOutputFile::Buffer::Drain() {
  std::size_t n = static_cast<std::size_t>(pptr() - pbase());
  if (n == 0) return true;
  if (fd < 0 || err != 0) return false;
  if (int e = detail::WriteAll(fd, std::string_view(pbase(), n)); e != 0) {
    err = e;
    return false;
  }
  drained += static_cast<std::streamoff>(n);
  if (drained - kicked >= detail::kWritebackStep) {
    os::StartWriteback(fd, static_cast<off_t>(kicked), static_cast<off_t>(drained - kicked));
    kicked = drained;
  }
  setp(data_, data_ + sizeof data_);
  return true;
}

AtomicOutputFile::Buffer::pos_type AtomicOutputFile::Buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                                     std::ios_base::openmode which) {
  // Only the question "where am I" is answered.
  if (off != 0 || dir != std::ios_base::cur || !(which & std::ios_base::out) || fd < 0) return pos_type(off_type(-1));
  return pos_type(drained + (pptr() - pbase()));
}

AtomicOutputFile::Buffer::int_type AtomicOutputFile::Buffer::overflow(int_type ch) {
  if (fd < 0 || !Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

int AtomicOutputFile::Buffer::sync() { return Drain() ? 0 : -1; }

std::streamsize AtomicOutputFile::Buffer::xsputn(const char* s, std::streamsize n) {
  if (fd < 0) return 0;  // nothing open: the write fails as on a closed std::ofstream
  std::streamsize done = 0;
  while (done < n) {
    std::streamsize room = epptr() - pptr();
    if (room == 0) {
      if (!Drain()) return done;
      continue;
    }
    std::streamsize chunk = std::min(room, n - done);
    std::memcpy(pptr(), s + done, static_cast<std::size_t>(chunk));
    pbump(static_cast<int>(chunk));
    done += chunk;
  }
  return done;
}

AtomicOutputFile::AtomicOutputFile() : std::ostream(nullptr) {
  // Like a default-constructed std::ofstream: writing to a stream that is not open fails.
  rdbuf(&buf_);
}

AtomicOutputFile::AtomicOutputFile(const fs::path& target, std::ios::openmode mode) : AtomicOutputFile() {
  open(target, mode);
}

AtomicOutputFile::~AtomicOutputFile() { discard(); }

void AtomicOutputFile::Fail(const std::string& reason) {
  if (error_.empty()) error_ = reason;
  setstate(std::ios::failbit);
}

void AtomicOutputFile::open(const fs::path& target, std::ios::openmode mode) {
  discard();
  target_ = target;
  committed_ = false;
  error_.clear();
  errno_ = 0;
  try {
    if (FolderExists(target)) detail::FailErrno("Не удается записать файл", target, EISDIR);
    RefuseLinkOut(target.parent_path());
  } catch (const Error& e) {
    Fail(e.what());
    return;
  }
  detail::TempFile tmp;
  if (int err = detail::CreateTempBeside(target, tmp); err != 0) {
    errno_ = err;
    Fail("Не удается записать файл " + target.string() + ": " + tx::SystemReason(err) + ".");
    return;
  }
  std::streamoff copied = 0;
  if (mode & std::ios::app) {
    // The earlier content first, so that the appended file is put in place whole.
    int in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    int err = 0;
    copied = 0;
    if (in < 0) {
      if (errno != ENOENT) err = errno;
    } else {
      char chunk[1 << 16];
      for (;;) {
        ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        if ((err = detail::WriteAll(tmp.fd, std::string_view(chunk, static_cast<std::size_t>(n)))) != 0) break;
        copied += n;
      }
      ::close(in);
    }
    if (err != 0) {
      errno_ = err;
      detail::DiscardTemp(tmp.fd, tmp.path);
      Fail("Не удается дописать файл " + target.string() + ": " + tx::SystemReason(err) + ".");
      return;
    }
  }
  buf_.Attach(tmp.fd, copied);
  temp_ = tmp.path;
  clear();
}

void AtomicOutputFile::discard() {
  if (!is_open()) return;
  detail::DiscardTemp(buf_.fd, temp_);
  buf_.Attach(-1);  // whatever was buffered goes with the file
  temp_.clear();
}

void AtomicOutputFile::close() {
  if (!is_open()) {
    setstate(std::ios::failbit);
    return;
  }
  committed_ = false;
  bool flushed = buf_.pubsync() == 0;
  if (!flushed || fail()) {
    std::string reason = buf_.err != 0 ? tx::SystemReason(buf_.err) : "запись прервана";
    if (errno_ == 0) errno_ = buf_.err;
    discard();
    Fail("Не удается записать файл " + target_.string() + ": " + reason + ".");
    return;
  }
  const int fd = buf_.fd;
  const fs::path tmp = temp_;
  buf_.Attach(-1);
  temp_.clear();
  try {
    detail::CommitTemp(fd, tmp, target_);
    committed_ = true;
  } catch (const Error& e) {
    Fail(e.what());
  }
}

}  // namespace os
