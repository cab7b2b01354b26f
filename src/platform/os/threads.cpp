#include "platform/os/threads.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace os {

namespace {

constexpr unsigned kMostBudget = 1024;
constexpr std::size_t kNone = SIZE_MAX;

std::atomic<unsigned> g_testBudget{0};
std::atomic<unsigned> g_testRunnable{0};
std::atomic<bool> g_followLoad{false};
std::atomic<unsigned> g_inUse{0};  // threads of groups, beside the threads that gave them work

// TX_THREADS=N, when it is set to a count: the budget then stays N whatever the load.
unsigned AskedBudget() {
  static const unsigned asked = [] {
    if (const char* v = std::getenv("TX_THREADS"); v != nullptr && *v != '\0') {
      unsigned n = 0;
      const char* end = v + std::strlen(v);
      auto [at, ec] = std::from_chars(v, end, n);
      if (ec == std::errc() && at == end && n >= 1) return std::min(n, kMostBudget);
    }
    return 0u;
  }();
  return asked;
}

// The processors the process may run on (its CPU affinity).
unsigned AffinityProcessors() {
  static const unsigned processors = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
      return std::min(static_cast<unsigned>(CPU_COUNT(&set)), kMostBudget);
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMostBudget);
  }();
  return processors;
}

unsigned ProcessBudget() {
  const unsigned asked = AskedBudget();
  return asked != 0 ? asked : AffinityProcessors();
}

}  // namespace

unsigned OwnThreadsRunningNow() {
  DIR* dir = ::opendir("/proc/self/task");
  if (dir == nullptr) return 0;
  unsigned running = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    char path[sizeof e->d_name + 8];
    std::snprintf(path, sizeof path, "%s/stat", e->d_name);
    const int fd = ::openat(::dirfd(dir), path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;  // the thread has just ended
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n <= 0) continue;
    // "tid (name) S ...": a name may hold ") ", so the state follows the last ')'.
    const void* paren = ::memrchr(buf, ')', static_cast<std::size_t>(n));
    const char* state = paren ? static_cast<const char*>(paren) + 2 : nullptr;
    if (state && state < buf + n && *state == 'R') ++running;
  }
  ::closedir(dir);
  return running;
}

namespace {

// What runs on the system now: the tasks running or ready to run (the fourth field of
// /proc/loadavg, "running/all"), and how many of them are this process's own threads (0
// when either cannot be read). Read together, at most every 20 ms: pools start their
// threads in bursts.
struct LoadNow {
  unsigned runnable = 0;
  unsigned own = 0;
};

LoadNow ReadLoadNow() {
  using Clock = std::chrono::steady_clock;
  constexpr std::int64_t kNever = INT64_MIN;
  static std::atomic<std::int64_t> readAt{kNever};
  static std::atomic<std::uint64_t> last{0};  // runnable << 32 | own
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
  if (const std::int64_t at = readAt.load(std::memory_order_relaxed); at != kNever && now - at < 20) {
    const std::uint64_t v = last.load(std::memory_order_relaxed);
    return {static_cast<unsigned>(v >> 32), static_cast<unsigned>(v & 0xffffffffu)};
  }
  unsigned running = 0;
  const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n > 0) {
      buf[n] = '\0';
      // "0.52 0.58 0.59 3/1234 5678": the count before the slash.
      const char* slash = std::strchr(buf, '/');
      const char* at = slash;
      while (at && at > buf && at[-1] >= '0' && at[-1] <= '9') --at;
      if (slash && at < slash) std::from_chars(at, slash, running);
    }
  }
  const unsigned own = running != 0 ? OwnThreadsRunningNow() : 0;
  last.store(std::uint64_t{running} << 32 | own, std::memory_order_relaxed);
  readAt.store(now, std::memory_order_relaxed);
  return {running, own};
}

bool TakeThread() {
  const unsigned free = ThreadsFreeNow() - 1;
  unsigned used = g_inUse.load();
  while (used < free)
    if (g_inUse.compare_exchange_weak(used, used + 1)) return true;
  return false;
}

void GiveThread() { g_inUse.fetch_sub(1); }

}  // namespace

unsigned ThreadBudget() {
  const unsigned t = g_testBudget.load();
  return t != 0 ? t : ProcessBudget();
}

namespace {

// The tasks running or ready beside this process's own threads that run now. Any of its own
// that runs is not another program's, whatever it does (the disk helper starting a
// writeback, a pool's thread ending), and a group's thread that waits takes no processor:
// TakeThread counts the threads groups hold against the budget. A test's runnable tasks are
// set beside the thread that asks and the threads of its groups.
unsigned RunningElsewhere() {
  if (const unsigned testRunnable = g_testRunnable.load(); testRunnable != 0) {
    const unsigned own = 1 + g_inUse.load();
    return testRunnable > own ? testRunnable - own : 0;
  }
  const LoadNow load = ReadLoadNow();
  // Without the list of its own threads: the thread that asks and those of its groups.
  const unsigned own = load.own != 0 ? load.own : 1 + g_inUse.load();
  return load.runnable > own ? load.runnable - own : 0;
}

}  // namespace

unsigned ThreadsFreeNow() {
  const unsigned budget = ThreadBudget();
  if (budget <= 1 || AskedBudget() != 0) return budget;
  if (g_testRunnable.load() == 0 && (!g_followLoad.load() || g_testBudget.load() != 0)) return budget;
  const unsigned elsewhere = RunningElsewhere();
  return elsewhere >= budget ? 1 : budget - elsewhere;
}

