#pragma once
// Little-endian reading and writing of the program's own fixed-layout files (.amb state
// files, labour-book .stg files, rate side files): 16- and 32-bit integers, IEEE doubles
// and fixed text slots.
//
// A text slot holds windows-1251 text ended by a zero byte and is always `slot` bytes
// long. Writing converts UTF-8 to windows-1251 (characters it cannot hold become "?"),
// cuts the text to slot - 1 bytes and fills the rest with zeros. Reading takes the bytes up
// to the first zero (or the whole slot when there is none), trims blanks on the right and
// returns UTF-8.
//
//   os::BinaryWriter w;
//   w.Int32(count);
//   w.Text(name, 21);
//   os::WriteFile(path, w.Data());
//
//   os::BinaryReader r(os::ReadFile(path), path.string());
//   int32_t n = r.Int32();
//
// Errors: reading past the end throws os::Error naming the source, the offset and the
// number of bytes wanted; the reader's position is then unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/codepage.h"

namespace os {

class BinaryWriter {
 public:
  void Int16(std::int16_t v);
  void Int32(std::int32_t v);
  void Double(double v);
  // `utf8` in a slot of `slot` bytes (slot >= 1) in the code page `cp` (windows-1251 by
  // default; Utf8 writes the bytes unchanged, cut at a character boundary).
  void Text(std::string_view utf8, std::size_t slot, tx::CodePage cp = tx::CodePage::Cp1251);
  void Bytes(std::string_view raw);
  void Zeros(std::size_t n);

  const std::string& Data() const { return data_; }
  std::string Take() { return std::move(data_); }
  std::size_t Size() const { return data_.size(); }

 private:
  std::string data_;
};

// Reads from its own copy of a byte buffer; `source` names the data in error messages.
class BinaryReader {
 public:
  explicit BinaryReader(std::string data, std::string source = "data")
      : data_(std::move(data)), source_(std::move(source)) {}

  std::int16_t Int16();
  std::int32_t Int32();
  double Double();
  std::string Text(std::size_t slot, tx::CodePage cp = tx::CodePage::Cp1251);
  // The next `n` bytes, valid while the reader lives.
  std::string_view Bytes(std::size_t n);
  void Skip(std::size_t n);

  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  // Moves to byte `pos` (at most the size of the data); throws beyond the end.
  void Seek(std::size_t pos);

 private:
  std::string_view Take(std::size_t n);

  std::string data_;
  std::string source_;
  std::size_t pos_ = 0;
};

// The same conversions on raw memory of at least 2, 4 or 8 bytes.
std::int16_t LoadInt16(const char* p);
std::int32_t LoadInt32(const char* p);
double LoadDouble(const char* p);
void StoreInt16(char* p, std::int16_t v);
void StoreInt32(char* p, std::int32_t v);
void StoreDouble(char* p, double v);

}  // namespace os
