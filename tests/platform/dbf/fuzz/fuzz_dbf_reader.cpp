// libFuzzer target: any bytes as a DBF file. Opening, walking, reading every field, a tag
// and a filter must end in rows or in dbf::Error, never in a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>


#include "../../../fuzz/fuzz_input.h"
#include "platform/dbf/table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& dir = fuzzinput::Folder("dbf");
  if (!fuzzinput::Write(dir / "t.dbf", data, size)) return 0;
  try {
    dbf::Table t;
    t.SetDatabaseName(dir);
    t.SetTableName("t.dbf");
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
      for (int i = 0; i < t.FieldCount(); ++i) {
        dbf::Field& f = t.FieldAt(i);
        try {
          (void)f.AsString();
          (void)f.AsFloat();
          (void)f.AsDate();
          (void)f.AsBoolean();
          (void)f.AsDateTime();
          (void)f.AsValue();
        } catch (const dbf::Error&) {
        }
      }
    }
    if (t.FieldCount() > 0) {
      const std::string name = t.FieldDefAt(0).name;
      try {
        t.AddIndex({"k", name, "Deleted()!=true", true});
        t.SetIndexName("k");
        t.SetFilter(name + "=" + name);
        t.SetFiltered(true);
        (void)t.RecordCount();
        for (std::int64_t p = 0; p < t.ViewCount(); ++p) (void)t.ViewCellText(p, 0);
        (void)t.Locate(name, {std::string("a")}, {true, true});
      } catch (const dbf::Error&) {
      }
    }
  } catch (const dbf::Error&) {
  }
  return 0;
}
