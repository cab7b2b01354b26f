// One card added ("Добавить", the dialog KadrPn answered OK) to a year of 10 000 and of
// 100 000 accounts, each with a service period: the time of an add and the memory it adds at
// its peak (peak_MB). An add should cost the same at any size of the year: the time at
// 100 000 within 10 % of the time at 10 000 (compare the medians of
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/Spisok_ls.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "support/fixture.h"
#include "support/peak_memory.h"

namespace {

namespace fs = std::filesystem;

fs::path MakeProgramFolder(int accounts) {
  return benchfixture::ProgramFolderOfPeriods(tx::Format("card-add-%i", accounts), accounts);
}

void BM_AddCard(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  benchfixture::OpenedYear year(MakeProgramFolder(accounts), 2024);
  auto& h = *vcl::App().Headless();
  double peak = 0;
  for (auto _ : state) {
    benchmem::PeakMemory mem;
    benchfixture::CommandWatch watch;
    h.QueueDialog("KadrPn", vcl::DialogAnswer::Ok({}));
    vcl::Guarded([] { MainWindow->N17Click(); });
    watch.Check(state);
    peak = std::max(peak, mem.GrowthMB());
  }
  state.counters["accounts"] = accounts;
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_AddCard)->ArgName("accounts")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
