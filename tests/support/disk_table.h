#pragma once
// A table file read from its bytes, apart from the engine: a test that runs the program in its
// own process sees through it what the disk holds, not the rows the program keeps in memory.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace testsupport {

struct DiskTable {
  std::uint32_t count = 0;  // the rows the header counts
  // The counted rows: the deletion mark, then each field's text as stored (blanks trimmed
  // on the right), by upper-case field name.
  struct Row {
    bool deleted = false;
    std::map<std::string, std::string> fields;
  };
  std::vector<Row> rows;

  // The live rows' values of one field.
  std::vector<std::string> Live(const std::string& field) const {
    std::vector<std::string> out;
    for (const Row& r : rows)
      if (!r.deleted) out.push_back(r.fields.at(field));
    return out;
  }
  std::size_t LiveCount() const {
    std::size_t n = 0;
    for (const Row& r : rows) n += !r.deleted;
    return n;
  }
};

inline DiskTable ReadDiskTable(const std::filesystem::path& file) {
  const std::string b = ReadFileBytes(file);
  auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8); };
  DiskTable t;
  for (int k = 3; k >= 0; --k) t.count = t.count << 8 | static_cast<unsigned char>(b[4 + k]);
  const std::uint32_t header = u16(8), record = u16(10);
  struct Field {
    std::string name;
    std::uint32_t offset, length;
  };
  std::vector<Field> fields;
  for (std::uint32_t pos = 32, offset = 1; pos + 32 <= header && b[pos] != 0x0D; pos += 32) {
    std::string name = b.substr(pos, 11);
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    const std::uint32_t length = static_cast<unsigned char>(b[pos + 16]);
    fields.push_back({name, offset, length});
    offset += length;
  }
  for (std::uint32_t i = 0; i < t.count && header + (i + 1) * static_cast<std::size_t>(record) <= b.size(); ++i) {
    const std::size_t at = header + static_cast<std::size_t>(i) * record;
    DiskTable::Row r;
    r.deleted = b[at] == '*';
    for (const Field& f : fields) {
      std::string v = b.substr(at + f.offset, f.length);
      while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.pop_back();
      r.fields[f.name] = v;
    }
    t.rows.push_back(std::move(r));
  }
  return t;
}

}  // namespace testsupport
