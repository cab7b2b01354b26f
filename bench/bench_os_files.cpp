// Name lookup in a year folder and the year archive, the two OS services that run over
// whole folders.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/os/files.h"
#include "platform/os/zip.h"

namespace {

namespace fs = std::filesystem;

class ScratchFolder {
 public:
  ScratchFolder() {
    path_ = fs::temp_directory_path() / ("tolmarix-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void Fill(const fs::path& p, std::size_t bytes, unsigned seed) {
  std::mt19937 rng(seed);
  std::string data(bytes, ' ');
  // Table-like text: mostly blanks and digits, compresses about as well as a DBF.
  for (std::size_t i = 0; i < bytes; i += 7) data[i] = static_cast<char>('0' + rng() % 10);
  std::ofstream(p, std::ios::binary) << data;
}

// A name asked in another case than it is stored: the whole folder is scanned.
void BM_ResolveNameOtherCase(benchmark::State& state) {
  ScratchFolder dir;
  const int files = static_cast<int>(state.range(0));
  for (int i = 0; i < files; ++i) std::ofstream(dir.path() / ("table_" + std::to_string(i) + ".dbf"));
  const std::string asked = "TABLE_" + std::to_string(files / 2) + ".DBF";
  // A folder left alone for a while, as year folders are between commands.
  fs::last_write_time(dir.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  for (auto _ : state) benchmark::DoNotOptimize(os::ResolveName(dir.path(), asked));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveNameOtherCase)->Arg(100)->Arg(2000);

// Archiving a year folder of 200 tables, 20 MB in all (argument 0), or of 20 tables and a
// saved form of 100 MB (argument 1), timed by the clock: the files are deflated on all cores.
void BM_ZipYearFolder(benchmark::State& state) {
  ScratchFolder dir;
  fs::path year = dir.path() / "2024";
  fs::create_directories(year / "OLD");
  const bool bigForm = state.range(0) == 1;
  const unsigned tables = bigForm ? 20 : 200;
  for (unsigned i = 0; i < tables; ++i) Fill(year / ("t" + std::to_string(i) + ".dbf"), 100000, i);
  if (bigForm) Fill(year / "OLD" / "1.frp", 100u << 20, 7);
  fs::create_directories(dir.path() / "arc");
  for (auto _ : state) {
    fs::remove(dir.path() / "arc" / "240305.zip");
    os::ZipArchive zip(dir.path() / "arc" / "240305.zip", os::ZipNames::Oem);
    zip.AddFolder(year, dir.path());
    zip.Close();
  }
  state.SetBytesProcessed(state.iterations() * (tables * 100000 + (bigForm ? 100u << 20 : 0)));
}
BENCHMARK(BM_ZipYearFolder)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
