// Peak memory of one measured run, for the benchmarks' "peak_MB" counters.
//
//   benchmem::PeakMemory peak;          // before the run
//   ... the measured work ...
//   state.counters["peak_MB"] = peak.GrowthMB();
//
// On Linux the process's high-water mark is reset to its present size first ("5" written
// to /proc/self/clear_refs), so the figure is what this run added at its highest point,
// whatever the process held before (fixtures written, earlier runs). Where the reset is
// not allowed the figure is the growth of the process's lifetime peak (getrusage), which
// may then stay at 0 when an earlier run peaked higher. Free memory the allocator holds is
// handed back first, so that a run cannot hide its growth in it.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace benchmem {

// A "VmRSS:"-style line of /proc/self/status in bytes; -1 when absent.
inline long long StatusBytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0) return std::stoll(line.substr(n)) * 1024;
  return -1;
}

inline long long LifetimePeakBytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<long long>(u.ru_maxrss) * 1024;
}

class PeakMemory {
 public:
  PeakMemory() {
    malloc_trim(0);
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f) {
      reset_ = std::fputs("5", f) >= 0;
      reset_ = std::fclose(f) == 0 && reset_;
    }
    base_ = reset_ ? StatusBytes("VmRSS:") : LifetimePeakBytes();
    if (base_ < 0) reset_ = false, base_ = LifetimePeakBytes();
  }

  // Bytes added at the highest point since construction.
  long long GrowthBytes() const {
    long long peak = reset_ ? StatusBytes("VmHWM:") : LifetimePeakBytes();
    return peak > base_ ? peak - base_ : 0;
  }
  double GrowthMB() const { return static_cast<double>(GrowthBytes()) / (1024.0 * 1024.0); }

 private:
  bool reset_ = false;
  long long base_ = 0;
};

}  // namespace benchmem
