#pragma once
// Private to the report engine: bytes that may grow large (the pages of a prepared report,
// the body of an export written before its head), kept in memory up to a megabyte and
// beyond that in an unnamed file, which is gone when the store is (also after a crash)
// unless it was given a name. Appended to, so that what was stored stays where it is.
//
// The unnamed file lies in the page folder (SetPageFolder, report.h) when one is set and
// can hold it, else in the system's temporary folder. A store whose bytes are a whole file
// (a saved print form) can be given that file's name (NameAs): the file then is the store's
// own, written once, and the store takes no more bytes (Named()). Stored bytes stay where
// they are; only Overwrite changes them in place.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace report {

class TempStore {
 public:
  TempStore() = default;
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;
  ~TempStore();

  std::uint64_t Size() const { return flushed_ + tail_.size(); }
  // Adds the bytes at the end and returns where they begin. Throws report::Error when the
  // temporary folder cannot take them, and when the store was named.
  std::uint64_t Append(std::string_view bytes);
  // Writes `bytes` over those stored at `offset` (within Size()), nothing moving: a word of a
  // head settled later. Throws report::Error when the file cannot take them, and when the
  // store was named.
  void Overwrite(std::uint64_t offset, std::string_view bytes);
  // Copies `size` bytes from `offset` (both within Size()) to `out`. Throws report::Error
  // when the temporary file cannot be read.
  void Read(std::uint64_t offset, std::size_t size, char* out) const;
  // Writes what is held in memory to the file now (the file is made if there is none yet).
  // Throws as Append.
  void Spill() {
    if (!tail_.empty()) Flush();
  }

  // Puts the store's bytes, as they are, in place of the file `target` (synced, under a
  // temporary name renamed over the target, as AtomicOutputFile does) without writing them
  // again, and takes no more bytes from then on. False, changing nothing, when the store's
  // file cannot be named there (it lies on another file system, or the system gives no
  // unnamed files); throws report::Error when the name cannot be put in place. A named
  // store named again puts a copy of its file there, a file of its own: what is done later
  // to one of them never shows in the other.
  bool NameAs(const std::filesystem::path& target);
  bool Named() const { return named_; }

 private:
  void Flush(const std::filesystem::path& near = {});

  int fd_ = -1;
  bool unnamed_ = false;  // fd_ is an O_TMPFILE file, which can be given a name
  bool named_ = false;
  std::uint64_t flushed_ = 0;  // bytes in the file; the rest are in tail_
  std::uint64_t kicked_ = 0;   // bytes whose writeback was started
  std::string tail_;
  std::string name_;  // the file's name as the system shows it, for messages
  std::string folder_;  // the folder it lies in, for messages
};

// The folder the unnamed files of stores go to (empty: the system's temporary folder).
void SetTempStoreFolder(const std::filesystem::path& folder);

}  // namespace report
