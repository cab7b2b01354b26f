#pragma once
// The faults a table's header can carry (what another DBF tool, or a copy stopped half way,
// leaves), each made on a table file's bytes: header length one byte or one field descriptor
// off, record length one byte off, a count past the rows, a stray byte that shifts the rows,
// the Visual FoxPro backlink taken away or put where none belongs. Tests put each in front of each table the program opens;
// the answer is always the same: the table is refused once, named, and left as it was.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

inline std::uint32_t HeaderU16(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
inline void SetHeaderU16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline std::uint32_t HeaderCount(const std::string& b) {
  return static_cast<unsigned char>(b[4]) | (static_cast<unsigned char>(b[5]) << 8) |
         (static_cast<unsigned char>(b[6]) << 16) | (static_cast<std::uint32_t>(static_cast<unsigned char>(b[7])) << 24);
}
inline void SetHeaderCount(std::string& b, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}
inline bool IsVisualFoxPro(const std::string& b) {
  const unsigned char v = static_cast<unsigned char>(b[0]);
  return v == 0x30 || v == 0x31 || v == 0x32;
}
// Where the field list's end mark lies.
inline std::size_t FieldListEnd(const std::string& b) {
  std::size_t pos = 32;
  while (pos < b.size() && b[pos] != 0x0D) pos += 32;
  return pos;
}

struct HeaderFault {
  std::string what;
  std::function<void(std::string&)> make;
  // False when the fault cannot be made on this table (a backlink fault on the other layout).
  std::function<bool(const std::string&)> applies = [](const std::string&) { return true; };
  // The header itself is sound and the fault lies in the rows: only a reader of the rows
  // (an opening) sees it, not one of the header alone.
  bool inRows = false;
};

inline std::vector<HeaderFault> HeaderFaults() {
  auto headerBy = [](int by) { return [by](std::string& b) { SetHeaderU16(b, 8, HeaderU16(b, 8) + by); }; };
  auto recordBy = [](int by) { return [by](std::string& b) { SetHeaderU16(b, 10, HeaderU16(b, 10) + by); }; };
  return {
      {"header length +1", headerBy(1)},
      {"header length -1", headerBy(-1)},
      {"header length +32", headerBy(32)},
      {"header length -32", headerBy(-32)},
      {"record length +1", recordBy(1)},
      {"record length -1", recordBy(-1)},
      {"count past the rows", [](std::string& b) { SetHeaderCount(b, HeaderCount(b) + 1); }},
      // A Visual FoxPro table without its backlink: the rows moved up, the header length
      // saying so.
      {"Visual FoxPro backlink absent",
       [](std::string& b) {
         const std::size_t end = FieldListEnd(b) + 1;
         b.erase(end, 263);
         SetHeaderU16(b, 8, HeaderU16(b, 8) - 263);
       },
       [](const std::string& b) { return IsVisualFoxPro(b); }},
      // A byte slipped in before the rows (another tool's end mark written between rows):
      // the count still fits the file, and every row would be read one byte off.
      {"a stray byte before the rows",
       [](std::string& b) { b.insert(HeaderU16(b, 8), 1, '\x1A'); },
       [](const std::string& b) { return HeaderCount(b) > 0; }, true},
      // A dBase III table with a backlink it has no place for.
      {"backlink in a dBase III table",
       [](std::string& b) {
         const std::size_t end = FieldListEnd(b) + 1;
         b.insert(end, std::string(263, '\0'));
         SetHeaderU16(b, 8, HeaderU16(b, 8) + 263);
       },
       [](const std::string& b) { return !IsVisualFoxPro(b); }},
  };
}

// A file another program wrote for this one to read is taken whole or not at all: beside
// the header faults, its last row past the count (a writer stopped between the row and the
// count) refuses it too. `row` names what a row is ("person", "department").
inline std::vector<HeaderFault> FaultsOfAFileTakenWhole(const std::string& row) {
  auto faults = HeaderFaults();
  faults.push_back({"the last " + row + " past the count",
                    [](std::string& b) { SetHeaderCount(b, HeaderCount(b) - 1); }});
  return faults;
}

}  // namespace testsupport
