#include "platform/os/zip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What Python's zipfile sees in an archive, entry by entry: the stored name bytes, the
// general-purpose flags, the compression method and the extra field.
struct StoredEntry {
  std::string raw_name;
  int flags = 0;
  int method = 0;
  std::string extra_hex;
};

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::map<std::string, StoredEntry> InspectWithPython(const fs::path& zip) {
  // zipfile decodes names without the UTF-8 flag as cp437; encoding back gives the bytes.
  const std::string script =
      "import sys, zipfile\n"
      "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
      "    raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')\n"
      "    print(raw.hex(), i.flag_bits, i.compress_type, i.extra.hex() or '-')\n";
  TempDir dir;
  WriteFileBytes(dir / "inspect.py", script);
  auto r = RunCommand("/usr/bin/python3 " + Quote(dir / "inspect.py") + " " + Quote(zip));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::map<std::string, StoredEntry> out;
  std::istringstream in(r.output);
  std::string hex, extra;
  StoredEntry e;
  while (in >> hex >> e.flags >> e.method >> extra) {
    e.raw_name = Unhex(hex);
    e.extra_hex = extra == "-" ? "" : extra;
    out[e.raw_name] = e;
  }
  return out;
}

// The names `unzip -l` lists, as the bytes it prints (it does not convert cp866 names).
std::vector<std::string> UnzipList(const fs::path& zip) {
  auto r = RunCommand("unzip -l " + Quote(zip));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::vector<std::string> names;
  std::istringstream in(r.output);
  std::string line;
  while (std::getline(in, line)) {
    // "     1234  2024-03-05 10:00   2024/sps_ls.dbf"
    if (line.size() < 31 || line[2] == '-' || line.find("Length") != std::string::npos) continue;
    std::istringstream fields(line);
    std::string length, date, time;
    if (!(fields >> length >> date >> time) || date.size() != 10 || date[4] != '-') continue;
    names.push_back(line.substr(30));
  }
  std::sort(names.begin(), names.end());
  return names;
}

class OsZipYearFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    prog_ = tmp_.path() / "prog";
    fs::create_directories(prog_ / "2024" / "OLD");
    fs::create_directories(prog_ / "2024" / "BAK");
    fs::create_directories(prog_ / "arc");
    WriteFileBytes(prog_ / "2024" / "sps_ls.dbf", std::string(5000, 'x'));
    WriteFileBytes(prog_ / "2024" / "OLD" / "old_stg.dbf", "old");
    // "сам" in cp866 is E1 A0 AC, which is also valid UTF-8: a decoder that guesses would
    // take it for U+182C.
    WriteFileBytes(prog_ / "2024" / "Отчет сам.txt", "report");
    WriteFileBytes(prog_ / "2024" / "ro.amb", "ro");
    fs::permissions(prog_ / "2024" / "ro.amb", fs::perms::owner_read);
    WriteFileBytes(prog_ / "elsewhere.dbf", "not in the year");
    zip_ = prog_ / "arc" / "240305.zip";
  }

  void Archive(os::ZipNames names) {
    os::ZipArchive zip(zip_, names);
    zip.AddFolder(prog_ / "2024", prog_);
    zip.Close();
  }

  TempDir tmp_;
  fs::path prog_;
  fs::path zip_;
};

