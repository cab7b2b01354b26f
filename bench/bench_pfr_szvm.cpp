// The monthly and yearly pension-fund reports for many selected accounts, each reporting the
// peak memory of its run (peak_MB):
// - СЗВ-М: the document alone (the walk in surname order, the lines, the print rows), and
//   the whole menu command (dialog answered, file, print table, print form prepared and
//   kept, archive copy and account list) at 2 000 and 20 000 accounts;
// - СЗВ-М of 100 000 selected persons on top of the opening of their year, against a plain
//   Python xml.etree writer of the same document (bench/peers/szvm_etree.py) reading the
//   same sps_ls.dbf with python3-dbfread or with a small reader of its own;
// - СЗВ-СТАЖ of 2021 (check pass against the payments, one service period per person, file,
//   print forms, archive) at 2 000 and 20 000 accounts.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "pfr/Szvm.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "support/fixture.h"
#include "support/peak_memory.h"

namespace {

namespace fs = std::filesystem;
using benchfixture::Write;

constexpr int kYear = 2021;

fs::path MakeProgramFolder(int accounts, const char* name = "szvm") {
  fs::path dir = benchfixture::NewProgramFolder(tx::Format("%s-%i", name, accounts));
  benchfixture::CopyReports(dir, {"szv_m.frf", "stg_err.frf", "stg2018.frf", "odv.frf"});
  fs::create_directories(dir / "out");
  benchfixture::WriteEnterpriseCard(dir, benchfixture::PensionFundCard("ООО \"Ромашка & Ко\""));
  benchfixture::WriteAccounts(dir / std::to_string(kYear), accounts, benchfixture::MixedSurname,
                              [](dbf::Table& t, int i) {
                                t.FieldByName("OTCH").SetAsString(i % 5 ? "ОТЧЕСТВО" : "");
                                t.FieldByName("INN").SetAsString(i % 2 ? tx::Format("77%010d", i) : "");
                                t.FieldByName("PRIZ").SetAsBoolean(true);
                                t.FieldByName("COUNT_STG").SetAsInteger(1);
                              });
  return dir;
}

void BM_SzvmDocument(benchmark::State& state) {
  benchfixture::OpenedYear year(MakeProgramFolder(static_cast<int>(state.range(0))), kYear);
  dbf::Table& accounts = *Spisok_ls->AdsSpsLs;
  accounts.SetIndexName("tag_fam");
  dbf::Table print("print");
  print.SetInMemory(core::LayoutOf("szv_m.DBF").fields);
  pfr::SzvmRequest request;
  request.month = 3;
  request.year = kYear;
  request.documentDate = *tx::Date::FromYmd(kYear, 4, 5);
  const pfr::EnterpriseCard card = pfr::ReadEnterpriseCard();
  for (auto _ : state) {
    print.Close();
    print.Open();
    std::ofstream out(year.Dir() / "out/bench.xml", std::ios::binary | std::ios::trunc);
    int counter = 1;
    int n = pfr::WriteSzvmDocument(out, accounts, &print, request, card, pfr::NewFileGuid(),
                                   pfr::ClockNow(), pfr::kDefaultNamespaceBase, "12.16.8.2", counter);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_SzvmDocument)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void RunSzvmCommand(benchmark::State& state, const fs::path& dir) {
  const benchfixture::CommandWatch watch(dir / "out");
  vcl::App().Headless()->QueueDialog("FormSpkMonth",
                                     vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                            {"DirectoryEdit1.Text", (dir / "out").string()},
                                                            {"CheckBox1.Checked", "True"}}));
  MainWindow->N120Click();
  watch.Check(state);
}

