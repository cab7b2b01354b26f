#include "platform/os/threads.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/disk_wait.h"

namespace {

class OsThreads : public ::testing::Test {
 protected:
  void TearDown() override {
    os::SetThreadBudgetForTesting(0);
    os::SetRunnableForTesting(0);
    EXPECT_EQ(os::ThreadsInUse(), 0u) << "a thread was not given back";
  }
};

// Every index runs once; a budget of one keeps all of them on the calling thread, a larger
// one uses other threads too, never more than the budget allows.
TEST_F(OsThreads, ParallelForRunsEveryIndexOnceWithinTheBudget) {
  for (unsigned budget : {1u, 2u, 4u}) {
    os::SetThreadBudgetForTesting(budget);
    std::vector<std::atomic<int>> runs(500);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<unsigned> most{0};
    os::ParallelFor(runs.size(), 8, [&](std::size_t i, unsigned worker) {
      EXPECT_LT(worker, 8u);
      ++runs[i];
      most = std::max(most.load(), os::ThreadsInUse());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    });
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "index " << i;
    EXPECT_LE(threads.size(), budget);
    EXPECT_LE(most.load(), budget - 1);
    if (budget == 1) {
      EXPECT_EQ(*threads.begin(), std::this_thread::get_id());
    }
    if (budget == 4) {
      EXPECT_GT(threads.size(), 1u);
    }
  }
}

// The failure thrown is that of the lowest index, as a loop would throw it; on one thread the
// indices after it are not run.
TEST_F(OsThreads, ParallelForThrowsTheFailureOfTheLowestIndex) {
  for (unsigned budget : {1u, 4u}) {
    os::SetThreadBudgetForTesting(budget);
    std::atomic<std::size_t> after{0};
    try {
      os::ParallelFor(2000, 4, [&](std::size_t i, unsigned) {
        if (i == 300 || i == 301 || i == 1500) throw std::runtime_error("index " + std::to_string(i));
        if (i > 300) ++after;
      });
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "index 300") << budget;
    }
    if (budget == 1) {
      EXPECT_EQ(after.load(), 0u);
    }
  }
}