TEST_F(OsZipYearFolder, OemArchiveListsTheYearWithCp866Names) {
  Archive(os::ZipNames::Oem);
  std::vector<std::string> expected = {
      "2024/", "2024/BAK/", "2024/OLD/", "2024/OLD/old_stg.dbf", "2024/ro.amb", "2024/sps_ls.dbf",
      tx::ToCp866("2024/Отчет сам.txt")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(UnzipList(zip_), expected);

  auto stored = InspectWithPython(zip_);
  ASSERT_EQ(stored.size(), expected.size());
  for (const auto& [name, e] : stored) {
    EXPECT_EQ(e.flags & 0x800, 0) << "UTF-8 flag on " << name;
    EXPECT_EQ(e.extra_hex.find("7570"), std::string::npos) << "Unicode path field on " << name;
    if (name.back() != '/') {
      EXPECT_EQ(e.method, 8) << name;           // deflate
      EXPECT_EQ(e.flags & 6, 4) << name;        // the fast-compression option bits
    }
  }
  auto r = RunCommand("unzip -p " + Quote(zip_) + " 2024/sps_ls.dbf");
  EXPECT_EQ(r.output, std::string(5000, 'x'));
}

TEST_F(OsZipYearFolder, SecondRunUpdatesInPlace) {
  Archive(os::ZipNames::Oem);
  WriteFileBytes(prog_ / "2024" / "sps_ls.dbf", "changed");
  WriteFileBytes(prog_ / "2024" / "BAK" / "sps_ls.dbf", "backup");
  Archive(os::ZipNames::Oem);

  std::vector<std::string> names = UnzipList(zip_);
  EXPECT_EQ(names.size(), 8u);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "duplicate entries";
  EXPECT_EQ(RunCommand("unzip -p " + Quote(zip_) + " 2024/sps_ls.dbf").output, "changed");
  EXPECT_EQ(RunCommand("unzip -p " + Quote(zip_) + " 2024/BAK/sps_ls.dbf").output, "backup");
  // Names kept from the first run are still plain cp866 after the rewrite.
  auto stored = InspectWithPython(zip_);
  const std::string cyr = tx::ToCp866("2024/Отчет сам.txt");
  ASSERT_EQ(stored.count(cyr), 1u);
  EXPECT_EQ(stored[cyr].flags & 0x800, 0);
  EXPECT_EQ(stored[cyr].extra_hex.find("7570"), std::string::npos);
  for (const auto& [name, e] : stored) {
    if (name.back() != '/') {
      EXPECT_EQ(e.flags & 6, 4) << "replaced without the fast level: " << name;
    }
  }

  os::ZipArchive reopened(zip_, os::ZipNames::Oem);
  auto entries = reopened.EntryNames();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "2024/Отчет сам.txt"), 1);
}

// The year folder archived by libzip alone: every file deflated by libzip at the fastest
// level, a replaced entry deleted and added anew.
void ArchiveWithLibzipAlone(const fs::path& zipPath, const fs::path& folder, const fs::path& base) {
  int err = 0;
  zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE, &err);
  ASSERT_NE(za, nullptr) << err;
  std::map<std::string, zip_int64_t> stored;  // raw name -> entry
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
    stored[zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW)] = i;
  std::map<std::string, bool> items;  // cp866 name -> is a folder
  const std::string prefix = folder.lexically_relative(base).generic_string() + "/";
  items[tx::ToCp866(prefix)] = true;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = tx::ToCp866(prefix + e.path().lexically_relative(folder).generic_string());
    items[e.is_directory() ? name + "/" : name] = e.is_directory();
  }
  for (const auto& [name, isFolder] : items) {
    const zip_int64_t old = stored.count(name) ? stored[name] : -1;
    if (isFolder) {
      if (old < 0) {
        ASSERT_GE(zip_dir_add(za, name.c_str(), ZIP_FL_ENC_CP437), 0);
      }
      continue;
    }
    const fs::path file = base / fs::path(tx::FromCp866(name));
    zip_source_t* src = zip_source_file(za, file.c_str(), 0, 0);
    ASSERT_NE(src, nullptr);
    if (old >= 0) {
      ASSERT_EQ(zip_delete(za, static_cast<zip_uint64_t>(old)), 0);
    }
    const zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_CP437);
    ASSERT_GE(idx, 0) << zip_strerror(za);
    ASSERT_EQ(zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 1), 0);
  }
  ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

