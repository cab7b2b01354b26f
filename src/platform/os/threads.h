#pragma once
// The threads of work done in parallel, from one budget for the whole process.
//
// Every pool of the program (the archive's deflating and reading, the schema check of a
// file's pieces, the print forms' pages laid out and packed) takes its threads here. The
// budget is the processors the process may run on (its CPU affinity), the thread that asks
// counted as one of them: pools working at the same time share it, so that the process never
// runs more threads than processors. TX_THREADS=N sets the budget; TX_THREADS=1 runs every
// parallel path on the thread that asks, so that it can be seen, forced and compared.
//
// A TaskGroup takes threads from the budget as its tasks need them (no more than other
// programs leave free at that moment, ThreadsFreeNow) and gives them back when it is waited
// for. With none free (or when the system refuses a thread) its tasks run on the
// threads it has, or at once on the thread that gives them when it has none: work never waits
// for another pool's threads. Every thread of a group is joined by Wait() and by the
// destructor, whatever happened. A task's failure (an exception) is thrown by Wait() on the
// thread that waits, as one thread running the tasks in the order given would throw it: the
// failure of the first task given that failed; a task given after a failed one may be
// skipped.
//
//   os::TaskGroup group(4);                   // at most 4 threads beside this one
//   for (Piece& p : pieces) group.Run([&p] { Check(p); });
//   group.Wait();                             // this thread helps, then joins; throws a failure
//
//   os::ParallelFor(blocks.size(), 8, [&](std::size_t i, unsigned worker) { Pack(i, buffers[worker]); });
#include <cstddef>
#include <functional>
#include <memory>

namespace os {

// The threads work may use at once, the one that asks included: at least 1.
unsigned ThreadBudget();
// The part of the budget other programs leave free now, at least 1, once FollowSystemLoad
// was called: on a machine whose processors are all busy, work done in parallel costs more
// processor time than on one thread and ends no sooner. The whole budget before that, and
// when TX_THREADS or a test set it.
unsigned ThreadsFreeNow();
// From now on the pools take only the processors other programs leave free (the program
// calls it at its start; tests and benchmarks in one process see every processor free).
void FollowSystemLoad();
// True while the tasks other programs run keep every processor of the process busy, once
// FollowSystemLoad was called (or a test gave the runnable tasks): a thread of this process
// that sleeps now finds its processor taken when it wakes. False on a single processor.
bool ProcessorsAllBusy();
// Sets the budget for tests (0: the process's own again); such a budget is not cut by the
// load unless SetRunnableForTesting gives one.
void SetThreadBudgetForTesting(unsigned threads);
// Sets the system's runnable tasks ThreadsFreeNow sees, for tests (0: the system's own).
void SetRunnableForTesting(unsigned runnable);
// The threads of groups running now beside the threads that gave them work.
unsigned ThreadsInUse();
// The threads of this process running or ready to run now (a preempted one included, one
// that sleeps or waits for the disk not); 0 when the system does not tell.
unsigned OwnThreadsRunningNow();

class TaskGroup {
 public:
  // A group of at most `most` threads beside the thread that gives it work.
  explicit TaskGroup(unsigned most);
  ~TaskGroup();  // waits for the tasks; a failure Wait() did not throw is dropped
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Runs `task` on a thread of the group, starting one while the group and the budget
  // allow; with no thread to be had, runs it here and now.
  void Run(std::function<void()> task);
  // Starts a thread of the group of its own for `task` (a worker that runs until told to
  // stop); false, and `task` not run, when the group or the budget has no thread for it.
  bool Start(std::function<void()> task);
  // Runs the tasks still waiting here, waits for the others and joins the threads; throws
  // the failure of the first task given that failed. The group can be given tasks again.
  void Wait();
  // The threads the group has now.
  unsigned Threads() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs body(i, worker) for every i below n, on this thread and up to `most` - 1 threads of
// the budget; `worker` (below `most`) tells the threads apart, for what each keeps of its
// own (this thread is 0). Throws as a loop on one thread would: the failure of the lowest i
// that failed, and no i above it is begun once that is known.
void ParallelFor(std::size_t n, unsigned most, const std::function<void(std::size_t i, unsigned worker)>& body);

}  // namespace os
