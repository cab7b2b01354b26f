// The income-tax walks over many accounts: the 2-НДФЛ print rows of 20 000 selected
// accounts with three income rows and a deduction each, and the ПСВ file of the same
// accounts (per-person lookups in two ledgers). Both must stay near-linear in the number
// of accounts: every per-person filter and locate is answered from an index.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>

#include "app/Spisok_ls.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "support/fixture.h"
#include "support/peak_memory.h"
#include "tax/NdflPrintRows.h"
#include "tax/Print.h"

namespace {

namespace fs = std::filesystem;
using benchfixture::Write;

constexpr int kYear = 2023;

fs::path MakeProgramFolder(int accounts) {
  fs::path dir = benchfixture::NewProgramFolder(tx::Format("tax-%i", accounts));
  benchfixture::CopyReports(dir, {"forma_3.frf", "psv.frf"});
  fs::create_directories(dir / "out");
  const fs::path year = dir / std::to_string(kYear);
  benchfixture::WriteEnterpriseCard(dir, benchfixture::TaxCard());
  benchfixture::WriteAccounts(year, accounts, benchfixture::NumberedSurname, [](dbf::Table& t, int) {
    t.FieldByName("REZ").SetAsBoolean(true);
    t.FieldByName("PRIZ").SetAsBoolean(true);
  });
  benchfixture::WriteIncomeOfFirstQuarter(year, accounts);
  Write(year, "bs2017.dbf", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("NS3").SetAsFloat(30000 + i);
      t.Post();
    }
  });
  return dir;
}

void BM_NdflPrintRows(benchmark::State& state) {
  benchfixture::OpenedYear year(MakeProgramFolder(static_cast<int>(state.range(0))), kYear);
  TSpisok_ls& main = *MainWindow;
  main.AdsSpsLs->SetIndexName("tag_fam");
  benchmem::PeakMemory peak;
  for (auto _ : state) {
    tax::OpenPrintTable(*main.IndsTable, "forma_3.DBF");
    DocumentCounter = PrintCertificateNumber = 0;
    main.ForEachSelectedAccount(nullptr, [&main] { return tax::FillNdflPrintRows(main); }, 0, 1);
    main.IndsTable->Post();
    benchmark::DoNotOptimize(main.IndsTable->RecordCount());
    tax::ClosePrintTable(*main.IndsTable);
  }
  state.counters["peak_MB"] = peak.GrowthMB();
}
BENCHMARK(BM_NdflPrintRows)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PsvCommand(benchmark::State& state) {
  benchfixture::OpenedYear year(MakeProgramFolder(static_cast<int>(state.range(0))), kYear);
  benchmem::PeakMemory peak;
  for (auto _ : state) {
    const benchfixture::CommandWatch watch(year.Dir() / "out");
    vcl::App().Headless()->QueueDialog(
        "FormSpkMonth", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                {"DirectoryEdit1.Text", (year.Dir() / "out").string()},
                                                {"CheckBox1.Checked", "False"}}));
    MainWindow->N150Click();
    watch.Check(state);
  }
  state.counters["peak_MB"] = peak.GrowthMB();
}
BENCHMARK(BM_PsvCommand)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
