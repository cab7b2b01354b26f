// Table engine: opening the account table with its 11 tags, and the per-account filtered
// walk of a service table against one sequential scan of the same table.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/dbf/table.h"
#include "platform/text/format.h"

namespace {

using dbf::FieldDef;
using dbf::FieldType;

constexpr int kAccounts100k = 100000;
constexpr int kWalkAccounts = 10000;
constexpr int kServiceRows = 90000;

std::filesystem::path BenchDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("tx-bench-dbf-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("tx-bench-dbf-" + std::to_string(getpid())), ec);
    });
    return d;
  }();
  return dir;
}

const char* const kSurnames[] = {"Иванов", "Петров", "Сидоров", "Андреев", "Борисов", "Яковлев", "Ёлкин", "Жуков",
                                 "Смирнов", "Кузнецов", "Попов", "Васильев", "Соколов", "Михайлов", "Новиков"};

// An account table in the shape of sps_ls.dbf: the tagged fields and padding for the rest.
void MakeAccounts(const std::filesystem::path& dir, const std::string& name, int rows) {
  std::vector<FieldDef> f = {{"IDENT", FieldType::Numeric, 10, 2}, {"TN", FieldType::Character, 8, 0},
                             {"FAM", FieldType::Character, 40, 0},  {"IMA", FieldType::Character, 40, 0},
                             {"OTCH", FieldType::Character, 40, 0}, {"OTDEL", FieldType::Character, 5, 0},
                             {"PRIZ", FieldType::Logical, 1, 0},    {"KAT_PAY", FieldType::Character, 4, 0},
                             {"OKATO", FieldType::Character, 11, 0}, {"STR_NOM", FieldType::Character, 14, 0},
                             {"INN", FieldType::Character, 12, 0},  {"DAT_BORN", FieldType::Date, 8, 0}};
  for (int i = 1; i <= 12; ++i) f.push_back({"SUMMA" + std::to_string(i), FieldType::Numeric, 12, 2});
  for (int i = 1; i <= 12; ++i) f.push_back({"SUM_B" + std::to_string(i), FieldType::Numeric, 12, 2});
  f.push_back({"ADRES", FieldType::Character, 200, 0});
  dbf::Table::CreateFile(dir / name, f);
  dbf::Table t;
  t.SetDatabaseName(dir);
  t.SetTableName(name);
  t.Open();
  std::mt19937 rng(1);
  for (int i = 1; i <= rows; ++i) {
    t.Append();
    t.FieldByName("IDENT").SetAsFloat(i / 100.0);
    t.FieldByName("TN").SetAsString(std::to_string(rng() % 100000));
    t.FieldByName("FAM").SetAsString(kSurnames[rng() % 15]);
    t.FieldByName("IMA").SetAsString(kSurnames[rng() % 15]);
    t.FieldByName("OTCH").SetAsString(kSurnames[rng() % 15]);
    t.FieldByName("OTDEL").SetAsString(std::to_string(rng() % 40));
    t.FieldByName("PRIZ").SetAsBoolean(rng() % 3 == 0);
    t.FieldByName("KAT_PAY").SetAsString(rng() % 2 ? "НР" : "ВЖНР");
    t.FieldByName("OKATO").SetAsString(std::to_string(45000000 + rng() % 50));
    t.FieldByName("STR_NOM").SetAsString(tx::Format("%03i-%03i-%03i 00", rng() % 1000, rng() % 1000, rng() % 1000));
    t.FieldByName("INN").SetAsString(std::to_string(770000000000ull + rng() % 1000000));
    t.FieldByName("SUMMA1").SetAsFloat(12345.67);
    t.Post();
  }
}

const dbf::IndexDef kAccountTags[] = {
    {"tag_TN", "TN", "Deleted()!=true", false},         {"tag_sps_ls", "Ident", "Deleted()!=true", false},
    {"tag_fam", "FAM", "Deleted()!=true", false},       {"tag_ima", "IMA", "Deleted()!=true", false},
    {"tag_otch", "OTCH", "Deleted()!=true", false},     {"tag_otdel", "OTDEL", "Deleted()!=true", false},
    {"tag_insert", "Priz", "Deleted()!=true", true},    {"tag_pay", "Kat_pay+FAM", "Deleted()!=true", false},
    {"tag_okat", "OKATO+FAM", "Deleted()!=true", false}, {"tag_str_nm", "STR_NOM", "Deleted()!=true", false},
    {"tag_inn_nm", "inn", "Deleted()!=true", false},
};

void BM_OpenAccountTableAndBuild11Tags(benchmark::State& state) {
  static bool made = false;
  if (!made) MakeAccounts(BenchDir(), "sps_ls.dbf", kAccounts100k), made = true;
  for (auto _ : state) {
    dbf::Table t("AdsSpsLs");
    t.SetDatabaseName(BenchDir());
    t.SetTableName("sps_ls.dbf");
    t.Open();
    for (const auto& def : kAccountTags) t.AddIndex(def);
    t.SetIndexName("tag_sps_ls");
    benchmark::DoNotOptimize(t.RecordCount());
    t.Close();
    state.PauseTiming();
    for (const auto& def : kAccountTags) t.DeleteIndex(def.name);  // start the next round without them
    state.ResumeTiming();
  }
  state.counters["rows"] = kAccounts100k;
}
BENCHMARK(BM_OpenAccountTableAndBuild11Tags)->Unit(benchmark::kMillisecond)->Iterations(5);

