// The quarterly packets for many selected accounts, each run the whole menu command with its
// dialogs answered: section 6 of РСВ-1 for the second quarter of 2015 (packs of 200, payment
// groups, corrections, additional tariffs, one service period per person, the interleaved
// print), СЗВ-6-1 of the first quarter of 2011 (two categories, sums against the stored
// accruals) and the СЗВ-4-2 packs of 2008 (packs of 200 in two categories, each printed and
// described). Each reports the peak memory of its run (peak_MB). Every person costs a lookup in each ledger table, so the runs must stay
// near-linear in the number of accounts.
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

// The year is an argument because each benchmark here works in its own. The date must exist, as
// the result is dereferenced unchecked.
tx::Date Day(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

// A program folder of `year` with `accounts` selected accounts, each with one service period
// with a territorial condition and the ledger rows `ledgers` fill.
fs::path MakeProgramFolder(const char* name, int year, int accounts,
                           const std::function<void(const fs::path&, int)>& ledgers,
                           const std::function<void(dbf::Table&, int)>& more = nullptr) {
  // The count is part of the name, so the two sizes of a benchmark get different names, such as
  // rsv1-2000 and rsv1-20000.
  fs::path dir = benchfixture::NewProgramFolder(tx::Format("%s-%i", name, accounts));
  // The forms of all three packets are copied whichever one is timed.
  benchfixture::CopyReports(dir, {"ind20152.frf", "sps2014.frf", "inds61.frf", "inds62.frf", "sps2010.frf",
                                  "dsc2010.frf", "inds42.frf", "sps_nm2.frf", "descr7.frf"});
  fs::create_directories(dir / "out");
  const fs::path folder = dir / std::to_string(year);
  benchfixture::WriteEnterpriseCard(dir,
                                    benchfixture::PensionFundCard("ООО Ромашка", {{"EXPORT", (dir / "out").string()}}));
  // Six rows, each of the two categories under each of the three PR values. The KOD values are
  // those given to the accounts below, so no account has a category that is absent here.
  Write(folder, "PAY.dbf", [](dbf::Table& t) {
    for (const char* group : {"0", "1", "2"})
      for (const char* kod : {"НР", "НРИВ"}) {
        t.Append();
        t.FieldByName("KOD").SetAsString(kod);
        t.FieldByName("NAME").SetAsString(kod);
        t.FieldByName("PR").SetAsString(group);
        t.FieldByName("PROC1").SetAsFloat(22);
        t.FieldByName("PRC1").SetAsFloat(0);
        t.Post();
      }
  });
  benchfixture::WriteAccounts(folder, accounts, benchfixture::MixedSurname, [&more](dbf::Table& t, int i) {
    // An empty std::function throws when called, and nullptr is the default, hence the test. It
    // runs first, so the common fields set below win over anything it wrote to them.
    if (more) more(t, i);
    t.FieldByName("OTCH").SetAsString("ОТЧЕСТВО");
    // Every fourth account is in the second category, 500 of 2000. The ledgers repeat the same i %
    // 4 rule for their TP fields, so the rule has to change in all of these places together.
    t.FieldByName("KAT_PAY").SetAsString(i % 4 ? "НР" : "НРИВ");
    t.FieldByName("ADR_REG").SetAsString("643,Москва г,,,,Тверская ул,1,,5");
    t.FieldByName("PRIZ").SetAsBoolean(true);
    t.FieldByName("COUNT_STG").SetAsInteger(1);
  });
  // One row per account, as COUNT_STG above says, covering the whole year.
  Write(folder, "SPS_STG.DBF", [accounts, year](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("POZ").SetAsInteger(1);
      t.FieldByName("DATA_N").SetAsDate(Day(year, 1, 1));
      t.FieldByName("DATA_E").SetAsDate(Day(year, 12, 31));
      t.FieldByName("TERR_USL").SetAsString("РКС");
      t.FieldByName("RK").SetAsFloat(1.4);
      t.Post();
    }
  });
  // Gets the year folder, not the program folder, and the same account count, so that its IDENT
  // values match the accounts. It is called without a test and must not be empty; a caller with no
  // ledgers passes a lambda that does nothing.
  ledgers(folder, accounts);
  return dir;
}

