#include "platform/os/deflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace os {

namespace {

// libdeflate ends its output with a block marked final and has no way to leave a stream
// open. A piece to be followed by another is therefore walked once, block by block, to find
// where that final block begins and where the stream ends; the mark is then taken off and
// an empty stored block brings the stream to a byte boundary. The walk decodes the Huffman
// codes but writes no output: a small part of the time the packing takes.

constexpr int kFastestLevel = 1;
constexpr std::uint16_t kNoSymbol = 0xFFFF;
constexpr unsigned kMaxCodeBits = 15;
// An entry of a decoding table: the symbol, and the length of its code above it.
constexpr unsigned kSymbolBits = 9;
constexpr std::uint16_t kSymbolMask = (1u << kSymbolBits) - 1;

constexpr unsigned char kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr unsigned char kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                              6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr unsigned char kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A decoding table indexed by the next `bits` bits of the stream (first bit lowest).
struct Table {
  std::uint16_t entries[1u << kMaxCodeBits];
  unsigned bits = 0;
};

// Fills `t` from the code lengths of `count` symbols; false for lengths that make no code
// (more codes of a length than there is room for). An incomplete code is allowed: the
// entries no code reaches stay empty.
bool Build(const unsigned char* lengths, unsigned count, Table& t) {
  unsigned perLength[kMaxCodeBits + 1] = {};
  for (unsigned s = 0; s < count; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  int room = 1;
  unsigned longest = 0;
  for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
    room = room * 2 - static_cast<int>(perLength[len]);
    if (room < 0) return false;
    if (perLength[len] != 0) longest = len;
  }
  t.bits = std::max(longest, 1u);
  const std::size_t size = std::size_t{1} << t.bits;
  std::fill_n(t.entries, size, kNoSymbol);
  unsigned next[kMaxCodeBits + 2] = {};
  unsigned code = 0;
  for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
    code = (code + perLength[len - 1]) << 1;
    next[len] = code;
  }
  for (unsigned s = 0; s < count; ++s) {
    const unsigned len = lengths[s];
    if (len == 0) continue;
    const unsigned c = next[len]++;
    unsigned reversed = 0;
    for (unsigned i = 0; i < len; ++i) reversed |= ((c >> i) & 1u) << (len - 1 - i);
    const auto entry = static_cast<std::uint16_t>(s | (len << kSymbolBits));
    for (std::size_t i = reversed; i < size; i += std::size_t{1} << len) t.entries[i] = entry;
  }
  return true;
}

class BitReader {
 public:
  BitReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  // At least 57 bits from the position; past the end they read as zeros.
  std::uint64_t Peek() const {
    const std::size_t byte = bit_ >> 3;
    std::uint64_t v = 0;
    if (byte + 8 <= size_) {
      std::memcpy(&v, data_ + byte, 8);
      if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    } else {
      for (std::size_t i = byte; i < size_; ++i) v |= std::uint64_t{data_[i]} << (8 * (i - byte));
    }
    return v >> (bit_ & 7);
  }
  unsigned Take(unsigned n) {
    const auto v = static_cast<unsigned>(Peek() & ((std::uint64_t{1} << n) - 1));
    bit_ += n;
    return v;
  }
  void Skip(std::size_t n) { bit_ += n; }
  void ToByte() { bit_ = (bit_ + 7) & ~std::size_t{7}; }
  std::size_t Bit() const { return bit_; }
  bool Past() const { return bit_ > size_ * 8; }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t bit_ = 0;
};

struct Workspace {
  Table litlen, distance, lengthCode;
};

// The symbols of one Huffman-coded block, up to its end code.
bool WalkCodes(BitReader& in, const Table& litlen, const Table& distance) {
  const std::uint64_t litMask = (std::uint64_t{1} << litlen.bits) - 1;
  const std::uint64_t distMask = (std::uint64_t{1} << distance.bits) - 1;
  for (;;) {
    if (in.Past()) return false;
    // Code, extra bits, distance code and its extra bits: at most 48 bits, all in one peek.
    std::uint64_t v = in.Peek();
    std::uint16_t e = litlen.entries[v & litMask];
    if (e == kNoSymbol) return false;
    unsigned used = e >> kSymbolBits;
    const unsigned symbol = e & kSymbolMask;
    if (symbol < 256) {
      in.Skip(used);
      continue;
    }
    if (symbol == 256) {
      in.Skip(used);
      return !in.Past();
    }
    const unsigned length = symbol - 257;
    if (length >= 29) return false;
    used += kLengthExtra[length];
    e = distance.entries[(v >> used) & distMask];
    if (e == kNoSymbol || (e & kSymbolMask) >= 30) return false;
    used += (e >> kSymbolBits) + kDistanceExtra[e & kSymbolMask];
    in.Skip(used);
  }
}

