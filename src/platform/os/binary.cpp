#include "platform/os/binary.h"

#include <bit>
#include <cstring>

#include "platform/os/error.h"
#include "platform/text/strings.h"

namespace os {

namespace {

template <typename U>
U LoadLe(const char* p) {
  U v = 0;
  for (std::size_t i = 0; i < sizeof(U); ++i)
    v |= static_cast<U>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

template <typename U>
void StoreLe(char* p, U v) {
  for (std::size_t i = 0; i < sizeof(U); ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::int16_t LoadInt16(const char* p) { return static_cast<std::int16_t>(LoadLe<std::uint16_t>(p)); }
std::int32_t LoadInt32(const char* p) { return static_cast<std::int32_t>(LoadLe<std::uint32_t>(p)); }
double LoadDouble(const char* p) { return std::bit_cast<double>(LoadLe<std::uint64_t>(p)); }
void StoreInt16(char* p, std::int16_t v) { StoreLe(p, static_cast<std::uint16_t>(v)); }
void StoreInt32(char* p, std::int32_t v) { StoreLe(p, static_cast<std::uint32_t>(v)); }
void StoreDouble(char* p, double v) { StoreLe(p, std::bit_cast<std::uint64_t>(v)); }

void BinaryWriter::Int16(std::int16_t v) {
  char b[2];
  StoreInt16(b, v);
  data_.append(b, 2);
}

void BinaryWriter::Int32(std::int32_t v) {
  char b[4];
  StoreInt32(b, v);
  data_.append(b, 4);
}

void BinaryWriter::Double(double v) {
  char b[8];
  StoreDouble(b, v);
  data_.append(b, 8);
}

void BinaryWriter::Text(std::string_view utf8, std::size_t slot, tx::CodePage cp) {
  if (slot == 0) throw Error("Недопустимое поле текста нулевой длины.");
  std::string bytes = tx::Encode(utf8, cp);
  std::size_t keep = std::min(bytes.size(), slot - 1);
  if (cp == tx::CodePage::Utf8) {  // never cut a character in half
    std::size_t pos = 0, whole = 0;
    while (pos < bytes.size()) {
      tx::NextCodePoint(bytes, pos);
      if (pos > keep) break;
      whole = pos;
    }
    keep = whole;
  }
  data_.append(bytes, 0, keep);
  data_.append(slot - keep, '\0');
}

void BinaryWriter::Bytes(std::string_view raw) { data_.append(raw); }

void BinaryWriter::Zeros(std::size_t n) { data_.append(n, '\0'); }

std::string_view BinaryReader::Take(std::size_t n) {
  if (n > Remaining()) {
    throw Error("Файл " + source_ + " поврежден или неполон: данные обрываются на смещении " + std::to_string(pos_) +
                " (нужно байт " + std::to_string(n) + ", осталось " + std::to_string(Remaining()) + ").");
  }
  std::string_view out = std::string_view(data_).substr(pos_, n);
  pos_ += n;
  return out;
}

std::int16_t BinaryReader::Int16() { return LoadInt16(Take(2).data()); }
std::int32_t BinaryReader::Int32() { return LoadInt32(Take(4).data()); }
double BinaryReader::Double() { return LoadDouble(Take(8).data()); }
std::string_view BinaryReader::Bytes(std::size_t n) { return Take(n); }
void BinaryReader::Skip(std::size_t n) { Take(n); }

std::string BinaryReader::Text(std::size_t slot, tx::CodePage cp) {
  std::string_view raw = Take(slot);
  std::size_t zero = raw.find('\0');
  if (zero != std::string_view::npos) raw = raw.substr(0, zero);
  return tx::Decode(tx::TrimRightView(raw), cp);
}

void BinaryReader::Seek(std::size_t pos) {
  if (pos > data_.size()) {
    throw Error("Файл " + source_ + " поврежден или неполон: смещение " + std::to_string(pos) + " за его концом (байт в нем " +
                std::to_string(data_.size()) + ").");
  }
  pos_ = pos;
}

}  // namespace os
