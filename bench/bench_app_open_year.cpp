// Opening a year of 20 000 and 100 000 accounts: the main window opens sps_ls.dbf, builds
// its index tags, counts the selection and shows the first page of the grid. peak_MB is
// the memory the opening added at its highest point, table_MB the size of sps_ls.dbf.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "app/Spisok_ls.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "support/fixture.h"
#include "support/peak_memory.h"

namespace {

namespace fs = std::filesystem;

fs::path MakeProgramFolder(int accounts) {
  fs::path dir = benchfixture::NewProgramFolder(tx::Format("open-%i", accounts));
  benchfixture::WriteAccounts(dir / "2024", accounts, benchfixture::MixedSurname, [](dbf::Table& t, int i) {
    t.FieldByName("KAT_PAY").SetAsString("НР");
    t.FieldByName("PRIZ").SetAsBoolean(i % 10 == 0);
  });
  return dir;
}

void BM_OpenYear(benchmark::State& state) {
  fs::path saved = fs::current_path();
  fs::path dir = MakeProgramFolder(static_cast<int>(state.range(0)));
  double peak = 0;
  for (auto _ : state) {
    benchmem::PeakMemory mem;
    benchfixture::OpenYear(dir, 2024);
    std::string page;
    for (int r = 0; r < 20; ++r) page += MainWindow->DBGridEh1->CellText(r, 2);
    benchmark::DoNotOptimize(page);
    state.PauseTiming();
    peak = std::max(peak, mem.GrowthMB());
    vcl::App().DestroyForms();
    state.ResumeTiming();
  }
  state.counters["table_MB"] = static_cast<double>(fs::file_size(dir / "2024" / "sps_ls.dbf")) / (1024.0 * 1024.0);
  state.counters["peak_MB"] = peak;
  fs::current_path(saved);
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenYear)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
