#include "platform/report/split.h"

#include "platform/os/threads.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace report {

namespace {

constexpr unsigned kMostThreads = 64;

// "1 поток", "3 потока", "5 потоков": the word after a count, as Russian wants it.
std::string Counted(std::size_t n, const char* one, const char* few, const char* many) {
  const std::size_t tens = n % 100, units = n % 10;
  const char* word = (tens >= 11 && tens <= 14) ? many : units == 1 ? one : (units >= 2 && units <= 4) ? few : many;
  return std::to_string(n) + " " + word;
}

std::string Reason(SplitWhy why, const std::string& detail) {
  switch (why) {
    case SplitWhy::Split: return "";
    case SplitWhy::NotAllowed: return "программа не разрешила печать на нескольких потоках";
    case SplitWhy::OneThreadAsked: return "так задано в TX_PRINT_THREADS";
    case SplitWhy::OneProcessor: return "у машины один процессор";
    case SplitWhy::ProcessorsBusy: return "остальные процессоры заняты другими программами";
    case SplitWhy::NotOneSection: return "в шаблоне не один бэнд MasterData";
    case SplitWhy::NotOneDataSet: return "шаблон читает не один набор данных (не считая бэндов DetailData)";
    case SplitWhy::PagesInFlow: return "число страниц (PAGES) влияет на раскладку";
    case SplitWhy::FewRestarts:
      return "мест для разреза " + detail + ", нужно не меньше " + std::to_string(kMinRestarts);
    case SplitWhy::NoRows: return "набор данных не отдает строк другим потокам: " + detail;
    case SplitWhy::RowsDiffer: return "строки набора данных не те, что при подсчете страниц";
    case SplitWhy::NameNotAnswered: return "программа не ответила заранее на имя " + detail;
    case SplitWhy::NoThread: return "не удалось запустить ни одного потока";
    case SplitWhy::Declined: return "поток встретил то, что делается только в основном потоке: " + detail;
    case SplitWhy::FlowDiffers: return "часть отчета легла на страницы иначе, чем при подсчете: " + detail;
  }
  return "";
}

std::function<void(std::size_t)>& Hook() {
  static std::function<void(std::size_t)> hook;
  return hook;
}

}  // namespace

ThreadCount PrintThreads() {
  if (const char* v = std::getenv("TX_PRINT_THREADS"); v && *v) {
    unsigned n = 0;
    const char* end = v + std::strlen(v);
    auto [at, ec] = std::from_chars(v, end, n);
    if (ec == std::errc() && at == end && n >= 1 && n <= kMostThreads) return {n, true};
  }
  const unsigned free = os::ThreadsFreeNow();
  return {std::min(free, kDefaultMaxThreads), false, free < 2 && os::ThreadBudget() > 1};
}

std::size_t NextPartRestarts(std::size_t madeBytes, std::size_t madeRestarts) {
  if (madeRestarts == 0) return kFirstRestarts;
  return std::clamp<std::size_t>(kPartBytes * madeRestarts / std::max<std::size_t>(madeBytes, 1), 1, 256);
}

std::size_t PartRoom(std::size_t madeBytes, std::size_t madeRestarts, std::size_t restarts) {
  return madeRestarts == 0 ? 0 : madeBytes / madeRestarts * restarts * 9 / 8;
}

std::string SplitPlan::Text() const {
  if (Split()) return Counted(threads, "поток", "потока", "потоков") + ", " + Counted(parts, "часть", "части", "частей");
  return "один поток: " + Reason(why, detail);
}

SplitPlan PlanSplit(const FormShape& shape) {
  SplitPlan plan;
  auto one = [&](SplitWhy why, std::string detail = {}) {
    plan.OneThread(why, std::move(detail));
    return plan;
  };
  if (!shape.allowed) return one(SplitWhy::NotAllowed);
  if (shape.threads.threads <= 1)
    return one(shape.threads.switched ? SplitWhy::OneThreadAsked
               : shape.threads.busy   ? SplitWhy::ProcessorsBusy
                                      : SplitWhy::OneProcessor);
  if (shape.sections != 1) return one(SplitWhy::NotOneSection);
  if (shape.dataSets != 1) return one(SplitWhy::NotOneDataSet);
  if (shape.pagesInFlow) return one(SplitWhy::PagesInFlow);
  if (shape.restarts && *shape.restarts < kMinRestarts) return one(SplitWhy::FewRestarts, std::to_string(*shape.restarts));
  if (shape.rowsRefused && !shape.rowsRefused->empty()) return one(SplitWhy::NoRows, *shape.rowsRefused);
  if (shape.rowsDiffer) return one(SplitWhy::RowsDiffer);
  if (shape.nameRefused && !shape.nameRefused->empty()) return one(SplitWhy::NameNotAnswered, *shape.nameRefused);
  plan.threads = shape.threads.threads;
  plan.why = SplitWhy::Split;
  return plan;
}

void LogSplit(const std::string& form, const SplitPlan& plan) {
  const char* v = std::getenv("TX_PRINT_LOG");
  if (!v || !*v || std::strcmp(v, "0") == 0) return;
  const std::string line = "печать " + form + ": " + plan.Text() + "\n";
  std::fputs(line.c_str(), stderr);
}

namespace testing {
void SetWorkerHook(std::function<void(std::size_t)> hook) { Hook() = std::move(hook); }
const std::function<void(std::size_t)>& WorkerHook() { return Hook(); }
}  // namespace testing

}  // namespace report
