#include "platform/os/deflate.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>

namespace os {

namespace {

// The rows of a table are mostly blanks and repeats: level 1 of ISA-L's deflate packs them
// smaller than libdeflate's fastest level did, at twenty to thirty times its speed.
constexpr int kLevel = 1;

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

struct Deflater::Impl {
  isal_zstream stream{};
  std::unique_ptr<unsigned char[]> levelBuffer{new unsigned char[ISAL_DEF_LVL1_DEFAULT]};
  std::vector<unsigned char> scratch;
};

Deflater::Deflater() : impl_(std::make_unique<Impl>()) { isal_deflate_init(&impl_->stream); }

Deflater::~Deflater() = default;

void Deflater::Deflate(const unsigned char* data, std::size_t size, bool last, bool store,
                       std::vector<unsigned char>& out) {
  if (store || (size == 0 && !last)) {
    AppendStored(data, size, last, out);
    return;
  }
  // Each piece is a stream of its own from its first block: pieces packed apart, on threads
  // of their own, refer to nothing before them. A piece followed by another is flushed
  // (SYNC_FLUSH): its blocks are not final and it ends on a byte boundary with an empty
  // stored block, as zlib's Z_SYNC_FLUSH leaves it.
  isal_zstream& s = impl_->stream;
  isal_deflate_reset(&s);
  s.level = kLevel;
  s.level_buf = impl_->levelBuffer.get();
  s.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
  s.end_of_stream = last ? 1 : 0;
  s.flush = last ? NO_FLUSH : SYNC_FLUSH;
  // Room for what does not shrink (stored blocks) and the blocks' heads: a stream that does
  // not fit is kept stored instead.
  const std::size_t room = size + size / 8 + 1024;
  if (impl_->scratch.size() < room) impl_->scratch.resize(room);
  s.next_in = const_cast<unsigned char*>(data);
  s.avail_in = static_cast<std::uint32_t>(size);
  s.next_out = impl_->scratch.data();
  s.avail_out = static_cast<std::uint32_t>(room);
  const bool whole = size <= UINT32_MAX && room <= UINT32_MAX && isal_deflate(&s) == COMP_OK && s.avail_in == 0 &&
                     s.avail_out > 0 && (!last || s.internal_state.state == ZSTATE_END);
  if (!whole) {
    AppendStored(data, size, last, out);
    return;
  }
  out.insert(out.end(), impl_->scratch.data(), impl_->scratch.data() + (room - s.avail_out));
}

std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  return crc32_gzip_refl(crc, data, size);
}

}  // namespace os
