#pragma once
// Raw deflate (RFC 1951) at a fast level, through ISA-L: the year archive's entries.
//
// A Deflater packs one piece of data at a time. A piece that is not the last of its stream
// is left open on a byte boundary (as zlib's Z_SYNC_FLUSH leaves it: its blocks not marked
// final, then an empty stored block), so that pieces packed apart, each on a thread of its
// own, joined in order are one deflate stream that any inflater reads. A piece may be stored
// as it is (for data that is compressed already); it is then no larger than the data.
//
//   os::Deflater d;
//   std::vector<unsigned char> out;
//   d.Deflate(first, /*last=*/false, /*store=*/false, out);
//   d.Deflate(second, /*last=*/true, /*store=*/false, out);   // out: one deflate stream
//
// Errors: a Deflater that cannot get its memory throws std::bad_alloc; nothing else fails.
// A Deflater is used from one thread at a time; several may run at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace os {

class Deflater {
 public:
  Deflater();
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Appends to `out` the deflate blocks of `size` bytes at `data`: the stream's end when
  // `last`, else open on a byte boundary. `store` keeps the bytes as they are (stored blocks).
  void Deflate(const unsigned char* data, std::size_t size, bool last, bool store, std::vector<unsigned char>& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The CRC-32 (of zip and gzip) of `size` bytes at `data`, continuing `crc` (0 to start).
std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

}  // namespace os
