#include "platform/os/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Text like a table's rows, with Cyrillic in cp866 and repeats for deflate to find.
Bytes Rows(std::size_t n, unsigned seed) {
  Bytes out;
  unsigned x = seed;
  while (out.size() < n) {
    x = x * 1103515245u + 12345u;
    const std::string row = std::to_string(x % 100000) + " \x88\x82\x80\x8D\x8E\x82-" + std::to_string((x >> 8) % 977) +
                            " O'Brien & <\xF0\xA6\xA8\xAA> " + std::string((x >> 16) % 13, ' ') + "\r\n";
    out.insert(out.end(), row.begin(), row.end());
  }
  out.resize(n);
  return out;
}

Bytes Noise(std::size_t n, std::uint64_t x) {
  Bytes out(n);
  for (auto& b : out) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    b = static_cast<unsigned char>(x);
  }
  return out;
}

// What zlib's inflate makes of a raw deflate stream; fails the test when the stream is not
// whole or has bytes after its end.
Bytes Inflate(const Bytes& packed, std::size_t expected) {
  Bytes out(expected + 1);
  z_stream zs{};
  EXPECT_EQ(inflateInit2(&zs, -MAX_WBITS), Z_OK);
  zs.next_in = const_cast<Bytef*>(packed.data());
  zs.avail_in = static_cast<uInt>(packed.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  EXPECT_EQ(rc, Z_STREAM_END);
  EXPECT_EQ(zs.avail_in, 0u) << "bytes after the stream's end";
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return out;
}

// Pieces packed apart (as the archive's threads pack them), stored or not, joined in order
// are one stream that zlib reads back whole: pieces of text, of noise, of zeros, empty ones,
// pieces of one byte and of a stored block's largest length and one more.
TEST(OsDeflate, PiecesPackedApartJoinIntoOneStream) {
  const Bytes text = Rows(3u << 20, 7), noise = Noise(700000, 88172645463325252ull), zeros(300000, 0);
  struct Piece {
    const Bytes* from;
    std::size_t at, size;
    bool store;
  };
  const std::vector<std::vector<Piece>> cases = {
      {{&text, 0, 256u << 10, false}, {&text, 256u << 10, 256u << 10, false}, {&text, 512u << 10, 1000, false}},
      {{&text, 0, 1, false}, {&text, 1, 0, false}, {&noise, 0, 65535, true}, {&noise, 0, 65536, true}, {&text, 5, 2, false}},
      {{&noise, 0, 256u << 10, false}, {&zeros, 0, zeros.size(), false}, {&text, 100, 3u << 20, false}},
      {{&text, 0, 0, false}},
      {{&text, 0, 0, true}},
      {{&noise, 0, 200000, true}, {&text, 0, 0, false}},
      {{&zeros, 0, 1, false}, {&zeros, 0, 2, false}, {&zeros, 0, 3, false}, {&zeros, 0, 4, false}},
  };
  os::Deflater d;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    Bytes packed, expected;
    for (std::size_t i = 0; i < cases[c].size(); ++i) {
      const Piece& p = cases[c][i];
      const unsigned char* data = p.from->data() + p.at;
      d.Deflate(data, p.size, i + 1 == cases[c].size(), p.store, packed);
      expected.insert(expected.end(), data, data + p.size);
    }
    EXPECT_EQ(Inflate(packed, expected.size()), expected) << "case " << c;
  }
  // Text shrinks, and stored noise grows by its block heads only.
  Bytes packed;
  d.Deflate(text.data(), text.size(), true, false, packed);
  EXPECT_LT(packed.size(), text.size() / 3);
  packed.clear();
  d.Deflate(noise.data(), noise.size(), true, true, packed);
  EXPECT_LE(packed.size(), noise.size() + 5 * (noise.size() / 65535 + 1));
}

TEST(OsDeflate, Crc32IsZipsChecksum) {
  const Bytes text = Rows(100000, 9);
  const auto zlibCrc = static_cast<std::uint32_t>(crc32(0, text.data(), static_cast<uInt>(text.size())));
  EXPECT_EQ(os::Crc32(0, text.data(), text.size()), zlibCrc);
  EXPECT_EQ(os::Crc32(os::Crc32(0, text.data(), 500), text.data() + 500, text.size() - 500), zlibCrc);
}

}  // namespace