void BM_SzvmCommand(benchmark::State& state) {
  benchfixture::OpenedYear year(MakeProgramFolder(static_cast<int>(state.range(0))), kYear);
  benchmem::PeakMemory peak;
  for (auto _ : state) RunSzvmCommand(state, year.Dir());
  state.counters["peak_MB"] = peak.GrowthMB();
}
BENCHMARK(BM_SzvmCommand)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The year opened as a user opens it, then СЗВ-М of every account: the whole road from the
// start of the program to the file, as the peer below takes it from the table to the file.
void BM_SzvmOnTopOfTheOpening(benchmark::State& state) {
  const fs::path saved = fs::current_path();
  const fs::path dir = MakeProgramFolder(static_cast<int>(state.range(0)), "szvm-open");
  benchmem::PeakMemory peak;
  for (auto _ : state) {
    benchfixture::OpenYear(dir, kYear);
    RunSzvmCommand(state, dir);
    state.PauseTiming();
    vcl::App().DestroyForms();
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peak.GrowthMB();
  fs::current_path(saved);
  fs::remove_all(dir);
}
BENCHMARK(BM_SzvmOnTopOfTheOpening)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The peer: bench/peers/szvm_etree.py writing the same document from the same table, which
// it reads with python3-dbfread (arg 1: 0) or with its own reader of the six fields (1).
void BM_SzvmEtreePeer(benchmark::State& state) {
  const fs::path dir = MakeProgramFolder(static_cast<int>(state.range(0)), "szvm-peer");
  const fs::path peer = fs::absolute(fs::path(__FILE__).parent_path() / "peers/szvm_etree.py");
  const char* python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const std::string probe = std::string(python) + " -c 'import dbfread' 2>/dev/null";
  if (std::system(probe.c_str()) != 0) {
    state.SkipWithError("python3-dbfread is not installed");
    return;
  }
  const bool tiny = state.range(1) != 0;
  const std::string cmd = std::string(python) + " '" + peer.string() + (tiny ? "' --tiny '" : "' '") +
                          (dir / std::to_string(kYear) / "sps_ls.dbf").string() + "' '" +
                          (dir / "out/peer.xml").string() + "'";
  auto childCpu = [] {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  const double cpuBefore = childCpu();
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("the peer failed");
  state.counters["child_cpu_ms"] = (childCpu() - cpuBefore) * 1000.0 / static_cast<double>(state.iterations());
  fs::remove_all(dir);
}
BENCHMARK(BM_SzvmEtreePeer)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A year of 2021 for СЗВ-СТАЖ: one service period over the whole year and payments of every
// month for each account, every third in a territorial condition.
fs::path MakeServiceFolder(int accounts) {
  fs::path dir = MakeProgramFolder(accounts, "szvstag");
  const fs::path year = dir / std::to_string(kYear);
  Write(year, "SPS_STG.DBF", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("POZ").SetAsInteger(1);
      t.FieldByName("DATA_N").SetAsDate(*tx::Date::FromYmd(kYear, 1, 1));
      t.FieldByName("DATA_E").SetAsDate(*tx::Date::FromYmd(kYear, 12, 31));
      t.FieldByName("TERR_USL").SetAsString(i % 3 ? "" : "РКС");
      t.FieldByName("RK").SetAsFloat(0);
      t.Post();
    }
  });
  benchfixture::WriteMonthlyBases(year, accounts, 30000);
  return dir;
}

void BM_SzvStagCommand(benchmark::State& state) {
  benchfixture::OpenedYear year(MakeServiceFolder(static_cast<int>(state.range(0))), kYear);
  benchmem::PeakMemory peak;
  for (auto _ : state) {
    auto* h = vcl::App().Headless();
    const benchfixture::CommandWatch watch(year.Dir() / "out");
    h->QueueDialog("FormSpkStag", vcl::DialogAnswer::Ok({{"ComboBox2.ItemIndex", "0"},
                                                         {"DirectoryEdit1.Text", (year.Dir() / "out").string()},
                                                         {"CheckBox1.Checked", "False"}}));
    MainWindow->N125Click();
    if (!h->PendingAnswers().empty()) state.SkipWithError("the command did not take its dialog");
    watch.Check(state);
    h->ClearQueues();
  }
  state.counters["peak_MB"] = peak.GrowthMB();
}
BENCHMARK(BM_SzvStagCommand)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
