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


#include "fuzz_input.h"
#include "app/Settings.h"
#include "platform/vcl/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& dir = fuzzinput::Folder("settings");
  const std::filesystem::path file = dir / "input";
  if (!fuzzinput::Write(file, data, size)) return 0;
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
