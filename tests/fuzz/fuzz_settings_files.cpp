// libFuzzer target: any bytes as Tolmarix.ini and as the payroll program's requisites file
// tn_zp.amb. Reading never fails: an ini file gives its sections, tn_zp.amb gives
// requisites or nothing, and the takeover question can be built from what was read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/Settings.h"
#include "platform/vcl/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input goes to a file in a folder of this process, removed when the fuzzer exits.
  struct Scratch {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tx-fuzz-settings-" + std::to_string(getpid()));
    Scratch() { std::filesystem::create_directories(dir); }
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static const Scratch scratch;
  const std::filesystem::path& dir = scratch.dir;
  const std::filesystem::path file = dir / "input";
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  vcl::IniFile ini = vcl::IniFile::Load(file);
  (void)ini.Read("Update", "Server");
  (void)ini.Read("FormTrKng", "Left");
  ini.Write("Update", "Site", "https://example.org/");
  if (auto r = settings::ReadPayrollRequisites(file)) {
    (void)settings::TakeoverQuestion(*r);
    (void)settings::RegNumberIsUsable(r->regNumber);
  }
  return 0;
}