// Writes one row per account, not per month. The callback runs twelve times between Append and
// Post and builds the month into the field name, as in SUM1 to SUM12, so it should only set fields
// of the current row. 20000 accounts make 20000 rows and 240000 callback calls.
void FillMonths(dbf::Table& t, int accounts, const std::function<void(dbf::Table&, int, int)>& month) {
  for (int i = 1; i <= accounts; ++i) {
    t.Append();
    t.FieldByName("IDENT").SetAsFloat(i * 0.01);
    for (int m = 1; m <= 12; ++m) month(t, i, m);
    t.Post();
  }
}

void Section6Ledgers(const fs::path& folder, int accounts) {
  Write(folder, "bs2013.dbf", [accounts](dbf::Table& t) {
    FillMonths(t, accounts, [](dbf::Table& r, int i, int m) {
      r.FieldByName(tx::Format("TP%i", m)).SetAsString(i % 4 ? "НР" : "НРИВ");
      r.FieldByName(tx::Format("NS%i", m)).SetAsFloat(30000);
      r.FieldByName(tx::Format("SUM%i", m)).SetAsFloat(30000);
      // Only every seventh account gets these sums; for the others the fields are left unset.
      if (i % 7 == 0) r.FieldByName(tx::Format("NSS%i", m)).SetAsFloat(30000);
    });
  });
  Write(folder, "pn2012.dbf", [accounts](dbf::Table& t) {
    // 6600 is 22 percent of the monthly 30000 in bs2013.dbf, which agrees with PROC1 in PAY.dbf.
    FillMonths(t, accounts, [](dbf::Table& r, int, int m) { r.FieldByName(tx::Format("NLS%i", m)).SetAsFloat(6600); });
  });
  Write(folder, "lg2014.dbf", [accounts](dbf::Table& t) {
    FillMonths(t, accounts, [](dbf::Table& r, int i, int m) {
      // Each account has a row here, but only every eleventh has sums in it, so a lookup can find
      // a row with nothing set.
      if (i % 11 == 0) r.FieldByName(tx::Format("S321%i", m)).SetAsFloat(1000);
    });
  });
  Write(folder, "kr2014.dbf", [accounts](dbf::Table& t) {
    // Here, unlike in the other ledgers, accounts without data have no row at all: 2000 accounts
    // give 400 rows, for accounts 5, 10, 15 and on.
    for (int i = 5; i <= accounts; i += 5) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("KVART").SetAsInteger(6);
      t.FieldByName("YEAR_KR").SetAsInteger(2014);
      t.FieldByName("KV_KR").SetAsInteger(4);
      t.FieldByName("STR").SetAsFloat(100);
      t.Post();
    }
  });
}

// NLS and NLN hold the same 4200 and 1800 in both tables. The command compares sums with the
// stored accruals, so change the two tables together.
void Szv6Ledgers(const fs::path& folder, int accounts) {
  Write(folder, "pn_sum.dbf", [accounts](dbf::Table& t) {
    FillMonths(t, accounts, [](dbf::Table& r, int i, int m) {
      r.FieldByName(tx::Format("TP%i", m)).SetAsString(i % 4 ? "НР" : "НРИВ");
      r.FieldByName(tx::Format("SUM%i", m)).SetAsFloat(30000);
      r.FieldByName(tx::Format("NLS%i", m)).SetAsFloat(4200);
      r.FieldByName(tx::Format("NLN%i", m)).SetAsFloat(1800);
    });
  });
  Write(folder, "pn2012.dbf", [accounts](dbf::Table& t) {
    FillMonths(t, accounts, [](dbf::Table& r, int, int m) {
      r.FieldByName(tx::Format("NLS%i", m)).SetAsFloat(4200);
      r.FieldByName(tx::Format("NLN%i", m)).SetAsFloat(1800);
    });
  });
}

