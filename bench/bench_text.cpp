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

// The texts of a person block: amounts, counters and names in XML tags.
static void BM_FormatPersonBlock(benchmark::State& state) {
  int row = 0;
  for (auto _ : state) {
    ++row;
    benchmark::DoNotOptimize(tx::Format("<СумДоход>%.2f</СумДоход>", row * 1.37));
    benchmark::DoNotOptimize(tx::Format("<НомерСтроки>%d</НомерСтроки>", row));
    benchmark::DoNotOptimize(tx::Format("%2.2i.%2.2i.%4.4i", row % 28 + 1, row % 12 + 1, 2024));
    benchmark::DoNotOptimize(tx::Format("<ФИО Фамилия=\"%s\" Имя=\"%s\"/>", "Семёнова", "Анна"));
  }
}
BENCHMARK(BM_FormatPersonBlock);
