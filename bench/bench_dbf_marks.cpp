// What marking accounts costs the disk: "Выделение / Все" and then "Ивертирование выделения"
// over a year of 100 000 accounts (every other one marked at the start), each given as a user
// gives it (menu, the command's end syncs the files). Counters per round of both commands:
//   write_MB     bytes this process caused to be written to the disk (/proc/self/io write_bytes:
//                a page counts each time it is made dirty again)
//   wchar_MB     bytes handed to write calls (/proc/self/io wchar)
//   writes       table writes the engine made (dbf::testing::WritesSoFar)
//   table_MB     the size of the account table, for scale
// Run from build/: bench/bench_dbf_marks --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "app/Spisok_ls.h"
#include "platform/dbf/sharing.h"
#include "platform/vcl/menus.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kYear = 2018;

struct Io {
  double writeBytes = 0, wchar = 0;
};

Io ReadIo() {
  Io io;
  std::ifstream in("/proc/self/io");
  std::string key;
  double value = 0;
  while (in >> key >> value) {
    if (key == "write_bytes:") io.writeBytes = value;
    if (key == "wchar:") io.wchar = value;
  }
  return io;
}

void BM_MarkAllThenInvert(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  fs::path dir = benchfixture::NewProgramFolder("marks");
  benchfixture::WriteAccounts(dir / std::to_string(kYear), accounts, benchfixture::NumberedSurname,
                              [](dbf::Table& t, int i) { t.FieldByName("PRIZ").SetAsBoolean(i % 2 == 0); });
  const fs::path table = dir / std::to_string(kYear) / "sps_ls.dbf";
  benchfixture::OpenedYear year(dir, kYear);
  vcl::MenuItem* all = MainWindow->Find<vcl::MenuItem>("N54");
  vcl::MenuItem* invert = MainWindow->Find<vcl::MenuItem>("N158");
  double writeMB = 0, wcharMB = 0, writes = 0;
  int rounds = 0;
  for (auto _ : state) {
    const benchfixture::CommandWatch watch;
    const Io before = ReadIo();
    const long w = dbf::testing::WritesSoFar();
    all->UserClick();
    invert->UserClick();
    const Io after = ReadIo();
    writes += static_cast<double>(dbf::testing::WritesSoFar() - w);
    writeMB += (after.writeBytes - before.writeBytes) / 1e6;
    wcharMB += (after.wchar - before.wchar) / 1e6;
    ++rounds;
    watch.Check(state);
    // Back to every other account marked is not needed: "Все" marks every account again.
  }
  state.counters["write_MB"] = writeMB / rounds;
  state.counters["wchar_MB"] = wcharMB / rounds;
  state.counters["writes"] = writes / rounds;
  state.counters["table_MB"] = static_cast<double>(fs::file_size(table)) / 1e6;
}
BENCHMARK(BM_MarkAllThenInvert)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
