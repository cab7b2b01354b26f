#include "platform/os/threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdint>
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
std::atomic<unsigned> g_inUse{0};  // threads of groups, beside the threads that gave them work

unsigned ProcessBudget() {
  static const unsigned budget = [] {
    if (const char* v = std::getenv("TX_THREADS"); v != nullptr && *v != '\0') {
      unsigned n = 0;
      const char* end = v + std::strlen(v);
      auto [at, ec] = std::from_chars(v, end, n);
      if (ec == std::errc() && at == end && n >= 1) return std::min(n, kMostBudget);
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
      return std::min(static_cast<unsigned>(CPU_COUNT(&set)), kMostBudget);
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMostBudget);
  }();
  return budget;
}

bool TakeThread() {
  const unsigned free = ThreadBudget() - 1;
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

void SetThreadBudgetForTesting(unsigned threads) { g_testBudget.store(std::min(threads, kMostBudget)); }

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