bool ReadDynamicCodes(BitReader& in, Workspace& w) {
  const unsigned literals = in.Take(5) + 257, distances = in.Take(5) + 1, lengthCodes = in.Take(4) + 4;
  if (literals > 286 || distances > 30) return false;
  unsigned char codeLengths[19] = {};
  for (unsigned i = 0; i < lengthCodes; ++i) codeLengths[kCodeLengthOrder[i]] = static_cast<unsigned char>(in.Take(3));
  if (!Build(codeLengths, 19, w.lengthCode)) return false;
  unsigned char lengths[286 + 30] = {};
  const unsigned total = literals + distances;
  const std::uint64_t mask = (std::uint64_t{1} << w.lengthCode.bits) - 1;
  for (unsigned i = 0; i < total;) {
    if (in.Past()) return false;
    const std::uint16_t e = w.lengthCode.entries[in.Peek() & mask];
    if (e == kNoSymbol) return false;
    in.Skip(e >> kSymbolBits);
    const unsigned symbol = e & kSymbolMask;
    if (symbol < 16) {
      lengths[i++] = static_cast<unsigned char>(symbol);
      continue;
    }
    unsigned repeat = 0;
    unsigned char value = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + in.Take(2);
    } else if (symbol == 17) {
      repeat = 3 + in.Take(3);
    } else {
      repeat = 11 + in.Take(7);
    }
    if (i + repeat > total) return false;
    std::fill_n(lengths + i, repeat, value);
    i += repeat;
  }
  if (lengths[256] == 0) return false;
  return Build(lengths, literals, w.litlen) && Build(lengths + literals, distances, w.distance);
}

const Workspace& FixedCodes() {
  static const Workspace* fixed = [] {
    auto* w = new Workspace;
    unsigned char lengths[288];
    std::fill_n(lengths, 144, 8);
    std::fill_n(lengths + 144, 112, 9);
    std::fill_n(lengths + 256, 24, 7);
    std::fill_n(lengths + 280, 8, 8);
    Build(lengths, 288, w->litlen);
    std::fill_n(lengths, 32, 5);
    Build(lengths, 32, w->distance);
    return w;
  }();
  return *fixed;
}

void AppendStored(const unsigned char* data, std::size_t size, bool last, std::vector<unsigned char>& out) {
  constexpr std::size_t kLargest = 0xFFFF;
  if (size == 0 && !last) return;
  std::size_t done = 0;
  do {
    const std::size_t n = std::min(kLargest, size - done);
    const bool final = last && done + n == size;
    const unsigned char head[5] = {static_cast<unsigned char>(final ? 1 : 0), static_cast<unsigned char>(n & 0xFF),
                                   static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(~n & 0xFF),
                                   static_cast<unsigned char>((~n >> 8) & 0xFF)};
    out.insert(out.end(), head, head + 5);
    out.insert(out.end(), data + done, data + done + n);
    done += n;
  } while (done < size);
}

}  // namespace

namespace detail {

bool FindFinalBlock(const unsigned char* data, std::size_t size, std::size_t& finalHeaderBit, std::size_t& endBit) {
  thread_local std::unique_ptr<Workspace> workspace;
  if (!workspace) workspace = std::make_unique<Workspace>();
  Workspace& w = *workspace;
  BitReader in(data, size);
  for (;;) {
    const std::size_t header = in.Bit();
    const unsigned final = in.Take(1), type = in.Take(2);
    if (in.Past()) return false;
    bool whole = false;
    if (type == 0) {
      in.ToByte();
      const unsigned length = in.Take(16), check = in.Take(16);
      whole = (length ^ check) == 0xFFFF;
      in.Skip(std::size_t{length} * 8);
      whole = whole && !in.Past();
    } else if (type == 1) {
      whole = WalkCodes(in, FixedCodes().litlen, FixedCodes().distance);
    } else if (type == 2) {
      whole = ReadDynamicCodes(in, w) && WalkCodes(in, w.litlen, w.distance);
    }
    if (!whole) return false;
    if (final) {
      finalHeaderBit = header;
      endBit = in.Bit();
      return true;
    }
  }
}

}  // namespace detail

struct Deflater::Impl {
  libdeflate_compressor* compressor = nullptr;
  std::unique_ptr<unsigned char[]> scratch;
  std::size_t scratchSize = 0;
  ~Impl() {
    if (compressor != nullptr) libdeflate_free_compressor(compressor);
  }
};

Deflater::Deflater() : impl_(std::make_unique<Impl>()) {
  impl_->compressor = libdeflate_alloc_compressor(kFastestLevel);
  if (impl_->compressor == nullptr) throw std::bad_alloc();
}

Deflater::~Deflater() = default;

void Deflater::Deflate(const unsigned char* data, std::size_t size, bool last, bool store,
                       std::vector<unsigned char>& out) {
  if (store) {
    AppendStored(data, size, last, out);
    return;
  }
  // Room for the stream and the empty stored block that may follow it.
  const std::size_t room = libdeflate_deflate_compress_bound(impl_->compressor, size) + 8;
  if (impl_->scratchSize < room) {
    impl_->scratch.reset(new unsigned char[room]);
    impl_->scratchSize = room;
  }
  unsigned char* p = impl_->scratch.get();
  std::size_t n = libdeflate_deflate_compress(impl_->compressor, data, size, p, room);
  std::size_t finalHeader = 0, end = 0;
  if (n == 0 || (!last && !detail::FindFinalBlock(p, n, finalHeader, end))) {
    AppendStored(data, size, last, out);  // not seen: libdeflate's bound holds its stream
    return;
  }
  if (!last) {
    p[finalHeader >> 3] &= static_cast<unsigned char>(~(1u << (finalHeader & 7)));
    // An empty stored block: three zero bits where the stream ended, zeros to the byte's
    // end, then its length 0 and that length's complement.
    if ((end & 7) != 0) p[end >> 3] &= static_cast<unsigned char>((1u << (end & 7)) - 1);
    const std::size_t bytes = (end + 3 + 7) / 8;
    for (std::size_t i = (end + 7) / 8; i < bytes; ++i) p[i] = 0;
    const unsigned char marker[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(p + bytes, marker, 4);
    n = bytes + 4;
  }
  out.insert(out.end(), p, p + n);
}

std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  return libdeflate_crc32(crc, data, size);
}

}  // namespace os