// 10 000 accounts, 90 000 service periods of them in random order.
struct WalkData {
  std::unique_ptr<dbf::Table> accounts, service;
};

WalkData& Walk() {
  static WalkData w = [] {
    auto dir = BenchDir();
    MakeAccounts(dir, "walk_ls.dbf", kWalkAccounts);
    dbf::Table::CreateFile(dir / "SPS_STG.DBF", {{"IDENT", FieldType::Numeric, 10, 2},
                                                 {"POZ", FieldType::Numeric, 3, 0},
                                                 {"DATA_N", FieldType::Date, 8, 0},
                                                 {"DATA_E", FieldType::Date, 8, 0},
                                                 {"TERR_USL", FieldType::Character, 5, 0},
                                                 {"OS_USL", FieldType::Character, 8, 0},
                                                 {"STAG1", FieldType::Numeric, 5, 0}});
    {
      dbf::Table s;
      s.SetDatabaseName(dir);
      s.SetTableName("SPS_STG.DBF");
      s.Open();
      std::mt19937 rng(2);
      for (int i = 0; i < kServiceRows; ++i) {
        s.Append();
        s.FieldByName("IDENT").SetAsFloat((1 + rng() % kWalkAccounts) / 100.0);
        s.FieldByName("POZ").SetAsInteger(1 + rng() % 20);
        s.FieldByName("DATA_N").SetAsDate(tx::Date(40000 + rng() % 5000));
        s.FieldByName("TERR_USL").SetAsString("РКС");
        s.Post();
      }
    }
    WalkData d;
    d.accounts = std::make_unique<dbf::Table>("AdsSpsLs");
    d.accounts->SetDatabaseName(dir);
    d.accounts->SetTableName("walk_ls.dbf");
    d.accounts->AddIndex({"tag_sps_ls", "Ident", "Deleted()!=true", false});
    d.accounts->SetIndexName("tag_sps_ls");
    d.accounts->Open();
    d.service = std::make_unique<dbf::Table>("AdsStag");
    d.service->SetDatabaseName(dir);
    d.service->SetTableName("SPS_STG.DBF");
    d.service->AddIndex({"sps_stg", "Poz", "Deleted()!=true", false});
    d.service->SetIndexName("sps_stg");
    d.service->Open();
    return d;
  }();
  return w;
}

// Every account in turn: the service table filtered to it, its periods read.
void BM_FilteredWalkPerAccount(benchmark::State& state) {
  WalkData& w = Walk();
  dbf::Table& acc = *w.accounts;
  dbf::Table& s = *w.service;
  s.SetFiltered(true);
  for (auto _ : state) {
    double total = 0;
    long rows = 0;
    for (acc.First(); !acc.Eof(); acc.Next()) {
      s.SetFilter(tx::Format("Ident==%15.2f", acc.FieldByName("IDENT").AsFloat()));
      for (s.First(); !s.Eof(); s.Next()) {
        total += s.FieldByName("POZ").AsFloat() + s.FieldByName("DATA_N").AsDate().Serial();
        ++rows;
      }
    }
    benchmark::DoNotOptimize(total);
    state.counters["rows"] = static_cast<double>(rows);
  }
  s.SetFiltered(false);
}
BENCHMARK(BM_FilteredWalkPerAccount)->Unit(benchmark::kMillisecond);

// The same rows read in one pass over the service table.
void BM_SequentialScanOfServiceTable(benchmark::State& state) {
  WalkData& w = Walk();
  dbf::Table& s = *w.service;
  s.SetFiltered(false);
  for (auto _ : state) {
    double total = 0;
    long rows = 0;
    for (s.First(); !s.Eof(); s.Next()) {
      total += s.FieldByName("IDENT").AsFloat() + s.FieldByName("POZ").AsFloat() + s.FieldByName("DATA_N").AsDate().Serial();
      ++rows;
    }
    benchmark::DoNotOptimize(total);
    state.counters["rows"] = static_cast<double>(rows);
  }
}
BENCHMARK(BM_SequentialScanOfServiceTable)->Unit(benchmark::kMillisecond);

// The per-account filter AND-ed with a second condition, as the preferential-item filter.
void BM_FilteredWalkPerAccountAnded(benchmark::State& state) {
  WalkData& w = Walk();
  dbf::Table& acc = *w.accounts;
  dbf::Table& s = *w.service;
  s.SetFiltered(true);
  for (auto _ : state) {
    long rows = 0;
    for (acc.First(); !acc.Eof(); acc.Next()) {
      s.SetFilter(tx::Format("Ident==%15.2f and Poz>=%i", acc.FieldByName("IDENT").AsFloat(), 1));
      for (s.First(); !s.Eof(); s.Next()) ++rows;
    }
    state.counters["rows"] = static_cast<double>(rows);
  }
  s.SetFiltered(false);
}
BENCHMARK(BM_FilteredWalkPerAccountAnded)->Unit(benchmark::kMillisecond);

}  // namespace
