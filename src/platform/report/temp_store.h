#pragma once
// Private to the report engine: bytes that may grow large (the pages of a prepared report,
// the body of an export written before its head), kept in memory up to a megabyte and
// beyond that in an unnamed temporary file, which is gone when the store is (also after a
// crash). Only ever appended to, so that what was stored stays where it is.
#include <cstdint>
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
  // temporary folder cannot take them.
  std::uint64_t Append(std::string_view bytes);
  // Copies `size` bytes from `offset` (both within Size()) to `out`. Throws report::Error
  // when the temporary file cannot be read.
  void Read(std::uint64_t offset, std::size_t size, char* out) const;

 private:
  void Flush();

  int fd_ = -1;
  std::uint64_t flushed_ = 0;  // bytes in the file; the rest are in tail_
  std::string tail_;
  std::string name_;  // the file's name as the system shows it, for messages
};

}  // namespace report
