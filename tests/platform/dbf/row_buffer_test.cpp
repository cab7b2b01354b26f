// The rows' memory grows whatever advice part of its pages got: a range given another advice
// (huge pages, not copied on fork) is a mapping of its own, the kernel refuses to grow the
// whole in place (mremap: EFAULT), and the rows are then moved to new pages, not refused.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/dbf/row_buffer.h"

namespace {

using dbf::detail::RowBuffer;

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i * 7 % 26);
  return s;
}

TEST(RowBuffer, GrowsAfterPartOfItsPagesWereGivenAnotherAdvice) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const int advices[] = {
      MADV_DONTFORK,
#ifdef MADV_HUGEPAGE
      MADV_HUGEPAGE,
#endif
  };
  for (int advice : advices) {
    SCOPED_TRACE("advice " + std::to_string(advice));
    RowBuffer b;
    const std::string rows = Pattern(64 * page - 100);  // the last page not full
    b.append(rows.data(), rows.size());
    ASSERT_EQ(b.capacity(), 64 * page);
    // Pages in the middle get the advice: the mapping is three from now on.
    ASSERT_EQ(::madvise(b.data() + 16 * page, 16 * page, advice), 0);
    // The kernel cannot grow it in place as one mapping any more.
    errno = 0;
    void* grown = ::mremap(b.data(), b.capacity(), b.capacity() + page, 0);
    if (grown != MAP_FAILED) {
      ::mremap(b.data(), b.capacity() + page, b.capacity(), 0);  // back as it was
      GTEST_SKIP() << "this kernel keeps the advised range in one mapping";
    }
    ASSERT_EQ(errno, EFAULT);

    // One more row past the room, and then many: the rows move, nothing is lost.
    const std::string more = Pattern(300);
    b.append(more.data(), more.size());
    EXPECT_GE(b.capacity(), b.size());
    EXPECT_EQ(std::string(b.data(), rows.size()), rows);
    EXPECT_EQ(std::string(b.data() + rows.size(), more.size()), more);
    b.reserve(b.capacity() * 8);
    for (int k = 0; k < 1000; ++k) b.append(more.data(), more.size());
    EXPECT_EQ(std::string(b.data(), rows.size()), rows);
    EXPECT_EQ(b.size(), rows.size() + 1001 * more.size());
    // Given back and taken again, the bytes are zero.
    b.resize(10);
    b.resize(20);
    EXPECT_EQ(std::string(b.data() + 10, 10), std::string(10, '\0'));
  }
}

// A large table's rows are advised to take huge pages as one mapping, whether it was
// reserved large at once (a table read in) or grew past the size row by row (a print table
// filled in memory): growing it keeps it one mapping the kernel grows in place, and its bytes
// stay, past every size on the way.
TEST(RowBuffer, ALargeBufferOnHugePagesGrowsInPlaceAsOneMapping) {
  // The mappings over [p, p + n), and whether each the kernel may back with huge pages.
  struct Mappings {
    int count = 0;
    int hugeEligible = 0;
  };
  auto mappingsOf = [](const char* p, std::size_t n) {
    Mappings m;
    std::FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return m;
    unsigned long from = 0, to = 0;
    bool inside = false;
    int eligible = 0;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
      char dash = 0;
      if (std::sscanf(line, "%lx%c%lx", &from, &dash, &to) == 3 && dash == '-') {
        inside = from < reinterpret_cast<unsigned long>(p + n) && to > reinterpret_cast<unsigned long>(p);
        if (inside) ++m.count;
      } else if (inside && std::sscanf(line, "THPeligible: %d", &eligible) == 1 && eligible == 1) {
        ++m.hugeEligible;
      }
    }
    std::fclose(f);
    return m;
  };
  // Huge pages only where the system gives them on advice.
  bool advised = false;
  if (std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
    char line[128] = {};
    if (std::fgets(line, sizeof line, f)) advised = std::string(line).find("[never]") == std::string::npos;
    std::fclose(f);
  }
  for (const std::size_t reserved : {std::size_t{8} << 20, std::size_t{0}}) {
    SCOPED_TRACE("reserved at first: " + std::to_string(reserved));
    RowBuffer b;
    b.SetHugeOnGrowth(true);
    const std::string row = Pattern(2400);
    b.reserve(reserved);
    std::size_t rows = 0;
    while (b.size() + row.size() <= (std::size_t{40} << 20)) {
      b.append(row.data(), row.size());
      ++rows;
      if (rows % 4000 == 0) {
        const Mappings m = mappingsOf(b.data(), b.capacity());
        EXPECT_EQ(m.count, 1) << "after " << rows << " rows";
        if (advised && b.capacity() >= (std::size_t{4} << 20)) {
          EXPECT_EQ(m.hugeEligible, 1) << "after " << rows << " rows";
        }
      }
    }
    EXPECT_EQ(b.size(), rows * row.size());
    for (std::size_t i = 0; i < rows; i += 997) EXPECT_EQ(std::string(b.data() + i * row.size(), row.size()), row) << i;
    b.shrink_to_fit();
    EXPECT_EQ(std::string(b.data() + (rows - 1) * row.size(), row.size()), row);
  }
}

}  // namespace