bool ProcessorsAllBusy() {
  if (g_testRunnable.load() == 0 && !g_followLoad.load()) return false;
  const unsigned processors = g_testBudget.load() != 0 ? g_testBudget.load() : AffinityProcessors();
  return processors > 1 && RunningElsewhere() >= processors;
}

void SetThreadBudgetForTesting(unsigned threads) { g_testBudget.store(std::min(threads, kMostBudget)); }

void SetRunnableForTesting(unsigned runnable) { g_testRunnable.store(runnable); }

void FollowSystemLoad() { g_followLoad.store(true); }

unsigned ThreadsInUse() { return g_inUse.load(); }

struct TaskGroup::Impl {
  unsigned most = 0;
  std::mutex mutex;
  std::condition_variable ready;  // a task waits, or the threads are to stop
  std::condition_variable idle;   // a thread ended a task
  std::deque<std::pair<std::size_t, std::function<void()>>> queue;
  std::vector<std::thread> threads;  // touched by the thread that gives the work only
  std::size_t given = 0;             // the order of the next task
  std::size_t running = 0;           // tasks of the queue that threads run now
  unsigned waiting = 0;              // threads waiting for a task
  bool stop = false;
  std::size_t failedAt = kNone;
  std::exception_ptr failure;

  void RunTask(std::size_t order, std::function<void()>& task) {
    {
      std::lock_guard lock(mutex);
      if (order > failedAt) return;
    }
    try {
      task();
    } catch (...) {
      std::lock_guard lock(mutex);
      if (order < failedAt) {
        failedAt = order;
        failure = std::current_exception();
      }
    }
  }

  void Work() {
    std::unique_lock lock(mutex);
    for (;;) {
      ++waiting;
      ready.wait(lock, [&] { return stop || !queue.empty(); });
      --waiting;
      if (queue.empty()) return;
      auto [order, task] = std::move(queue.front());
      queue.pop_front();
      ++running;
      lock.unlock();
      RunTask(order, task);
      task = nullptr;  // what it holds goes before the task counts as done
      lock.lock();
      --running;
      idle.notify_all();
    }
  }

  bool StartThread(std::function<void()> body) {
    if (threads.size() >= most || !TakeThread()) return false;
    try {
      threads.emplace_back(std::move(body));
    } catch (...) {  // the system has no thread to give
      GiveThread();
      return false;
    }
    return true;
  }

  // Runs here what still waits: the thread that gives the work helps.
  void RunWaiting() {
    for (;;) {
      std::pair<std::size_t, std::function<void()>> item;
      {
        std::lock_guard lock(mutex);
        if (queue.empty()) return;
        item = std::move(queue.front());
        queue.pop_front();
      }
      RunTask(item.first, item.second);
    }
  }

  void JoinAll() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    ready.notify_all();
    for (std::thread& t : threads) {
      t.join();
      GiveThread();
    }
    threads.clear();
    std::lock_guard lock(mutex);
    stop = false;
  }
};

TaskGroup::TaskGroup(unsigned most) : impl_(std::make_unique<Impl>()) { impl_->most = most; }

TaskGroup::~TaskGroup() {
  try {
    Wait();
  } catch (...) {  // the failure of a task nobody asked for
  }
}

void TaskGroup::Run(std::function<void()> task) {
  Impl& m = *impl_;
  const std::size_t order = m.given++;
  bool wantThread = false;
  {
    std::lock_guard lock(m.mutex);
    m.queue.emplace_back(order, std::move(task));
    wantThread = m.waiting < m.queue.size();
  }
  if (wantThread) m.StartThread([&m] { m.Work(); });
  if (m.threads.empty())
    m.RunWaiting();
  else
    m.ready.notify_one();
}

bool TaskGroup::Start(std::function<void()> task) {
  Impl& m = *impl_;
  const std::size_t order = m.given;
  if (!m.StartThread([&m, order, task = std::move(task)]() mutable { m.RunTask(order, task); })) return false;
  ++m.given;
  return true;
}

void TaskGroup::Wait() {
  Impl& m = *impl_;
  m.RunWaiting();
  {
    std::unique_lock lock(m.mutex);
    m.idle.wait(lock, [&] { return m.running == 0 && m.queue.empty(); });
  }
  m.JoinAll();
  std::exception_ptr failure;
  {
    std::lock_guard lock(m.mutex);
    failure = std::exchange(m.failure, nullptr);
    m.failedAt = kNone;
  }
  if (failure) std::rethrow_exception(failure);
}

unsigned TaskGroup::Threads() const { return static_cast<unsigned>(impl_->threads.size()); }

void ParallelFor(std::size_t n, unsigned most, const std::function<void(std::size_t i, unsigned worker)>& body) {
  if (n == 0) return;
  const auto workers = static_cast<unsigned>(std::min<std::size_t>(std::max(most, 1u), n));
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> firstFailed{kNone};
  std::mutex mutex;
  std::exception_ptr failure;
  auto loop = [&](unsigned worker) {
    for (std::size_t i = next++; i < n && i < firstFailed.load(); i = next++) {
      try {
        body(i, worker);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (i < firstFailed.load()) {
          firstFailed.store(i);
          failure = std::current_exception();
        }
      }
    }
  };
  {
    TaskGroup group(workers - 1);
    for (unsigned w = 1; w < workers; ++w)
      if (!group.Start([&loop, w] { loop(w); })) break;
    loop(0);
    group.Wait();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace os
