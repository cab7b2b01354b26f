// Selection commands over a year of 20 000 accounts: the selection by contribution base of
// a quarter (ledger rows, service periods and correction rows per account), the selection
// by income tax and the search for duplicated insurance numbers; and the selection inverted
// with "Фильтр выделенных ЛС" off and on, at 2 000 and 20 000 accounts (peak_MB).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/Spisok_ls.h"
#include "platform/text/format.h"
#include "support/fixture.h"
#include "support/peak_memory.h"

namespace {

namespace fs = std::filesystem;
using benchfixture::Write;

constexpr int kYear = 2018;

fs::path MakeProgramFolder(int accounts) {
  fs::path dir = benchfixture::NewProgramFolder(tx::Format("selection-%i", accounts));
  const fs::path year = dir / std::to_string(kYear);
  Write(year, "sps_ls.dbf", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i) {
      t.Append();
      t.FieldByName("FAM").SetAsString(benchfixture::NumberedSurname(i, accounts));
      t.FieldByName("TN").SetAsString(benchfixture::Tn(i));
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("STR_NOM").SetAsString(tx::Format("%03d-%03d-%03d %02d", i % 1000, i % 997, i % 7, i % 97));
      t.FieldByName("COUNT_STG").SetAsInteger(i % 3 == 0 ? 1 : 0);
      t.FieldByName("PRIZ").SetAsBoolean(i % 2 == 0);
      t.Post();
    }
  });
  Write(year, "bs2017.dbf", [accounts](dbf::Table& t) {
    for (int i = 2; i <= accounts; i += 2) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName(tx::Format("SUM%i", 1 + i % 12)).SetAsFloat(1000);
      t.Post();
    }
  });
  Write(year, "sps_stg.dbf", [accounts](dbf::Table& t) {
    for (int i = 3; i <= accounts; i += 3) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("POZ").SetAsInteger(1);
      t.FieldByName("DATA_N").SetAsDate(*tx::Date::FromYmd(kYear, 1 + i % 12, 1));
      t.FieldByName("DATA_E").SetAsDate(*tx::Date::FromYmd(kYear, 12, 31));
      t.Post();
    }
  });
  Write(year, "kr2014.dbf", [accounts](dbf::Table& t) {
    for (int i = 50; i <= accounts; i += 50) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("KVART").SetAsInteger(9);
      t.FieldByName("YEAR_KR").SetAsInteger(2017);
      t.Post();
    }
  });
  Write(year, "NAL_SUM.DBF", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i)
      for (int m = 1; m <= 3; ++m) {
        t.Append();
        t.FieldByName("IDENT").SetAsFloat(i * 0.01);
        t.FieldByName("MES").SetAsInteger(m);
        t.FieldByName("PRZ").SetAsInteger(i % 5);
        t.FieldByName("SUM_DOX").SetAsFloat(i % 7 == 0 ? 0 : 100);
        t.Post();
      }
  });
  return dir;
}

void BM_SelectByBaseOfAQuarter(benchmark::State& state) {
  benchfixture::OpenedYear year(MakeProgramFolder(static_cast<int>(state.range(0))), kYear);
  for (auto _ : state) {
    MainWindow->TakeReportPeriod(5);  // third quarter
    MainWindow->RunSelection(MainWindow->BaseRuleOfYear(false));
    benchmark::DoNotOptimize(Spisok_ls->SelectedCount);
  }
}
BENCHMARK(BM_SelectByBaseOfAQuarter)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectByIncomeTax(benchmark::State& state) {
  benchfixture::OpenedYear year(MakeProgramFolder(static_cast<int>(state.range(0))), kYear);
  for (auto _ : state) {
    MainWindow->N220Click();
    benchmark::DoNotOptimize(Spisok_ls->SelectedCount);
  }
}
BENCHMARK(BM_SelectByIncomeTax)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DuplicatedInsuranceNumbers(benchmark::State& state) {
  benchfixture::OpenedYear year(MakeProgramFolder(static_cast<int>(state.range(0))), kYear);
  for (auto _ : state) {
    MainWindow->N133Click();
    benchmark::DoNotOptimize(Spisok_ls->SelectedCount);
  }
}
BENCHMARK(BM_DuplicatedInsuranceNumbers)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arg 0: accounts, arg 1: with "Фильтр выделенных ЛС" on (1) or off (0). Each round inverts
// the selection twice, so that it starts from the same marks.
void BM_InvertSelection(benchmark::State& state) {
  benchfixture::OpenedYear year(MakeProgramFolder(static_cast<int>(state.range(0))), kYear);
  const bool filter = state.range(1) != 0;
  benchmem::PeakMemory peak;
  for (auto _ : state) {
    for (int round = 0; round < 2; ++round) {
      if (filter) MainWindow->N147Click();  // on
      MainWindow->N158Click();
      if (filter) MainWindow->N147Click();  // off
    }
    benchmark::DoNotOptimize(Spisok_ls->SelectedCount);
  }
  state.counters["peak_MB"] = peak.GrowthMB();
}
BENCHMARK(BM_InvertSelection)
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
