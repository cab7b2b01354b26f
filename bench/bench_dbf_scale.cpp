// The account table at the size of a large employer, through the table engine alone:
// - opening sps_ls.dbf of a year (the program's 132 fields) with the index tags the main
//   window makes, against python3-dbfread merely reading the same file;
// - a walk under the "selected accounts" filter that writes a field of every row it visits,
//   at 10 000 and 100 000 accounts (the time per row should not grow with the table);
// - the rows of the account table read into a fresh buffer mapped in one go, as the engine
//   loads them, with and without the huge-page hint (hint:1), five times each in turn
//   (--benchmark_enable_random_interleaving=true): the engine gives the hint because it is
//   the faster here even in its slowest round; slowest_per_fastest shows how steady each is.
// Each reports the peak memory of its run (peak_MB) beside the size of the table file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/dbf/table.h"
#include "platform/text/format.h"
#include "support/fixture.h"
#include "support/peak_memory.h"

namespace {

namespace fs = std::filesystem;

// The tags of the account table as the main window makes them at the opening of a year.
const dbf::IndexDef kMainWindowTags[] = {
    {"tag_TN", "TN", "Deleted()!=true", false},          {"tag_sps_ls", "Ident", "Deleted()!=true", false},
    {"tag_fam", "FAM", "Deleted()!=true", false},        {"tag_ima", "IMA", "Deleted()!=true", false},
    {"tag_otch", "OTCH", "Deleted()!=true", false},      {"tag_otdel", "OTDEL", "Deleted()!=true", false},
    {"tag_insert", "Priz", "Deleted()!=true", true},     {"tag_pay", "Kat_pay+FAM", "Deleted()!=true", false},
    {"tag_okat", "OKATO+FAM", "Deleted()!=true", false}, {"tag_str_nm", "STR_NOM", "Deleted()!=true", false},
    {"tag_inn_nm", "inn", "Deleted()!=true", false},     {"tag_pchk", "PCHK", "Deleted()!=true", false},
};

const char* const kPatronymics[] = {"ИВАНОВИЧ", "ПЕТРОВНА", "ФЁДОРОВИЧ", "ОЛЕГОВНА", "ИЛЬИНИЧНА", "", "АНАТОЛЬЕВИЧ"};

// A year folder with `accounts` accounts, made once per process and size; every tenth
// account is not selected.
fs::path AccountsYear(int accounts) {
  static std::map<int, fs::path> made;
  auto it = made.find(accounts);
  if (it != made.end()) return it->second;
  fs::path year = fs::temp_directory_path() / tx::Format("tolmarix-bench-scale-%i-%i", static_cast<int>(getpid()), accounts);
  fs::remove_all(year);
  benchfixture::WriteAccounts(year, accounts, benchfixture::MixedSurname, [](dbf::Table& t, int i) {
    t.FieldByName("OTCH").SetAsString(kPatronymics[(i * 31) % 7]);
    t.FieldByName("OTDEL").SetAsString(std::to_string(i % 40));
    t.FieldByName("KAT_PAY").SetAsString(i % 3 ? "НР" : "ВЖНР");
    t.FieldByName("OKATO").SetAsString(std::to_string(45000000 + i % 50));
    t.FieldByName("INN").SetAsString(std::to_string(770000000000LL + (i * 7919LL) % 1000000));
    t.FieldByName("PRIZ").SetAsBoolean(i % 10 != 0);
    t.FieldByName("SUMMA1").SetAsFloat(12345.67);
    t.FieldByName("DATE_UVOL").SetAsDate(*tx::Date::FromYmd(2023, 12, 31));
  });
  made[accounts] = year;
  std::atexit([] {
    std::error_code ec;
    for (auto& [n, dir] : made) fs::remove_all(dir, ec);
  });
  return year;
}

double FileMB(const fs::path& p) { return static_cast<double>(fs::file_size(p)) / (1024.0 * 1024.0); }

void OpenWithTags(dbf::Table& t, const fs::path& year) {
  t.SetDatabaseName(year);
  t.SetTableName("sps_ls.dbf");
  t.Open();
  for (const auto& def : kMainWindowTags) t.AddIndex(def);
  t.SetIndexName("tag_sps_ls");
}

void ForgetTags(dbf::Table& t) {
  for (const auto& def : kMainWindowTags) t.DeleteIndex(def.name);
}

// Open, the twelve tags, the account order active, the rows counted.
void BM_OpenAccountsWithTheirTags(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  const fs::path year = AccountsYear(accounts);
  double peak = 0;
  for (auto _ : state) {
    benchmem::PeakMemory mem;
    dbf::Table t("AdsSpsLs");
    OpenWithTags(t, year);
    benchmark::DoNotOptimize(t.RecordCount());
    state.PauseTiming();
    peak = std::max(peak, mem.GrowthMB());
    t.Close();
    ForgetTags(t);  // the next round makes them again
    state.ResumeTiming();
  }
  const double table = FileMB(year / "sps_ls.dbf");
  state.counters["rows"] = accounts;
  state.counters["table_MB"] = table;
  state.counters["peak_MB"] = peak;
  state.counters["peak_per_table"] = peak / table;
}
BENCHMARK(BM_OpenAccountsWithTheirTags)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A buffer of the account table's rows, mapped in one go (MADV_POPULATE_WRITE) with or
// without MADV_HUGEPAGE first, then filled from the file, as the table engine loads rows.
void BM_LoadRowsWithAndWithoutTheHugePageHint(benchmark::State& state) {
  const bool hint = state.range(0) != 0;
  const fs::path table = AccountsYear(100000) / "sps_ls.dbf";
  const std::size_t size = static_cast<std::size_t>(fs::file_size(table));
  const int fd = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<double> times;
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    std::vector<char> rows;
    rows.reserve(size);
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(rows.data()) + page - 1) & ~(page - 1);
    const std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(rows.data()) + size) & ~(page - 1);
