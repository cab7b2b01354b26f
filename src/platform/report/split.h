#pragma once
// Laying one print form out on several threads ("the split"), kept in one place: whether a
// form is split and, when not, why (PlanSplit); how many threads a print may take
// (PrintThreads, with the switch that forces one); and the one primitive those threads run
// in (InOrder). Nothing else in the report engine starts a thread for laying pages out.
//
// A form is split only where its pages come out as on one thread: the engine counts the
// pages first, noting the rows where the outermost group opens a page, or, in a form
// without groups, where a row of the master band does ("restarts"), with the totals and
// counters as they stood there; threads lay the pages out from there and the calling
// thread adds them in order. Whatever a thread
// cannot do as the calling thread would gives the form back to the calling thread, and the
// report records why (Report::LastSplit).
//
// Switches, read at every preparation:
//   TX_PRINT_THREADS=N   lay a form out on at most N threads, the calling one included
//                        (1 to 64, whatever the processors); 1 keeps every form on the
//                        calling thread. Unset or not such a number: the process's thread
//                        budget (os::ThreadBudget, TX_THREADS), at most kDefaultMaxThreads.
//                        Either way the workers are threads of that budget.
//   TX_PRINT_LOG=1       every preparation writes one line to stderr: the form, and the
//                        threads that made it or why it stayed on one (SplitPlan::Text).
//
// Errors: a failure on a worker thread (a report::Error, a dbf::Error, std::bad_alloc, any
// exception) is thrown on the calling thread, as it is: one met laying rows out in the
// order of the rows (the first one thread would meet), one met cutting a part at once. It
// never ends the program.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/threads.h"

namespace report {

// --- threads -------------------------------------------------------------------------------

constexpr unsigned kDefaultMaxThreads = 5;  // the calling thread and at most four workers

struct ThreadCount {
  unsigned threads = 1;   // the calling thread included
  bool switched = false;  // TX_PRINT_THREADS chose it, not the processors
  bool busy = false;      // other programs keep the other processors busy now
};

// The threads a print may take now (see TX_PRINT_THREADS above).
ThreadCount PrintThreads();

// --- the plan ------------------------------------------------------------------------------

// Why a form stays on one thread; Split when it does not.
enum class SplitWhy {
  Split,
  NotAllowed,       // the program has not allowed it (Report::AllowParallelPreparation)
  OneThreadAsked,   // TX_PRINT_THREADS=1
  OneProcessor,
  ProcessorsBusy,   // other programs keep the other processors busy
  NotOneSection,    // not one MasterData band
  NotOneDataSet,    // the template reads a data set other than the master's and its details'
  PagesInFlow,      // PAGES in a condition, a key or a stretching text: the count is not the write's
  FewRestarts,      // fewer than kMinRestarts places to cut
  NoRows,           // the data set gives no rows to other threads (detail: its reason)
  RowsDiffer,       // the rows it gives are not those the count walked
  NameNotAnswered,  // the program failed to answer a name beforehand (detail: the name)
  NoThread,         // no thread could be started
  Declined,         // a thread met what only the calling thread may do (detail: what)
  FlowDiffers,      // a part of the form ended elsewhere than the count said (detail: where)
};

// Fewer places to cut than this: the threads would cost more than they give.
constexpr std::size_t kMinRestarts = 64;

// --- cutting ---------------------------------------------------------------------------------
//
// A split form is cut into parts as threads take them, each about kPartBytes of page text by
// the text the parts before made a restart: every thread stays busy, and the pages waiting
// for their turn stay few whether a restart starts a page of one person or of twenty.

constexpr std::size_t kFirstRestarts = 4;  // a part before the text of a restart is known
constexpr std::size_t kPartBytes = 128u << 10;

// The restarts the next part spans, after parts spanning `madeRestarts` made `madeBytes`.
std::size_t NextPartRestarts(std::size_t madeBytes, std::size_t madeRestarts);
// The page text to make room for in a part of `restarts`, by the parts made before.
std::size_t PartRoom(std::size_t madeBytes, std::size_t madeRestarts, std::size_t restarts);

// What is known of a form when its way is planned. The engine asks the plan at each step as
// it learns more: before the count (the template), after it (the restarts), after asking
// the data set for its rows and the program for its names.
struct FormShape {
  bool allowed = false;  // the program's promise (Report::AllowParallelPreparation)
  ThreadCount threads;
  std::size_t sections = 0;  // MasterData bands
  // Data sets the template reads: the master's, and those of its DetailData bands read
  // only in those bands (each walked whole by every thread), count as one.
  std::size_t dataSets = 0;
  bool pagesInFlow = false;
  std::optional<std::size_t> restarts;   // once the pages are counted
  std::optional<std::string> rowsRefused;  // once the rows were asked: empty if given, else why not
  bool rowsDiffer = false;
  std::optional<std::string> nameRefused;  // once the names were asked: empty if all, else the name
};

// The way of one preparation: the threads that lay its pages out and, on one, why.
struct SplitPlan {
  unsigned threads = 1;  // the calling thread included
  SplitWhy why = SplitWhy::NotAllowed;
  std::string detail;    // what NoRows, NameNotAnswered, Declined and FlowDiffers name
  std::size_t parts = 0;  // the parts a split form was made of

