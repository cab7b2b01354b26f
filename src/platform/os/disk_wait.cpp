#include "platform/os/disk_wait.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/os/threads.h"

namespace os {

namespace {

// How long the caller keeps its processor while the helper waits for the disk. A local
// disk's sync takes a millisecond or two, and over a hundred behind the writeback of a
// large table's marks (a year of 100 000 accounts); a caller that sleeps there then runs
// the rest of the command on a shared processor. A network drive's sync may take far
// longer, and then the caller sleeps rather than burn the processor.
constexpr auto kKeepProcessor = std::chrono::milliseconds(250);

enum class Call { Sync, Writeback };

// The writebacks that may wait for the helper at once.
constexpr unsigned kMostWritebacksWaiting = 8;

struct Request {
  Call call = Call::Sync;
  int fd = -1;
  off_t offset = 0;
  off_t length = 0;
  bool closeAfter = false;  // the helper's own descriptor, closed once the call is made
  int result = 0;
  int error = 0;
  std::atomic<int> done{0};
};

int Make(Call call, int fd, off_t offset, off_t length) {
  if (call == Call::Sync) return ::fsync(fd);
#ifdef SYNC_FILE_RANGE_WRITE
  return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
  (void)offset, (void)length;
  return 0;
#endif
}

std::atomic<unsigned long> g_handedOver{0};

// One helper for the process, made at its first use and never destroyed: it may still wait
// for work while the program's statics are torn down at exit.
class Helper {
 public:
  static Helper* Get() {
    static Helper* const helper = [] {
      auto* h = new (std::nothrow) Helper;
      if (h == nullptr) return h;
      try {
        std::thread([h] { h->Serve(); }).detach();
      } catch (...) {
        delete h;
        return static_cast<Helper*>(nullptr);  // no thread to be had: the callers wait themselves
      }
      return h;
    }();
    return helper;
  }

  void Give(std::shared_ptr<Request> r) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(r));
    }
    ready_.notify_one();
  }

  // A place among the writebacks waiting for the helper, each holding a descriptor of its
  // own: false when they are many already (a disk slower than the writer), so that the
  // waiting ones cannot take the descriptors the program needs.
  bool TakeWritebackPlace() {
    unsigned waiting = writebacks_.load();
    while (waiting < kMostWritebacksWaiting)
      if (writebacks_.compare_exchange_weak(waiting, waiting + 1)) return true;
    return false;
  }
  void GiveWritebackPlaceBack() { writebacks_.fetch_sub(1); }

  void Pause(bool paused) {
    {
      std::lock_guard lock(mutex_);
      paused_ = paused;
    }
    ready_.notify_one();
  }

 private:
  void Serve() {
    for (;;) {
      std::shared_ptr<Request> r;  // the caller's too: it may be gone once told
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !paused_ && !queue_.empty(); });
        r = queue_.front();
        queue_.pop_front();
      }
      r->result = Make(r->call, r->fd, r->offset, r->length);
      r->error = r->result != 0 ? errno : 0;
      if (r->closeAfter) ::close(r->fd);
      if (r->call == Call::Writeback) GiveWritebackPlaceBack();
      r->done.store(1, std::memory_order_release);
      r->done.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::shared_ptr<Request>> queue_;
  std::atomic<unsigned> writebacks_{0};
  bool paused_ = false;  // tests only
};

// Hands the call to the helper; null when there is no helper or no memory to hand it over.
std::shared_ptr<Request> HandOver(Helper& helper, Call call, int fd, off_t offset, off_t length, bool closeAfter) noexcept {
  try {
    auto r = std::make_shared<Request>();
    r->call = call, r->fd = fd, r->offset = offset, r->length = length, r->closeAfter = closeAfter;
    helper.Give(r);
    g_handedOver.fetch_add(1, std::memory_order_relaxed);
    return r;
  } catch (...) {
    return nullptr;
  }
}

Helper* BusyHelper() { return ProcessorsAllBusy() ? Helper::Get() : nullptr; }

}  // namespace

int Fsync(int fd) noexcept {
  Helper* helper = BusyHelper();
  std::shared_ptr<Request> r = helper ? HandOver(*helper, Call::Sync, fd, 0, 0, false) : nullptr;
  if (!r) return Make(Call::Sync, fd, 0, 0);
  const auto until = std::chrono::steady_clock::now() + kKeepProcessor;
  for (unsigned spins = 0; r->done.load(std::memory_order_acquire) == 0;) {
    // Spinning, not yielding: a yield hands the rest of the slice to another program's
    // task sharing this processor; the helper, when woken here, takes the processor itself.
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (++spins % 64 == 0 && std::chrono::steady_clock::now() >= until) {
      r->done.wait(0, std::memory_order_acquire);
      break;
    }
  }
  if (r->result != 0) errno = r->error;
  return r->result;
}

int StartWriteback(int fd, off_t offset, off_t length) noexcept {
  if (length <= 0) return 0;
  // Nobody waits for a writeback to start: the helper starts it on a descriptor of its own
  // (one that shares no lock with the caller's) while the caller goes on, and the disk
  // writes while the work goes on. Starting it can itself take a while (the disk's queue
  // holds back a large table's pages), and the helper sleeps meanwhile, so it needs no
  // processor of the budget; only a budget of one keeps every call on the caller. Its result
  // is not needed: a writeback that does not start leaves the pages to the sync that follows.
  // With many waiting already it is started here, as a sync would wait for it anyway.
  Helper* helper = ThreadBudget() > 1 ? Helper::Get() : nullptr;
  if (helper && helper->TakeWritebackPlace()) {
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const int own = ::open(self, O_RDONLY | O_CLOEXEC);
    if (own >= 0) {
      if (HandOver(*helper, Call::Writeback, own, offset, length, true)) return 0;
      ::close(own);
    }
    helper->GiveWritebackPlaceBack();
  }
  return Make(Call::Writeback, fd, offset, length);
}

unsigned long DiskWaitsHandedOverForTesting() noexcept { return g_handedOver.load(); }

void PauseDiskHelperForTesting(bool paused) noexcept {
  if (Helper* helper = Helper::Get()) helper->Pause(paused);
}

}  // namespace os
