// ЕФС-1 for 20 000 selected accounts, each run the whole menu command with its dialog
// answered: subsection 1.2 (check pass against the year's payments, two merged periods per
// person, print form and archive) and subsection 1.3 (two pay records per person with their
// payments and special hours, print form and archive). Both walk the accounts with a
// per-account filter on the service or budget table, so they must stay near-linear.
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

// One constant names the year folder, feeds Day and the YEAR field, and is the year handed to
// OpenedYear, so the tables written and the year opened stay together.
constexpr int kYear = 2024;
constexpr const char* kOgrn = "1027700132195";

// FromYmd's result is dereferenced at once, so month and day must form a real date of kYear:
// Day(6, 30) will do, Day(6, 31) will not.
tx::Date Day(int m, int d) { return *tx::Date::FromYmd(kYear, m, d); }

// Lays out the data for both benchmarks, so each run has the service tables and the budget tables
// whichever command it times. Rows belong to an account through IDENT, which is i * 0.01: account
// 250 has its rows under 2.50.
fs::path MakeProgramFolder(int accounts) {
  fs::path dir = benchfixture::NewProgramFolder(tx::Format("efs1-%i", accounts));
  benchfixture::CopyReports(dir, {"stg_err.frf", "stg2024.frf", "odv23.frf", "efs131.frf"});
  fs::create_directories(dir / "out");
  const fs::path year = dir / std::to_string(kYear);
  benchfixture::WriteEnterpriseCard(dir, benchfixture::PensionFundCard("ГБУ Школа"));
  benchfixture::WriteAccounts(year, accounts, benchfixture::MixedSurname, [](dbf::Table& t, int i) {
    // Every fifth account gets an empty OTCH, so the walk also meets names without it.
    t.FieldByName("OTCH").SetAsString(i % 5 ? "ОТЧЕСТВО" : "");
    t.FieldByName("PRIZ").SetAsBoolean(true);
    // Must equal the number of SPS_STG.DBF rows written per account below, which is two.
    t.FieldByName("COUNT_STG").SetAsInteger(2);
  });
  // The two halves adjoin without a gap, 30 June and then 1 July, and POZ numbers them 1 and 2.
  Write(year, "SPS_STG.DBF", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i)
      for (int half = 0; half < 2; ++half) {
        t.Append();
        t.FieldByName("IDENT").SetAsFloat(i * 0.01);
        t.FieldByName("POZ").SetAsInteger(half + 1);
        t.FieldByName("DATA_N").SetAsDate(half ? Day(7, 1) : Day(1, 1));
        t.FieldByName("DATA_E").SetAsDate(half ? Day(12, 31) : Day(6, 30));
        // The condition depends on the account and not on the half, so both periods of a person
        // carry the same TERR_USL and RK. Accounts 3, 6, 9 and so on have РКС with 1.4.
        t.FieldByName("TERR_USL").SetAsString(i % 3 ? "" : "РКС");
        t.FieldByName("RK").SetAsFloat(i % 3 ? 0 : 1.4);
        t.Post();
      }
  });
  benchfixture::WriteMonthlyBases(year, accounts, 30000);
  // March is split at the 15th into two rows per account. IDENT, MONTH and POZ take the same
  // values here as in sum_bud.dbf and chs_bud.dbf, so a change to the numbering must be made in
  // both loops.
  Write(year, "sps_bud.dbf", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i)
      for (int poz = 1; poz <= 2; ++poz) {
        t.Append();
        t.FieldByName("IDENT").SetAsFloat(i * 0.01);
        t.FieldByName("MONTH").SetAsInteger(3);
        t.FieldByName("POZ").SetAsInteger(poz);
        t.FieldByName("YEAR").SetAsInteger(kYear);
        t.FieldByName("DATA_N").SetAsDate(poz == 1 ? Day(3, 1) : Day(3, 16));
        t.FieldByName("DATA_F").SetAsDate(poz == 1 ? Day(3, 15) : Day(3, 31));
        t.FieldByName("OTDEL").SetAsString("Терапия");
        t.FieldByName("DOLG").SetAsString("В0101");
        t.FieldByName("KAT_P").SetAsString("101");
        t.FieldByName("KVAL").SetAsString("науч-305н");
        t.FieldByName("STVK").SetAsFloat(0.5);
        t.FieldByName("CHAS").SetAsFloat(84);
        t.Post();
      }
  });
  // Makes the filler for a table with one line per pay record. The inner lambda copies accounts
  // and code because it runs after this call has returned.
  auto lines = [accounts](const char* code) {
    return [accounts, code](dbf::Table& t) {
      for (int i = 1; i <= accounts; ++i)
        for (int poz = 1; poz <= 2; ++poz) {
          t.Append();
          t.FieldByName("IDENT").SetAsFloat(i * 0.01);
          t.FieldByName("MONTH").SetAsInteger(3);
          t.FieldByName("POZ").SetAsInteger(poz);
          t.FieldByName("KOD").SetAsString(code);
          t.FieldByName("SUMMA").SetAsFloat(15000);
          t.Post();
        }
    };
  };
  Write(year, "sum_bud.dbf", lines("ОВ-01"));
  Write(year, "chs_bud.dbf", lines("КЧНВ"));
  return dir;
}

void BM_Efs1ServiceCommand(benchmark::State& state) {
  benchfixture::OpenedYear year(MakeProgramFolder(static_cast<int>(state.range(0))), kYear);
  MainWindow->Ogrn = kOgrn;
  MainWindow->BudgetOrgType = "1.01";
  benchmem::PeakMemory peak;
  for (auto _ : state) {
    // Made afresh before each command and asked right after it, so a check covers one run only.
    const benchfixture::CommandWatch watch(year.Dir() / "out");
    // The answer has to be queued before the click, since the click runs the command together with
    // its dialog.
    vcl::App().Headless()->QueueDialog("FormSpkStag",
                                       vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "0"},
                                                              {"DirectoryEdit1.Text", (year.Dir() / "out").string()},
                                                              {"CheckBox1.Checked", "True"}}));
    MainWindow->N159Click();
    watch.Check(state);
  }
  state.counters["peak_MB"] = peak.GrowthMB();
}
// The sizes are ten times apart: a near-linear walk takes about ten times longer at 20000, a
// quadratic one about a hundred times.
BENCHMARK(BM_Efs1ServiceCommand)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Efs1BudgetCommand(benchmark::State& state) {
  benchfixture::OpenedYear year(MakeProgramFolder(static_cast<int>(state.range(0))), kYear);
  MainWindow->Ogrn = kOgrn;
  MainWindow->BudgetOrgType = "1.01";
  benchmem::PeakMemory peak;
  for (auto _ : state) {
    const benchfixture::CommandWatch watch(year.Dir() / "out");
    // ItemIndex counts from zero, so 2 is the third entry, and the budget rows all carry MONTH 3.
    vcl::App().Headless()->QueueDialog("FormSpkMonth",
                                       vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                              {"DirectoryEdit1.Text", (year.Dir() / "out").string()},
                                                              {"CheckBox1.Checked", "True"}}));
    MainWindow->N1310Click();
    watch.Check(state);
  }
  state.counters["peak_MB"] = peak.GrowthMB();
}
BENCHMARK(BM_Efs1BudgetCommand)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