  bool Split() const { return why == SplitWhy::Split; }
  // Gives the form back to one thread.
  void OneThread(SplitWhy w, std::string d = {}) {
    threads = 1, why = w, detail = std::move(d), parts = 0;
  }
  // "5 потоков, 37 частей" or "один поток: <why>", in the words of the log.
  std::string Text() const;
};

// The one place that decides: the first rule the shape breaks, or Split with its threads.
SplitPlan PlanSplit(const FormShape& shape);

// Writes the plan of form `form` to stderr when TX_PRINT_LOG asks for it.
void LogSplit(const std::string& form, const SplitPlan& plan);

// --- the primitive ---------------------------------------------------------------------------

namespace testing {
// Called on the thread that cuts each job, before it does (jobs numbered from 1), where cutting
// allocates: a test throws from it to see what a failure there gives. Empty: nothing.
// Set it only while no form is being prepared.
void SetWorkerHook(std::function<void(std::size_t job)> hook);
const std::function<void(std::size_t)>& WorkerHook();
}  // namespace testing

// Jobs made on worker threads and taken on the calling thread in the order they were cut.
//
// Up to `workers` threads are started (those the process's thread budget or the system has
// none for are left out). Each makes itself
// a maker (`worker`, once on its thread), then in turn cuts the next job (`cut`, under the
// primitive's lock; false when none is left) and makes it with its maker (false when no
// later job is worth making). Meanwhile the calling thread runs `here` (its own part, false to stop)
// and then hands each job in order to `take` (false to stop); while the next job is being
// made, it cuts and makes a later one itself, with a maker of its own; `made` counts a job made,
// under the lock, for the cutting of later ones. At most `ahead` jobs wait made beyond the
// one taken.
//
// Run returns Done when every job was taken, Stopped when here or take said stop, NoWorker
// when no thread started (nothing was run). A job whose make threw is thrown here at its
// turn; a failure outside a job (making the maker, cutting) at once. The workers have
// stopped and been joined whenever Run returns or throws.
template <class Job>
class InOrder {
 public:
  using Maker = std::function<bool(Job&)>;
  struct Steps {
    std::function<Maker()> worker;
    std::function<bool(Job&)> cut;
    std::function<void(const Job&)> made;
    std::function<bool()> here;
    std::function<bool(Job&)> take;
  };
  enum class End { Done, Stopped, NoWorker };

