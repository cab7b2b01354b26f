// The income-tax files over many accounts in ten territory codes: the 2-НДФЛ files of
// 2019, the 6-НДФЛ appendix fragments of 2024 and the РСВ section 3 fragment of the second
// quarter of 2019, each with its registers and prints. Every per-person lookup (income
// rows, deductions, notices, ledger rows) is answered from an index, so a run grows
// near-linearly with the accounts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>

#include "app/Spisok_ls.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "support/fixture.h"
#include "support/peak_memory.h"

namespace {

namespace fs = std::filesystem;
using benchfixture::Write;

fs::path OutFolder() { return fs::temp_directory_path() / "tolmarix-bench-taxfiles-out"; }

fs::path MakeProgramFolder(int accounts, int reportYear) {
  fs::path dir = benchfixture::NewProgramFolder(tx::Format("taxfiles-%i-%i", accounts, reportYear));
  benchfixture::CopyReports(dir, {"rs2011.frf", "frm2024.frf", "ind20172.frf", "sps2017.frf"});
  fs::create_directories(dir / "out");
  const fs::path year = dir / std::to_string(reportYear);
  benchfixture::WriteEnterpriseCard(dir, benchfixture::TaxCard({{"OKATO", "45286575"},
                                                                {"OTHET", "Петрова Анна Сергеевна"},
                                                                {"EXPORT", OutFolder().string()}}));
  benchfixture::WriteAccounts(year, accounts, benchfixture::NumberedSurname, [](dbf::Table& t, int i) {
    t.FieldByName("REZ").SetAsBoolean(true);
    t.FieldByName("PRIZ").SetAsBoolean(true);
    // Ten territory codes: ten files or fragments per run.
    t.FieldByName("OKATO").SetAsString(tx::Format("4528657%i", i % 10));
    t.FieldByName("TYPE_DOC").SetAsString("21");
    t.FieldByName("SERIA").SetAsString("45 09");
    t.FieldByName("NOMER").SetAsString(tx::Format("%06i", i));
    t.FieldByName("SEX").SetAsBoolean(true);
  });
  benchfixture::WriteIncomeOfFirstQuarter(year, accounts);
  Write(year, "bs2017.dbf", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      for (int m = 4; m <= 6; ++m) {
        t.FieldByName(tx::Format("NS%i", m)).SetAsFloat(30000 + i);
        t.FieldByName(tx::Format("SUM%i", m)).SetAsFloat(30000 + i);
        t.FieldByName(tx::Format("TP%i", m)).SetAsString("НР");
      }
      t.Post();
    }
  });
  return dir;
}

template <typename Run>
void RunCommand(benchmark::State& state, int reportYear, Run run) {
  const fs::path out = OutFolder();
  fs::create_directories(out);
  {  // the year closes before its out folder goes
    benchfixture::OpenedYear year(MakeProgramFolder(static_cast<int>(state.range(0)), reportYear), reportYear);
    benchmem::PeakMemory peak;
    for (auto _ : state) {
      const benchfixture::CommandWatch watch;
      run(out);
      watch.Check(state);
    }
    state.counters["peak_MB"] = peak.GrowthMB();
  }
  fs::remove_all(out);
}

void BM_Ndfl2Files(benchmark::State& state) {
  RunCommand(state, 2019, [](const fs::path& out) {
    vcl::App().Headless()->QueueDialog(
        "PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"DirectoryEdit1.Text", out.string()}, {"CheckBox2.Checked", "False"}}));
    MainWindow->N213Click();
  });
}
BENCHMARK(BM_Ndfl2Files)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Ndfl6Fragments(benchmark::State& state) {
  RunCommand(state, 2024, [](const fs::path&) {
    vcl::App().Headless()->QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"CheckBox3.Checked", "True"}}));
    MainWindow->N161Click();
  });
}
BENCHMARK(BM_Ndfl6Fragments)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RsvSection3(benchmark::State& state) {
  RunCommand(state, 2019, [](const fs::path&) {
    vcl::App().Headless()->QueueDialog("FormSpkRsv", vcl::DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "1"}}));
    vcl::App().Headless()->QueueDialog("FormSpkStr", vcl::DialogAnswer::Ok());
    MainWindow->WriteRsvSection3File(0);
  });
}
BENCHMARK(BM_RsvSection3)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