void BM_Rsv1Section6Command(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  benchfixture::OpenedYear year(MakeProgramFolder("rsv1", 2015, accounts, Section6Ledgers), 2015);
  benchmem::PeakMemory peak;
  for (auto _ : state) {
    auto* h = vcl::App().Headless();
    // Both dialogs of the command are queued before it starts; the second is accepted as it
    // stands.
    h->QueueDialog("PerOtchPens2014", vcl::DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "1"},
                                                             {"CSpinEdit1.Value", "1"},
                                                             {"DirectoryEdit1.Text", (year.Dir() / "out").string()}}));
    h->QueueDialog("FormSpkStr", vcl::DialogAnswer::Ok());
    // The builder is called directly, not through a menu item, and the count is set by hand to the
    // number of accounts, all written with PRIZ true.
    Spisok_ls->SelectedCount = accounts;
    const benchfixture::CommandWatch watch(year.Dir() / "out");
    MainWindow->BuildRsv1Section6Packets(0);
    watch.Check(state);
  }
  state.counters["peak_MB"] = peak.GrowthMB();
}
BENCHMARK(BM_Rsv1Section6Command)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Szv6Command(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  benchfixture::OpenedYear year(MakeProgramFolder("szv6", 2011, accounts, Szv6Ledgers), 2011);
  benchmem::PeakMemory peak;
  for (auto _ : state) {
    // No folder is given to the watch, and the answer below names none either; the output folder
    // is set only in the EXPORT field of the enterprise card.
    const benchfixture::CommandWatch watch;
    vcl::App().Headless()->QueueDialog("PerOtch", vcl::DialogAnswer::Ok({{"ListBox1.ItemIndex", "3"},
                                                                        {"CSpinEdit1.Value", "1"}}));
    MainWindow->N621Click();
    watch.Check(state);
  }
  state.counters["peak_MB"] = peak.GrowthMB();
}
BENCHMARK(BM_Szv6Command)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The year's earnings and contributions stand in the account itself before 2010.
void Earnings2008(dbf::Table& t, int i) {
  // Sums run from 10000 to 10099 so that neighbours differ: account 250 has 10050 in each month,
  // 120600 over the year.
  for (int m = 1; m <= 12; ++m) t.FieldByName(tx::Format("SUMMA%i", m)).SetAsFloat(10000 + i % 100);
  if (i % 9 == 0) t.FieldByName("SUM_B2").SetAsFloat(1000);
  t.FieldByName("IND_REG").SetAsFloat(125009);
  t.FieldByName("SEX").SetAsBoolean(i % 2 == 0);
  // Accounts 10, 20, 30 and on. They fall in both categories, since 10 is not divisible by 4 and
  // 20 is.
  t.FieldByName("PRZ").SetAsBoolean(i % 10 == 0);  // pensioners: their own walk
}

void BM_Szv42Packs2008(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  // The ledger filler does nothing because Earnings2008 puts the sums into the account rows while
  // those are being written.
  benchfixture::OpenedYear year(
      MakeProgramFolder("szv42", 2008, accounts, [](const fs::path&, int) {}, Earnings2008), 2008);
  benchmem::PeakMemory peak;
  for (auto _ : state) {
    auto* h = vcl::App().Headless();
    const benchfixture::CommandWatch watch;
    h->QueueDialog("PerOtch", vcl::DialogAnswer::Ok({{"XMLGroup.ItemIndex", "1"},
                                                     {"ListBox1.ItemIndex", "2"},
                                                     {"DateEdit1.Date", "10.02.2009"},
                                                     {"CSpinEdit1.Value", "1"},
                                                     {"ComboBox1.ItemIndex", "0"},
                                                     {"ComboBox2.ItemIndex", "0"}}));
    // A new pack after every 200 persons and at the second category asks to go on.
    for (int pack = 0; pack <= accounts / 200 + 2; ++pack) h->QueueDialog("FormFnd", vcl::DialogAnswer::Ok());
    MainWindow->N421Click();
    watch.Check(state);
    // The loop queues a fixed number of FormFnd answers, 13 for 2000 accounts and 103 for 20000.
    // Clearing drops any the command did not use, so they cannot answer a later dialog.
    h->ClearQueues();
  }
  state.counters["peak_MB"] = peak.GrowthMB();
}
BENCHMARK(BM_Szv42Packs2008)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
