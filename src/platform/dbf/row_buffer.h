#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

namespace dbf::detail {

// The rows of a table in memory: its own pages, grown in place by the kernel (mremap) where
// it can, so that a growing table is copied at most when the kernel cannot and is never held
// twice, and reserved room costs no memory until it is written.
class RowBuffer {
 public:
  RowBuffer() = default;
  RowBuffer(const RowBuffer&) = delete;
  RowBuffer& operator=(const RowBuffer&) = delete;
  RowBuffer(RowBuffer&& o) noexcept { swap(o); }
  RowBuffer& operator=(RowBuffer&& o) noexcept {
    if (this != &o) {
      Release();
      swap(o);
    }
    return *this;
  }
  ~RowBuffer() { Release(); }

  char* data() { return p_; }
  const char* data() const { return p_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return cap_; }
  bool empty() const { return size_ == 0; }
  char& operator[](std::size_t i) { return p_[i]; }
  const char& operator[](std::size_t i) const { return p_[i]; }

  void reserve(std::size_t n) {
    if (n <= cap_) return;
    const std::size_t bytes = Pages(n);
    void* q = p_ ? ::mremap(p_, cap_, bytes, MREMAP_MAYMOVE) : MAP_FAILED;
    if (q != MAP_FAILED) {
      // Rows filled within a command (a print table, emptied and filled row by row; a table
      // in memory) that grew past the size get the advice now, for the whole mapping as at a
      // fresh one: their new pages then come 512 a fault. A year's tables do not: the part
      // of its last huge page a table leaves unused would be memory kept for nothing while
      // it is open.
      if (hugeOnGrowth_ && bytes >= kHugeFrom && cap_ < kHugeFrom) ::madvise(q, bytes, MADV_HUGEPAGE);
    } else {
      // No mapping yet, or one the kernel cannot grow in place (mremap refuses a range
      // that is no longer one mapping): new pages, the bytes copied over.
      q = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (q == MAP_FAILED) throw std::bad_alloc();
      // Rows of a large table on huge pages where the system has them: a 4 KB page costs its
      // first touch each (a virtual machine's dearest part of reading a table in), a huge
      // page one for 512 of them. The advice covers the whole mapping, which stays one
      // mapping and grows in place as before; the kernel keeps it when it moves it.
      if (bytes >= kHugeFrom) ::madvise(q, bytes, MADV_HUGEPAGE);
      if (p_) {
        std::memcpy(q, p_, size_);
        ::munmap(p_, cap_);
      }
    }
    p_ = static_cast<char*>(q);
    cap_ = bytes;
  }
  // New bytes are zero, as the kernel hands out its pages; bytes given back and taken again
  // are cleared here.
  void resize(std::size_t n) {
    reserve(n);
    if (n > size_) std::memset(p_ + size_, 0, n - size_);
    size_ = n;
  }
  void append(const char* from, std::size_t n) {
    if (size_ + n > cap_) reserve(std::max(size_ + n, cap_ * 2));
    std::memcpy(p_ + size_, from, n);
    size_ += n;
  }
  // The bytes just past size(), written in place (after reserve), become part of it.
  void commit(std::size_t n) { size_ += n; }
  void clear() { size_ = 0; }
  void shrink_to_fit() {
    if (size_ == 0) {
      Release();
      return;
    }
    const std::size_t bytes = Pages(size_);
    if (bytes >= cap_) return;
    void* q = ::mremap(p_, cap_, bytes, 0);
    if (q == MAP_FAILED) return;  // only memory kept
    cap_ = bytes;
  }
  void swap(RowBuffer& o) noexcept {
    std::swap(p_, o.p_);
    std::swap(size_, o.size_);
    std::swap(cap_, o.cap_);
    std::swap(hugeOnGrowth_, o.hugeOnGrowth_);
  }
  // Huge pages also when the buffer grows past the size, not only when it is made that large.
  void SetHugeOnGrowth(bool on) { hugeOnGrowth_ = on; }
  bool HugeOnGrowth() const { return hugeOnGrowth_; }

 private:
  static constexpr std::size_t kHugeFrom = std::size_t{4} << 20;
  static std::size_t Pages(std::size_t n) {
    constexpr std::size_t kPage = 4096;
    return (n + kPage - 1) / kPage * kPage;
  }
  void Release() {
    if (p_) ::munmap(p_, cap_);
    p_ = nullptr;
    size_ = cap_ = 0;
  }

  char* p_ = nullptr;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
  bool hugeOnGrowth_ = false;
};

}  // namespace dbf::detail
