#pragma once
// Files the user sends or keeps (statutory XML, text packets, lists for other programs),
// written as a stream and put under their name only when complete.
//
// AtomicOutputFile is an std::ostream with the calls of std::ofstream that the writers use
// (open, is_open, close, flush, clear, fail), so a writer of a std::ofstream changes only
// its type. The bytes go to a hidden temporary file beside the target
// (".<name>.tmp-XXXXXXXX", locked by the writer while it is open); close() flushes it, syncs
// it to disk and renames it over the target. The target therefore holds its earlier
// content or the whole new one, also after a crash or a kill at any moment. discard(), and
// destroying the object while it is open, remove the temporary file and leave the target
// as it was.
//
//   os::AtomicOutputFile out;
//   out.open(folder / name);
//   if (!out.is_open()) { /* out.error() says why */ }
//   out << header << body;
//   out.close();
//   if (out.fail()) { /* nothing was put in place: out.error() */ }
//
// Opened with std::ios::app, the temporary file starts as a copy of the existing target, so
// an append is just as whole. Like std::ofstream, no call throws: failures set failbit and
// leave their reason in error(). A write that fails (disk full) sets badbit, and a stream
// with failbit or badbit set is never committed. Not for use by two threads at once.
//
// tellp() gives the number of bytes of the file written so far (a writer notes where its
// blocks begin); the stream cannot seek.
#include <cerrno>
#include <filesystem>
#include <ios>
#include <ostream>
#include <streambuf>
#include <string>

namespace os {

class AtomicOutputFile : public std::ostream {
 public:
  AtomicOutputFile();
  // Opens `target` as open() does.
  explicit AtomicOutputFile(const std::filesystem::path& target,
                            std::ios::openmode mode = std::ios::out | std::ios::binary);
  // Discards an uncommitted file.
  ~AtomicOutputFile() override;
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  // Starts a new file for `target`. A file still open from before is discarded first (a
  // writer that failed half way must not see its bytes committed later). Clears the state
  // on success; on failure (missing folder, no permission, a folder under that name) sets
  // failbit and is_open() stays false.
  void open(const std::filesystem::path& target, std::ios::openmode mode = std::ios::out | std::ios::binary);
  bool is_open() const { return buf_.fd >= 0; }
  // Puts the written bytes under the target's name (flush, fsync, rename, fsync of the
  // folder). Sets failbit when the stream was not open, had failed, or the commit failed;
  // the target is then unchanged and the temporary file gone.
  void close();
  // Closes without committing: the temporary file is removed, the target stays as it was.
  // Does nothing when the stream is not open.
  void discard();

  // The final name of the file opened last (also after close).
  const std::filesystem::path& path() const { return target_; }
  // Where the bytes written so far are while the stream is open (flush() first to read
  // them); empty when it is not open.
  const std::filesystem::path& temp_path() const { return temp_; }
  // True when the last close() put the file in place.
  bool committed() const { return committed_; }
  // Why the last open, write or close failed; empty when nothing failed.
  const std::string& error() const { return error_; }
  // The system's error number of that failure (ENOSPC for a full disk), also of a write
  // that failed while the stream is still open; 0 when none is known.
  int error_number() const { return errno_ != 0 ? errno_ : is_open() ? buf_.err : 0; }

 private:
  class Buffer : public std::streambuf {
   public:
    // Writes go to `f` from now on (an empty buffer), or nowhere with -1 (every write
    // fails; what was buffered is dropped).
    void Attach(int f, std::streamoff start = 0) {
      fd = f;
      err = f < 0 ? EBADF : 0;
      drained = start;
      kicked = start;
      if (f < 0)
        setp(nullptr, nullptr);
      else
        setp(data_, data_ + sizeof data_);
    }
    int fd = -1;
    int err = EBADF;  // errno of the first failed write
    std::streamoff drained = 0;  // bytes already in the file
    std::streamoff kicked = 0;   // bytes whose writeback was started

   protected:
    int_type overflow(int_type ch) override;
    int sync() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

   private:
    bool Drain();
    char data_[1 << 16];
  };

  void Fail(const std::string& reason);

  Buffer buf_;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::string error_;
  int errno_ = 0;
  bool committed_ = false;
};

}  // namespace os
