#include "pfr/LabourBook.h"

#include <algorithm>
#include <cstring>

#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"

namespace pfr {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeader = 39;
constexpr std::size_t kRecord400 = 808;

std::size_t RecordSize(std::string_view tag) {
  if (tag == "100") return 784;
  if (tag == "200") return 792;
  if (tag == "300" || tag == "400") return 808;
  return 0;
}

double ReadDouble(const std::string& b, std::size_t at) {
  double v = 0;
  if (at + 8 <= b.size()) std::memcpy(&v, b.data() + at, 8);
  return v;
}

int ReadInt(const std::string& b, std::size_t at) {
  std::int32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}

std::string ReadText(const std::string& b, std::size_t at, std::size_t slot) {
  if (at >= b.size()) return "";
  const std::size_t end = std::min(b.size(), at + slot);
  std::string raw = b.substr(at, end - at);
  raw = raw.substr(0, raw.find('\0'));
  return tx::Trim(tx::FromCp1251(raw));
}

void PutDouble(std::string& b, std::size_t at, double v) { std::memcpy(b.data() + at, &v, 8); }
void PutInt(std::string& b, std::size_t at, int v) {
  std::int32_t x = v;
  std::memcpy(b.data() + at, &x, 4);
}
void PutText(std::string& b, std::size_t at, std::size_t slot, std::string_view text) {
  std::string bytes = tx::ToCp1251(tx::Trim(text));
  if (bytes.size() > slot - 1) bytes.resize(slot - 1);
  std::memcpy(b.data() + at, bytes.data(), bytes.size());
}

LabourBookApplication ReadApplication(const std::string& b, std::size_t at) {
  LabourBookApplication a;
  a.date = ReadDouble(b, at);
  a.present = at + 8 < b.size() && b[at + 8] != 0;
  a.withdrawn = at + 9 < b.size() && b[at + 9] != 0;
  return a;
}

void PutApplication(std::string& b, std::size_t at, const LabourBookApplication& a) {
  PutDouble(b, at, a.date);
  b[at + 8] = a.present ? 1 : 0;
  b[at + 9] = a.withdrawn ? 1 : 0;
}

}  // namespace

std::optional<fs::path> LabourBookPath(const fs::path& programDir, std::string_view tn) {
  const std::string name = tx::Trim(tn);
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos ||
      name.find_first_not_of('.') == std::string::npos)
    return std::nullopt;
  return os::ResolveName(programDir / "TR", name + ".stg");
}

LabourBook ReadLabourBook(const fs::path& file) {
  LabourBook book;
  if (!os::FileExists(file)) return book;
  const std::string b = os::ReadFile(file);
  if (b.size() < kHeader) return book;
  const std::size_t size = RecordSize(std::string_view(b).substr(0, 3));
  if (size == 0) return book;
  const std::string_view tag = std::string_view(b).substr(0, 3);
  book.paper = ReadApplication(b, 3);
  book.electronic = ReadApplication(b, 19);
  const int n = std::max(0, ReadInt(b, 35));
  for (int i = 0; i < n; ++i) {
    const std::size_t at = kHeader + static_cast<std::size_t>(i) * size;
    if (at + size > b.size()) break;
    LabourEvent e;
    e.vid = ReadInt(b, at);
    e.prSov = b[at + 4] != 0;
    e.sved = ReadText(b, at + 5, 51);
    e.dolg = ReadText(b, at + 56, 81);
    e.podr = ReadText(b, at + 137, 9);
    e.stat = ReadText(b, at + 146, 21);
    e.punkt = ReadText(b, at + 167, 21);
    e.uvol = ReadText(b, at + 188, 101);
    e.dn = ReadDouble(b, at + 296);
    e.dk = ReadDouble(b, at + 304);
    e.dokum = ReadText(b, at + 312, 81);
    e.dataD = ReadDouble(b, at + 400);
    e.nDoc = ReadText(b, at + 408, 31);
    e.sDoc = ReadText(b, at + 439, 31);
    e.dokUv = ReadText(b, at + 470, 51);
    e.stUvol = ReadText(b, at + 521, 11);
    e.pnUvol = ReadText(b, at + 532, 11);
    e.pdUvol = ReadText(b, at + 543, 11);
    e.chUvol = ReadText(b, at + 554, 11);
    e.vidWork = ReadText(b, at + 565, 201);
    e.kdFnk = ReadText(b, at + 766, 11);
    e.pr = b[at + 777] != 0;
    e.otm = b[at + 778] != 0;
    if (tag != "100") e.sever = ReadText(b, at + 779, 11);
    if (tag == "300" || tag == "400") e.okz = ReadText(b, at + 790, 11);
    if (tag == "400") e.dlit = ReadInt(b, at + 804);
    book.events.push_back(std::move(e));
  }
  book.eventCount = static_cast<int>(book.events.size());
  std::stable_sort(book.events.begin(), book.events.end(),
                   [](const LabourEvent& a, const LabourEvent& b) { return a.dn < b.dn; });
  return book;
}

void WriteLabourBook(const fs::path& file, const LabourBook& book) {
  std::string b(kHeader + book.events.size() * kRecord400, '\0');
  std::memcpy(b.data(), "400", 3);
  PutApplication(b, 3, book.paper);
  PutApplication(b, 19, book.electronic);
  PutInt(b, 35, static_cast<int>(book.events.size()));
  for (std::size_t i = 0; i < book.events.size(); ++i) {
    const LabourEvent& e = book.events[i];
    const std::size_t at = kHeader + i * kRecord400;
    PutInt(b, at, e.vid);
    b[at + 4] = e.prSov ? 1 : 0;
    PutText(b, at + 5, 51, e.sved);
    PutText(b, at + 56, 81, e.dolg);
    PutText(b, at + 137, 9, e.podr);
    PutText(b, at + 146, 21, e.stat);
    PutText(b, at + 167, 21, e.punkt);
    PutText(b, at + 188, 101, e.uvol);
    PutDouble(b, at + 296, e.dn);
    PutDouble(b, at + 304, e.dk);
    PutText(b, at + 312, 81, e.dokum);
    PutDouble(b, at + 400, e.dataD);
    PutText(b, at + 408, 31, e.nDoc);
    PutText(b, at + 439, 31, e.sDoc);
    PutText(b, at + 470, 51, e.dokUv);
    PutText(b, at + 521, 11, e.stUvol);
    PutText(b, at + 532, 11, e.pnUvol);
    PutText(b, at + 543, 11, e.pdUvol);
    PutText(b, at + 554, 11, e.chUvol);
    PutText(b, at + 565, 201, e.vidWork);
    PutText(b, at + 766, 11, e.kdFnk);
    b[at + 777] = e.pr ? 1 : 0;
    b[at + 778] = e.otm ? 1 : 0;
    PutText(b, at + 779, 11, e.sever);
    PutText(b, at + 790, 11, e.okz);
    PutInt(b, at + 804, e.dlit);
  }
  os::CreateFolder(file.parent_path());
  os::WriteFile(file, b);
}

}  // namespace pfr