// What a reader finds of each entry of an archive (Python's zipfile): the central record and
// the local header apart from the compressed size, and the unpacked data; folder entries
// apart from their time (taken when they are made). Entries in name order: an updated
// archive keeps unchanged entries where they were.
std::string ReaderView(const fs::path& zip) {
  const std::string script =
      "import sys, zipfile, hashlib, struct\n"
      "with open(sys.argv[1], 'rb') as f, zipfile.ZipFile(sys.argv[1]) as z:\n"
      "    for i in z.infolist():\n"
      "        f.seek(i.header_offset)\n"
      "        head = bytearray(f.read(30))\n"
      "        n, m = struct.unpack('<HH', head[26:30])\n"
      "        name, extra = f.read(n), f.read(m)\n"
      "        h = hashlib.sha256()\n"
      "        with z.open(i) as e:\n"
      "            for piece in iter(lambda: e.read(1 << 16), b''): h.update(piece)\n"
      "        folder = i.filename.endswith('/')\n"
      "        head[18:22] = b'....'\n"
      "        if folder: head[10:14] = b'....'\n"
      "        print(i.filename, i.orig_filename, None if folder else i.date_time, i.compress_type, i.flag_bits,\n"
      "              i.create_system, i.create_version, i.extract_version, i.external_attr, i.internal_attr,\n"
      "              i.extra.hex(), i.CRC, i.file_size, bytes(head).hex(), name.hex(), extra.hex(),\n"
      "              h.hexdigest())\n";
  TempDir dir;
  WriteFileBytes(dir / "entries.py", script);
  auto r = RunCommand("/usr/bin/python3 " + Quote(dir / "entries.py") + " " + Quote(zip));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::vector<std::string> lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// Text like a table's rows: repeats for deflate to find, no row twice within a deflate
// window, so that a big file is made quickly by repeating a piece.
std::string RowsText(std::size_t bytes, unsigned seed) {
  std::string piece;
  unsigned x = seed;
  while (piece.size() < std::min<std::size_t>(bytes, 256 * 1024)) {
    x = x * 1103515245u + 12345u;
    piece += std::to_string(x % 100000) + " ИВАНОВ-" + std::to_string((x >> 8) % 977) + " O'Brien & <Ёжик> " +
             std::string((x >> 16) % 13, ' ') + char('A' + (x >> 24) % 26) + "\r\n";
  }
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  out.resize(bytes);
  return out;
}

TEST_F(OsZipYearFolder, ReadersFindWhatLibzipAloneWritesInNewAndUpdatedArchives) {
  // A file deflated in pieces over more than one group, files of one piece and just over,
  // empty files, and a few hundred small ones.
  const fs::path year = prog_ / "2024";
  WriteFileBytes(year / "big.dbf", RowsText(20u << 20, 1));
  WriteFileBytes(year / "piece.dbf", RowsText(1u << 20, 2));
  WriteFileBytes(year / "piece1.dbf", RowsText((1u << 20) + 1, 3));
  WriteFileBytes(year / "empty.dbf", "");
  WriteFileBytes(year / "OLD" / "empty.txt", "");
  for (int i = 0; i < 300; ++i) WriteFileBytes(year / "OLD" / ("p" + std::to_string(i) + ".xml"), RowsText(i * 37, i));
  const fs::path expected = prog_ / "expected.zip";

  auto checkSame = [&](const std::string& when) {
    ArchiveWithLibzipAlone(expected, year, prog_);
    Archive(os::ZipNames::Oem);
    const std::string got = ReaderView(zip_);
    EXPECT_EQ(got, ReaderView(expected)) << when;
    EXPECT_THAT(got, HasSubstr("2024/big.dbf")) << when;
    EXPECT_EQ(os::ZipArchive::Check(zip_), "") << when;
    auto py = RunCommand("/usr/bin/python3 -m zipfile -t " + Quote(zip_));
    EXPECT_EQ(py.exitCode, 0) << when << ": " << py.output;
    EXPECT_THAT(py.output, HasSubstr("Done testing")) << when;
    EXPECT_THAT(py.output, ::testing::Not(HasSubstr("corrupted"))) << when;
  };
  checkSame("new archive");

  // The day's archive again, after some files changed, one went and some came.
  fs::copy_file(zip_, expected, fs::copy_options::overwrite_existing);
  WriteFileBytes(year / "big.dbf", RowsText(3u << 20, 99));
  WriteFileBytes(year / "sps_ls.dbf", "");
  fs::remove(year / "OLD" / "p5.xml");
  WriteFileBytes(year / "BAK" / "new.dbf", RowsText(100000, 3));
  checkSame("updated archive");
  EXPECT_EQ(RunCommand("unzip -p " + Quote(zip_) + " 2024/big.dbf").output, RowsText(3u << 20, 99));
}

// The compressed size and CRC of each entry, as Python's zipfile reads them.
std::map<std::string, std::pair<long, long>> CompressedSizes(const fs::path& zip) {
  auto r = RunCommand("/usr/bin/python3 -c 'import sys, zipfile\n"
                      "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename, i.compress_size, i.CRC)' " +
                      Quote(zip));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::map<std::string, std::pair<long, long>> out;
  std::istringstream in(r.output);
  std::string name;
  long size = 0, crc = 0;
  while (in >> name >> size >> crc) out[name] = {size, crc};
  return out;
}

// A file compressed already (a print form's deflated pages between plain text) is archived
// whole: its compressed parts are stored rather than deflated again, and the entry reads
// back as the file, for Info-ZIP and Python alike; the text around them still shrinks.
TEST_F(OsZipYearFolder, AFileCompressedAlreadyReadsBackWhole) {
  const fs::path year = prog_ / "2024";
  std::string noise;
  std::uint64_t x = 88172645463325252ull;
  for (std::size_t i = 0; i < (3u << 20); ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    noise += static_cast<char>(x & 0xFF);
  }
  const std::string mixed = RowsText(1u << 20, 5) + noise.substr(0, 1u << 20) + RowsText(700000, 6) + noise.substr(1u << 20);
  WriteFileBytes(year / "1.frp", mixed);
  WriteFileBytes(year / "noise.bin", noise.substr(0, 300000));
  WriteFileBytes(year / "rows.dbf", RowsText(2u << 20, 7));
  Archive(os::ZipNames::Oem);
  EXPECT_EQ(os::ZipArchive::Check(zip_), "");
  EXPECT_EQ(RunCommand("unzip -tq " + Quote(zip_)).exitCode, 0);
  EXPECT_EQ(RunCommand("/usr/bin/python3 -m zipfile -t " + Quote(zip_)).exitCode, 0);
  EXPECT_EQ(RunCommand("unzip -p " + Quote(zip_) + " 2024/1.frp").output, mixed);
  EXPECT_EQ(RunCommand("unzip -p " + Quote(zip_) + " 2024/noise.bin").output, noise.substr(0, 300000));
  const auto sizes = CompressedSizes(zip_);
  EXPECT_LT(sizes.at("2024/1.frp").first, static_cast<long>(noise.size() + (1u << 20)));
  EXPECT_LT(sizes.at("2024/noise.bin").first, 300000 + 1024);
  EXPECT_LT(sizes.at("2024/rows.dbf").first, static_cast<long>(1u << 20));
}


// The day's archive updated: an entry of a file unchanged since keeps its compressed bytes
// (here those of another tool's strongest compression, so that it shows); a file changed in
// any way is compressed again, also one rewritten to the same size with its old time put
// back, and one that only changed its mode.
TEST_F(OsZipYearFolder, UnchangedFilesKeepTheirEntriesAndChangedOnesAreCompressedAgain) {
  const fs::path year = prog_ / "2024";
  for (const char* name : {"keep.dbf", "same_size.dbf", "mode.dbf", "grown.dbf"})
    WriteFileBytes(year / name, RowsText(300000, 7));
  const std::string make =
      "import sys, os, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=9)\n"
      "for n in ('keep.dbf', 'same_size.dbf', 'mode.dbf', 'grown.dbf'):\n"
      "    z.write(os.path.join(sys.argv[2], n), '2024/' + n)\n"
      "z.close()\n";
  WriteFileBytes(tmp_.path() / "make.py", make);
  ASSERT_EQ(RunCommand("/usr/bin/python3 " + Quote(tmp_.path() / "make.py") + " " + Quote(zip_) + " " + Quote(year)).exitCode, 0);
  const auto before = CompressedSizes(zip_);

  const auto mtime = fs::last_write_time(year / "same_size.dbf");
  std::string changed = RowsText(300000, 7);
  changed[1000] = changed[1000] == 'A' ? 'B' : 'A';
  WriteFileBytes(year / "same_size.dbf", changed);
  fs::last_write_time(year / "same_size.dbf", mtime);
  fs::permissions(year / "mode.dbf", fs::perms::owner_read | fs::perms::owner_write);
  WriteFileBytes(year / "grown.dbf", RowsText(300001, 7));
  {
    os::ZipArchive zip(zip_, os::ZipNames::Oem);
    zip.MirrorFolder(year, prog_);
    zip.Close();
  }
  const auto after = CompressedSizes(zip_);
  EXPECT_EQ(after.at("2024/keep.dbf"), before.at("2024/keep.dbf"));
  for (const char* name : {"2024/same_size.dbf", "2024/mode.dbf", "2024/grown.dbf"})
    EXPECT_NE(after.at(name).first, before.at(name).first) << name << " was not compressed again";
  EXPECT_EQ(RunCommand("unzip -p " + Quote(zip_) + " 2024/same_size.dbf").output, changed);
  EXPECT_EQ(RunCommand("unzip -Z " + Quote(zip_) + " 2024/mode.dbf").output.substr(0, 10), "-rw-------");
  EXPECT_EQ(os::ZipArchive::Check(zip_), "");
  // Archived again with nothing changed: the same archive, made now.
  const std::string whole = ReadFileBytes(zip_);
  const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(zip_, yesterday);
  {
    os::ZipArchive zip(zip_, os::ZipNames::Oem);
    zip.MirrorFolder(year, prog_);
    zip.Close();
  }
  EXPECT_EQ(ReadFileBytes(zip_), whole);
  EXPECT_GT(fs::last_write_time(zip_), yesterday + std::chrono::hours(23));
}

// A folder mirrored: the archive holds its files and folders and nothing else (a big entry
// of a table the folder no longer has is dropped, not copied on).
TEST_F(OsZipYearFolder, AMirroredFolderIsAllTheArchiveHolds) {
  {
    os::ZipArchive zip(zip_, os::ZipNames::Oem);
    zip.AddFolder(prog_ / "2024", prog_);
    WriteFileBytes(prog_ / "2024" / "gone.dbf", std::string(8u << 20, '\0'));
    zip.AddFile(prog_ / "2024" / "gone.dbf", "2024/gone.dbf");
    zip.AddFolderEntry("2024/GONE/");
    zip.AddFile(prog_ / "elsewhere.dbf", "2023/elsewhere.dbf");
    zip.Close();
  }
  fs::remove(prog_ / "2024" / "gone.dbf");
  const auto listed = UnzipList(zip_);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "2024/gone.dbf"), listed.end());
  os::ZipArchive zip(zip_, os::ZipNames::Oem);
  zip.MirrorFolder(prog_ / "2024", prog_);
  std::vector<std::string> names = zip.EntryNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"2024/", "2024/BAK/", "2024/OLD/", "2024/OLD/old_stg.dbf",
                                             "2024/ro.amb", "2024/sps_ls.dbf", "2024/Отчет сам.txt"}));
  zip.Close();
  EXPECT_LT(fs::file_size(zip_), 100000u);
  EXPECT_EQ(RunCommand("unzip -tq " + Quote(zip_)).exitCode, 0);
}