// Two pools at once share the budget: the second gets no thread while the first holds them
// all, and its tasks run on the thread that gives them.
TEST_F(OsThreads, PoolsShareOneBudget) {
  os::SetThreadBudgetForTesting(3);
  std::atomic<bool> release{false};
  std::atomic<int> started{0};
  os::TaskGroup first(8);
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(first.Start([&] {
      ++started;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
  EXPECT_FALSE(first.Start([] {})) << "more threads than the budget";
  EXPECT_EQ(os::ThreadsInUse(), 2u);

  os::TaskGroup second(8);
  std::thread::id ranOn;
  second.Run([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(second.Threads(), 0u);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  second.Wait();

  release = true;
  first.Wait();
  EXPECT_EQ(started.load(), 2);
  EXPECT_EQ(os::ThreadsInUse(), 0u);
}

// Processors other programs keep busy are no part of the budget: with every one of them
// busy a pool gets no thread and its work runs on the thread that gives it; with some free
// it gets those. The process's own threads are not counted as others.
TEST_F(OsThreads, ThePoolsTakeOnlyTheProcessorsOtherProgramsLeaveFree) {
  os::SetThreadBudgetForTesting(8);
  EXPECT_EQ(os::ThreadsFreeNow(), 8u) << "a test budget stands without a load given";
  os::SetRunnableForTesting(1 + 8);  // this thread and eight programs at work
  EXPECT_EQ(os::ThreadsFreeNow(), 1u);
  std::set<std::thread::id> threads;
  os::ParallelFor(64, 8, [&](std::size_t, unsigned) { threads.insert(std::this_thread::get_id()); });
  EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
  os::TaskGroup none(4);
  EXPECT_FALSE(none.Start([] {}));

  os::SetRunnableForTesting(1 + 5);  // three processors free
  EXPECT_EQ(os::ThreadsFreeNow(), 3u);
  std::atomic<bool> release{false};
  os::TaskGroup group(8);
  ASSERT_TRUE(group.Start([&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }));
  // The group's running thread is this process's own: the others still leave three.
  os::SetRunnableForTesting(1 + 1 + 5);
  EXPECT_EQ(os::ThreadsFreeNow(), 3u);
  ASSERT_TRUE(group.Start([&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }));
  os::SetRunnableForTesting(1 + 2 + 5);
  EXPECT_EQ(os::ThreadsFreeNow(), 3u);
  EXPECT_FALSE(group.Start([] {})) << "more threads than the free processors";
  release = true;
  group.Wait();
}

// This process's own threads that run (a preempted one too) are told apart from those that
// sleep, so that neither counts as another program's work: the disk helper starting a
// writeback made a pool take one processor fewer than other programs left free.
TEST_F(OsThreads, OwnThreadsThatRunAreToldApartFromThoseThatSleep) {
  auto settlesAt = [](unsigned want) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    unsigned now = os::OwnThreadsRunningNow();
    while (now != want && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      now = os::OwnThreadsRunningNow();
    }
    return now;
  };
  const unsigned alone = os::OwnThreadsRunningNow();
  ASSERT_GE(alone, 1u) << "the thread that asks runs";
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<bool> stop{false};
  std::atomic<int> asleep{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      std::unique_lock lock(mutex);
      ++asleep;
      wake.wait(lock, [&] { return stop.load(); });
    });
  while (asleep < 3) std::this_thread::yield();
  EXPECT_EQ(settlesAt(alone), alone) << "a sleeping thread is counted";
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&] {
      while (!stop) {
      }
    });
  EXPECT_EQ(settlesAt(alone + 2), alone + 2) << "a spinning thread is not counted";
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  wake.notify_all();
  for (auto& t : threads) t.join();
}

// While every processor has another program's work, a sync is handed to the helper thread
// and its result, or its failure with errno, comes back as the call's own; with a processor
// free the sync is made where it is asked. A writeback is always started by the helper,
// nobody waiting for it, except with a budget of one.
TEST_F(OsThreads, ASyncIsMadeBesideOnlyWhileEveryProcessorIsBusyAndAWritebackAlways) {
  os::SetThreadBudgetForTesting(4);
  struct Load {
    unsigned runnable;
    bool allBusy;
  };
  for (const Load& load : {Load{1 + 3, false}, Load{1 + 4, true}, Load{1 + 40, true}}) {
    os::SetRunnableForTesting(load.runnable);
    EXPECT_EQ(os::ProcessorsAllBusy(), load.allBusy) << load.runnable;
  }
  os::SetThreadBudgetForTesting(1);
  EXPECT_FALSE(os::ProcessorsAllBusy()) << "one processor: nothing to keep";

  char name[] = "/tmp/disk_wait_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::unlink(name);
  ASSERT_EQ(::write(fd, "row", 3), 3);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  struct Case {
    unsigned budget;
    bool busy;
    unsigned long handedOver;
  };
  for (const Case& c : {Case{4, true, 4}, Case{4, false, 1}, Case{1, false, 0}}) {
    os::SetThreadBudgetForTesting(c.budget);
    os::SetRunnableForTesting(c.busy ? 1 + 8 : 1);
    const unsigned long before = os::DiskWaitsHandedOverForTesting();
    EXPECT_EQ(os::Fsync(fd), 0);
    EXPECT_EQ(os::StartWriteback(fd, 0, 3), 0);
    errno = 0;
    EXPECT_EQ(os::Fsync(pipeEnds[0]), -1);
    EXPECT_EQ(errno, EINVAL) << "a pipe cannot be synced";
    errno = 0;
    EXPECT_EQ(os::Fsync(-1), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(os::DiskWaitsHandedOverForTesting() - before, c.handedOver) << c.budget << (c.busy ? " busy" : "");
  }
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  ::close(fd);
}

// A disk slower than the program: the writebacks waiting for the helper are few, each with
// its own descriptor, and the others are started where they are asked; none is lost.
TEST_F(OsThreads, WritebacksWaitingForTheHelperHoldFewDescriptors) {
  os::SetThreadBudgetForTesting(4);
  os::SetRunnableForTesting(1);
  auto descriptors = [] {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
      while (::readdir(d)) ++n;
      ::closedir(d);
    }
    return n;
  };
  char name[] = "/tmp/disk_wait_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::unlink(name);
  ASSERT_EQ(::write(fd, "rows", 4), 4);
  const int before = descriptors();
  const unsigned long handedBefore = os::DiskWaitsHandedOverForTesting();
  struct Paused {
    Paused() { os::PauseDiskHelperForTesting(true); }
    ~Paused() { os::PauseDiskHelperForTesting(false); }
  };
  std::optional<Paused> paused(std::in_place);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(os::StartWriteback(fd, 0, 4), 0);
  const unsigned long handed = os::DiskWaitsHandedOverForTesting() - handedBefore;
  EXPECT_GE(handed, 1u);
  EXPECT_LE(handed, 8u);
  EXPECT_LE(descriptors() - before, 8);
  paused.reset();
  // Once the helper has made them, their descriptors are closed and it takes new ones.
  for (int tries = 0; descriptors() > before && tries < 5000; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(descriptors(), before);
  const unsigned long again = os::DiskWaitsHandedOverForTesting();
  EXPECT_EQ(os::StartWriteback(fd, 0, 4), 0);
  EXPECT_EQ(os::DiskWaitsHandedOverForTesting() - again, 1u);
  ::close(fd);
}

// A group's failure comes out of Wait on the waiting thread, the first task given that failed;
// the group is joined however its owner's work ends, also by an exception of its own.
TEST_F(OsThreads, AGroupIsJoinedAndItsFailureThrownByWait) {
  os::SetThreadBudgetForTesting(4);
  {
    os::TaskGroup group(3);
    std::atomic<int> done{0};
    for (int i = 0; i < 50; ++i)
      group.Run([&, i] {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (i == 7 || i == 30) throw std::runtime_error("task " + std::to_string(i));
        ++done;
      });
    try {
      group.Wait();
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "task 7");
    }
    EXPECT_EQ(group.Threads(), 0u);
    // The group takes work again after a failure.
    group.Run([&] { ++done; });
    group.Wait();
  }
  EXPECT_EQ(os::ThreadsInUse(), 0u);

  std::atomic<int> ran{0};
  try {
    os::TaskGroup group(3);
    for (int i = 0; i < 20; ++i)
      group.Run([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++ran;
      });
    throw std::logic_error("the owner's own fault");
  } catch (const std::logic_error&) {
  }
  EXPECT_EQ(ran.load(), 20);
  EXPECT_EQ(os::ThreadsInUse(), 0u);
}

}  // namespace