#ifdef MADV_HUGEPAGE
    if (hint) ::madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
#endif
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
    ::madvise(reinterpret_cast<void*>(a), e - a, MADV_POPULATE_WRITE);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd, rows.data() + done, size - done, static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    benchmark::DoNotOptimize(rows.data());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    state.SetIterationTime(s);
    times.push_back(s);
  }
  ::close(fd);
  const auto [fastest, slowest] = std::minmax_element(times.begin(), times.end());
  state.counters["table_MB"] = FileMB(table);
  state.counters["slowest_per_fastest"] = *fastest > 0 ? *slowest / *fastest : 0;
}
BENCHMARK(BM_LoadRowsWithAndWithoutTheHugePageHint)
    ->ArgName("hint")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The peer: python3-dbfread reading every record of the same file (a process of its own).
void BM_DbfreadReadsTheSameAccounts(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  const fs::path file = AccountsYear(accounts) / "sps_ls.dbf";
  const char* python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const std::string probe = std::string(python) + " -c 'import dbfread' 2>/dev/null";
  if (std::system(probe.c_str()) != 0) {
    state.SkipWithError("python3-dbfread is not installed");
    return;
  }
  const std::string cmd = std::string(python) +
                          " -c 'import sys, dbfread\nfor r in dbfread.DBF(sys.argv[1], encoding=\"cp866\"): pass' '" +
                          file.string() + "'";
  // Its processor time too, as the machine may be busy with other work.
  auto childCpu = [] {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  const double cpuBefore = childCpu();
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("dbfread failed");
  }
  state.counters["rows"] = accounts;
  state.counters["child_cpu_ms"] = (childCpu() - cpuBefore) * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DbfreadReadsTheSameAccounts)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The rows of the filtered view walked in account order; `write` changes the current row.
// Returns the rows visited.
template <class Write>
long WalkWriting(dbf::Table& t, Write write) {
  long rows = 0;
  t.First();
  while (!t.Eof()) {
    t.Edit();
    write(t);
    t.Next();  // posts
    ++rows;
  }
  return rows;
}

// "Фильтр выделенных ЛС" on, a pack number written into every selected account (as the
// packet commands number their packs). The number is a key of tag_pchk.
void BM_FilteredWalkWritingEveryRow(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  dbf::Table t("AdsSpsLs");
  OpenWithTags(t, AccountsYear(accounts));
  t.SetFilter("priz=True");
  t.SetFiltered(true);
  int pack = 0;
  long rows = 0;
  double peak = 0;
  for (auto _ : state) {
    benchmem::PeakMemory mem;
    ++pack;
    dbf::Field& pchk = t.FieldByName("PCHK");
    rows = WalkWriting(t, [&](dbf::Table&) { pchk.SetAsInteger(pack); });
    peak = std::max(peak, mem.GrowthMB());
  }
  t.Close();
  ForgetTags(t);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["us_per_row"] =
      benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_FilteredWalkWritingEveryRow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same filter with the filtered field itself written: every selected account is
// unselected, so each row leaves the view as it is posted. The selection is put back
// between the rounds, outside the measured time.
void BM_FilteredWalkUnselectingEveryRow(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  dbf::Table t("AdsSpsLs");
  OpenWithTags(t, AccountsYear(accounts));
  t.SetFilter("priz=True");
  long rows = 0;
  double peak = 0;
  for (auto _ : state) {
    t.SetFiltered(true);
    benchmem::PeakMemory mem;
    dbf::Field& priz = t.FieldByName("PRIZ");
    rows = WalkWriting(t, [&](dbf::Table&) { priz.SetAsBoolean(false); });
    peak = std::max(peak, mem.GrowthMB());
    state.PauseTiming();
    t.SetFiltered(false);
    dbf::Field& ident = t.FieldByName("IDENT");
    WalkWriting(t, [&](dbf::Table&) { priz.SetAsBoolean(static_cast<long>(ident.AsFloat() * 100 + 0.5) % 10 != 0); });
    state.ResumeTiming();
  }
  t.Close();
  ForgetTags(t);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["us_per_row"] =
      benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_FilteredWalkUnselectingEveryRow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