TEST_F(OsZipYearFolder, Utf8ArchiveSetsTheFlag) {
  Archive(os::ZipNames::Utf8);
  auto stored = InspectWithPython(zip_);
  const std::string cyr = "2024/Отчет сам.txt";
  ASSERT_EQ(stored.count(cyr), 1u);
  EXPECT_EQ(stored[cyr].flags & 0x800, 0x800);
}

TEST_F(OsZipYearFolder, FailedCloseKeepsTheEarlierArchive) {
  Archive(os::ZipNames::Oem);
  std::string before = ReadFileBytes(zip_);
  {
    os::ZipArchive zip(zip_, os::ZipNames::Oem);
    WriteFileBytes(prog_ / "2024" / "gone.dbf", "x");
    zip.AddFile(prog_ / "2024" / "gone.dbf", "2024/gone.dbf");
    fs::remove(prog_ / "2024" / "gone.dbf");
    EXPECT_THROW(zip.Close(), os::Error);
  }
  EXPECT_EQ(ReadFileBytes(zip_), before);
  {
    os::ZipArchive zip(zip_, os::ZipNames::Oem);  // dropped without Close: nothing written
    zip.AddFile(prog_ / "elsewhere.dbf", "2024/extra.dbf");
  }
  EXPECT_EQ(ReadFileBytes(zip_), before);
  EXPECT_EQ(os::ListFolder(prog_ / "arc").size(), 1u) << "a temporary file was left";
}

