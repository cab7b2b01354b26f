// libFuzzer target: any bytes as an export table of the payroll program (pf.dbf and the
// others of the Import folder). The banner's look at YEAR and KVRT ends in a period or a
// fault told, and every row's columns read as the import reads them, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>


#include "fuzz_input.h"
#include "app/Banners.h"
#include "payroll/Import.h"
#include "payroll/ImportSteps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& dir = fuzzinput::Folder("export");
  if (!fuzzinput::Write(dir / "pf.dbf", data, size)) return 0;
  dbf::Table imp("ImpTable");
  std::string fault;
  auto period = banners::ReadExportPeriod(imp, dir, "pf.dbf", &fault);
  if (period && !fault.empty()) std::abort();
  if (imp.Active()) std::abort();  // the spare table is given back closed
  try {
    imp.SetDatabaseName(dir);
    imp.SetTableName("pf.dbf");
    imp.Open();
    payroll::Columns row(imp);
    (void)payroll::MissingFields(row, {"TN", "YEAR", "KVRT", "FAM", "IMA", "OTCH", "STR_NOM", "DATA_BORN"});
    // The check of every field an import reads, as the banner and the import make it.
    for (int year : {2008, 2011, 2022}) (void)payroll::ExportDamage(imp, "pf.dbf", year);
    for (imp.First(); !imp.Eof(); imp.Next()) {
      for (const char* name : {"TN", "FAM", "SUMMA1", "DATA_BORN", "PR_RSCH", "KVRT"}) {
        (void)row.Text(name);
        (void)row.Number(name);
        (void)row.Integer(name);
        (void)row.Date(name);
        (void)row.Logical(name);
      }
    }
  } catch (const dbf::Error&) {
  }
  return 0;
}
