#include <benchmark/benchmark.h>

#include "platform/text/codepage.h"
#include "platform/text/format.h"

static void BM_DecodeCp866Field(benchmark::State& state) {
  std::string field = tx::ToCp866("Иванов                        ");
  for (auto _ : state) benchmark::DoNotOptimize(tx::FromCp866(field));
}
BENCHMARK(BM_DecodeCp866Field);

static void BM_FormatFilter(benchmark::State& state) {
  double ident = 1234.56;
  for (auto _ : state) benchmark::DoNotOptimize(tx::Format("Ident==%15.2f", ident));
}
BENCHMARK(BM_FormatFilter);