TEST_F(OsZipYearFolder, FilesAreTakenAsTheyAreAtClose) {
  // Written again between AddFile and Close, longer or shorter, across a piece's end.
  const std::string grown = RowsText((3u << 20) + 5, 1), shrunk = RowsText(10, 2);
  WriteFileBytes(prog_ / "2024" / "grown.dbf", RowsText(100, 3));
  WriteFileBytes(prog_ / "2024" / "shrunk.dbf", RowsText((2u << 20) + 7, 4));
  os::ZipArchive zip(zip_, os::ZipNames::Oem);
  zip.AddFile(prog_ / "2024" / "grown.dbf", "2024/grown.dbf");
  zip.AddFile(prog_ / "2024" / "shrunk.dbf", "2024/shrunk.dbf");
  WriteFileBytes(prog_ / "2024" / "grown.dbf", grown);
  WriteFileBytes(prog_ / "2024" / "shrunk.dbf", shrunk);
  zip.Close();
  EXPECT_EQ(os::ZipArchive::Check(zip_), "");
  EXPECT_TRUE(RunCommand("unzip -p " + Quote(zip_) + " 2024/grown.dbf").output == grown);
  EXPECT_EQ(RunCommand("unzip -p " + Quote(zip_) + " 2024/shrunk.dbf").output, shrunk);
}