  static End Run(std::size_t workers, std::size_t ahead, const Steps& steps);
};

template <class Job>
typename InOrder<Job>::End InOrder<Job>::Run(std::size_t workers, std::size_t ahead, const Steps& s) {
  struct Slot {
    Job job;
    std::exception_ptr error;
    bool done = false;
  };
  std::deque<Slot> jobs;  // elements stay where they are as jobs are added
  std::mutex mutex;
  std::condition_variable room, ready;
  bool stop = false, allCut = false;
  std::size_t taken = 0;
  std::exception_ptr failure;  // outside a job

  // Under the lock: the next job cut into a slot of its own, or null when none is left.
  auto cutNext = [&]() -> Slot* {
    if (const auto& hook = testing::WorkerHook()) hook(jobs.size() + 1);
    jobs.emplace_back();
    if (s.cut(jobs.back().job)) {
      ready.notify_all();  // the calling thread may make a later one meanwhile
      return &jobs.back();
    }
    jobs.pop_back();
    allCut = true;
    ready.notify_all();
    room.notify_all();
    return nullptr;
  };
  // Makes a job cut by cutNext, outside the lock, and tells the calling thread.
  auto makeInto = [&](Maker& make, Slot* slot) {
    bool more = true;
    try {
      more = make(slot->job);
    } catch (...) {
      slot->error = std::current_exception();
      more = false;
    }
    std::lock_guard lock(mutex);
    slot->done = true;
    if (s.made) s.made(slot->job);
    if (!more) {
      stop = true;
      room.notify_all();
    }
    ready.notify_all();
  };

  auto work = [&] {
    try {
      Maker make = s.worker();
      for (;;) {
        Slot* held = nullptr;
        {
          std::unique_lock lock(mutex);
          room.wait(lock, [&] { return stop || allCut || jobs.size() < taken + ahead; });
          if (stop || allCut) return;
          if (!(held = cutNext())) return;
        }
        makeInto(make, held);
      }
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!failure) failure = std::current_exception();
      stop = true;
      room.notify_all();
      ready.notify_all();
    }
  };

  // The workers, threads of the process's budget, stop and are joined however the run ends.
  os::TaskGroup pool(static_cast<unsigned>(workers));
  struct Joiner {
    os::TaskGroup& pool;
    std::mutex& mutex;
    std::condition_variable& room;
    bool& stop;
    ~Joiner() {
      {
        std::lock_guard lock(mutex);
        stop = true;
      }
      room.notify_all();
      try {
        pool.Wait();
      } catch (...) {  // a worker lets nothing out: its failure is in `failure`
      }
    }
  } joiner{pool, mutex, room, stop};
  for (std::size_t i = 0; i < workers; ++i)
    if (!pool.Start(work)) break;  // the threads there are will do
  if (pool.Threads() == 0) return End::NoWorker;
  if (!s.here()) return End::Stopped;
  // While the next job to take is being made, the calling thread makes a later one, with a
  // maker of its own: with one worker it would otherwise only wait for it. The next job
  // itself is left to the workers to cut, so that a split form is always laid out on them
  // too, however late they start.
  std::optional<Maker> own;
  for (std::size_t i = 0;; ++i) {
    Slot* held = nullptr;
    for (;;) {
      Slot* mine = nullptr;
      {
        std::unique_lock lock(mutex);
        auto turn = [&] { return failure || (i < jobs.size() && jobs[i].done) || ((allCut || stop) && i >= jobs.size()); };
        auto canMake = [&] { return i < jobs.size() && !stop && !allCut && jobs.size() < taken + ahead; };
        ready.wait(lock, [&] { return turn() || canMake(); });
        if (!turn()) {
          if (!own) {
            lock.unlock();
            own = s.worker();  // a failure here is thrown at once, as a worker's would be
            continue;
          }
          mine = cutNext();
        } else {
          if (i < jobs.size() && jobs[i].done) {
            held = &jobs[i];
          } else if (failure) {
            std::rethrow_exception(failure);
          } else {
            return allCut ? End::Done : End::Stopped;
          }
        }
      }
      if (held) break;
      if (mine) makeInto(*own, mine);
    }
    if (held->error) std::rethrow_exception(held->error);
    if (!s.take(held->job)) return End::Stopped;
    {
      std::lock_guard lock(mutex);
      taken = i + 1;
    }
    room.notify_all();
  }
}

}  // namespace report
