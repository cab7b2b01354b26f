#pragma once
// Internal to the table engine: the byte-level forms of the DBF file that the row store and
// the expression evaluator both read (little-endian numbers, padded text, day numbers) and
// the one comparison of numbers they share. Not for use outside src/platform/dbf.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace dbf::detail {

// Julian day number of 30.12.1899, day 0 of the program's dates (T fields count Julian days).
inline constexpr int kJulianOf18991230 = 2415019;

// Little-endian whole numbers, as the header and the I, B, Y and T fields store them.
inline std::uint32_t GetU32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}
inline std::uint64_t GetU64(const char* p) {
  return GetU32(p) | (static_cast<std::uint64_t>(GetU32(p + 4)) << 32);
}
inline void PutU32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutU64(char* p, std::uint64_t v) {
  PutU32(p, static_cast<std::uint32_t>(v));
  PutU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// A byte is a blank or a zero (padding) exactly when nothing but its 0x20 bit may be set:
// eight bytes are all padding when none of these bits is set.
constexpr std::uint64_t kNotPadding = 0xDFDFDFDFDFDFDFDFull;

// Stored text without its trailing padding (blanks and zero bytes).
inline std::string_view TrimPadding(std::string_view s) {
  // 32, then 8 bytes at a time while they are all padding. Wide fields are mostly padding.
  while (s.size() >= 32) {
    std::uint64_t w[4];
    std::memcpy(w, s.data() + s.size() - 32, 32);
    if (((w[0] | w[1] | w[2] | w[3]) & kNotPadding) != 0) break;
    s.remove_suffix(32);
  }
  while (s.size() >= 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + s.size() - 8, 8);
    if ((w & kNotPadding) != 0) break;
    s.remove_suffix(8);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// The bytes [from, to) where rows `a` and `b` of `n` bytes differ, eight bytes at a time:
// a mark set in a wide row changes a few bytes of thousands. from == to when they are equal.
struct ByteSpan {
  std::size_t from, to;
};
inline ByteSpan DifferingSpan(const char* a, const char* b, std::size_t n) {
  std::size_t from = 0, to = n;
  for (std::uint64_t x, y; from + 8 <= n; from += 8) {
    std::memcpy(&x, a + from, 8);
    std::memcpy(&y, b + from, 8);
    if (x != y) break;
  }
  while (from < n && a[from] == b[from]) ++from;
  for (std::uint64_t x, y; to >= from + 8; to -= 8) {
    std::memcpy(&x, a + to - 8, 8);
    std::memcpy(&y, b + to - 8, 8);
    if (x != y) break;
  }
  while (to > from && a[to - 1] == b[to - 1]) --to;
  return {from, to};
}

// Numbers as expressions and Locate compare them: equal within 1e-11 relative.
inline bool NumbersEqual(double a, double b) {
  double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
  return std::fabs(a - b) <= 1e-11 * scale;
}

}  // namespace dbf::detail