TEST_F(OsZipYearFolder, RefusesBadInput) {
  EXPECT_THROW(os::ZipArchive(prog_ / "noarc" / "x.zip", os::ZipNames::Oem), os::Error);
  WriteFileBytes(prog_ / "arc" / "bad.zip", "this is not a zip archive at all");
  EXPECT_THROW(os::ZipArchive(prog_ / "arc" / "bad.zip", os::ZipNames::Oem), os::Error);

  os::ZipArchive zip(zip_, os::ZipNames::Oem);
  for (const char* name : {"../evil.dbf", "/etc/x", "2024/../../x", "C:/x", ""}) {
    EXPECT_THROW(zip.AddFile(prog_ / "elsewhere.dbf", name), os::Error) << name;
  }
  EXPECT_THROW(zip.AddFile(prog_ / "missing.dbf", "2024/missing.dbf"), os::Error);
  EXPECT_THROW(zip.AddFolder(prog_, prog_ / "2024"), os::Error) << "folder outside the base";
  // Windows separators become "/".
  zip.AddFile(prog_ / "elsewhere.dbf", "2024\\sub\\e.dbf");
  EXPECT_THAT(zip.EntryNames(), ElementsAre("2024/sub/e.dbf"));
}

TEST_F(OsZipYearFolder, TheArchiveNeverHoldsItself) {
  fs::path inside = prog_ / "2024" / "self.zip";
  os::ZipArchive first(inside, os::ZipNames::Oem);
  first.AddFile(prog_ / "elsewhere.dbf", "x.dbf");
  first.Close();
  os::ZipArchive zip(inside, os::ZipNames::Oem);
  zip.AddFolder(prog_ / "2024", prog_);
  zip.Close();
  for (const std::string& n : UnzipList(inside)) EXPECT_THAT(n, ::testing::Not(HasSubstr("self.zip")));
}

}  // namespace
