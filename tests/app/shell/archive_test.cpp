// The ZIP archive of a year's folder ("Архивация").
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>

#include "core/year_archive.h"
#include "app/Spisok_ls.h"
#include "platform/os/files.h"
#include "platform/os/zip.h"
#include "platform/text/codepage.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "support/header_faults.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::RunCommand;

tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

// Writes a file, making its folders.
void WriteFileBytes(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  testsupport::WriteFileBytes(p, bytes);
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// The entry names as Info-ZIP lists them.
std::vector<std::string> Names(const fs::path& zip) {
  auto r = RunCommand("unzip -Z1 " + Quote(zip));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < r.output.size()) {
    std::size_t end = r.output.find('\n', start);
    if (end == std::string::npos) end = r.output.size();
    if (end > start) names.push_back(r.output.substr(start, end - start));
    start = end + 1;
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Entry(const fs::path& zip, const std::string& name) {
  return RunCommand("unzip -p " + Quote(zip) + " " + Quote(name)).output;
}

// A small DBF table of one text field whose rows hold `text`, 200 characters a row: a file
// the archive takes for a whole table.
std::string TableBytes(const std::string& text) {
  const std::size_t width = 200;
  const std::size_t rows = (text.size() + width - 1) / width;
  std::string b(32, '\0');
  b[0] = 0x03;
  b[1] = 125;
  b[2] = 3;
  b[3] = 5;
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((rows >> (8 * i)) & 0xFF);
  b[8] = 65;
  b[10] = static_cast<char>((width + 1) & 0xFF);
  b[11] = static_cast<char>((width + 1) >> 8);
  std::string field(32, '\0');
  field.replace(0, 4, "TEXT");
  field[11] = 'C';
  field[16] = static_cast<char>(width);
  b += field;
  b += '\x0D';
  for (std::size_t r = 0; r < rows; ++r) {
    std::string row = text.substr(r * width, width);
    row.resize(width, ' ');
    b += ' ' + row;
  }
  b += '\x1A';
  return b;
}

TEST(YearArchive, NameIsYearThenDayOfArchiving) {
  const fs::path prog = "/prog";
  EXPECT_EQ(archive::YearArchivePath(prog, 2024, D(2025, 3, 5)).filename(), "24250305.zip");
  EXPECT_EQ(archive::YearArchivePath(prog, 1999, D(2025, 3, 5)).filename(), "99250305.zip");
  EXPECT_EQ(archive::YearArchivePath(prog, 2010, D(2031, 12, 31)).filename(), "10311231.zip");
  EXPECT_EQ(archive::YearArchivePath(prog, 2024, D(2025, 3, 5)).parent_path(), prog / "arc");
}

TEST(YearArchive, EverythingOfTheYearFolderAndNothingElse) {
  testsupport::TempDir dir;
  WriteFileBytes(dir / "2024/sps_ls.dbf", TableBytes("accounts"));
  WriteFileBytes(dir / "2024/OLD/old_stg.dbf", TableBytes("old"));
  WriteFileBytes(dir / "2024/BAK/sps_ls.dbf", TableBytes("backup"));
  WriteFileBytes(dir / "2024/.hidden", "h");
  // Leftovers of killed runs: a table rewrite, an output file being written.
  WriteFileBytes(dir / "2024/sps_stg.dbf.tmp~", "half a table");
  WriteFileBytes(dir / "2024/szvm/03/.1.frp.tmp-a1b2c3d4", "half a print form");
  WriteFileBytes(dir / "2023/sps_ls.dbf", "last year");
  WriteFileBytes(dir / "sps_ls.dbf", "template");
  fs::permissions(dir / "2024/OLD/old_stg.dbf", fs::perms::owner_read, fs::perm_options::replace);
  // No arc folder: it is made.
  fs::path zip = archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, 5));
  EXPECT_EQ(zip, dir / "arc/24250305.zip");
  std::vector<std::string> names = Names(zip);
  std::vector<std::string> files;
  for (const auto& n : names)
    if (n.back() != '/') files.push_back(n);
  EXPECT_EQ(files, (std::vector<std::string>{"2024/.hidden", "2024/BAK/sps_ls.dbf", "2024/OLD/old_stg.dbf",
                                             "2024/sps_ls.dbf"}));
  EXPECT_TRUE(fs::exists(dir / "2024/sps_stg.dbf.tmp~"));  // removed at year opening, not here
  EXPECT_EQ(Entry(zip, "2024/OLD/old_stg.dbf"), TableBytes("old"));
  EXPECT_EQ(RunCommand("unzip -tq " + Quote(zip)).exitCode, 0);
}

// Another program working in the year writes a change's journal and deletes it a moment
// later: one listed and gone before it is read is no file of the year, and the archive is
// made whole, without it. It failed, saying a file or folder was not found.
TEST(YearArchive, AFileAnotherProgramDeletesMeanwhileIsLeftOut) {
  testsupport::TempDir dir;
  WriteFileBytes(dir / "2024/sps_ls.dbf", TableBytes("accounts"));
  for (int i = 0; i < 40; ++i) WriteFileBytes(dir / ("2024/otch/" + std::to_string(i) + "/1.frp"), std::string(20000, 'p'));
  // The zip layer itself: a file deleted between its adding and its reading.
  {
    WriteFileBytes(dir / "2024/tx-99999-1.dbj", "journal");
    os::ZipArchive zip(dir / "one.zip", os::ZipNames::Utf8);
    zip.AddFolder(dir / "2024", dir.path());
    fs::remove(dir / "2024/tx-99999-1.dbj");
    EXPECT_THROW(zip.Close(), os::ZipFileGone);
  }
  // The year's archive, while another program makes and deletes journals.
  const pid_t other = fork();
  if (other == 0) {
    for (int i = 0;; ++i) {
      const fs::path j = dir / "2024" / ("tx-99999-" + std::to_string(i) + ".dbj");
      testsupport::WriteFileBytes(j, "journal");
      ::usleep(3000);
      ::unlink(j.c_str());
      ::usleep(15000);
    }
  }
  int made = 0;
  for (int day = 1; day <= 28; ++day) {
    try {
      const fs::path zip = archive::WriteYearArchive(dir.path(), 2024, D(2025, 2, day));
      made += RunCommand("unzip -tq " + Quote(zip)).exitCode == 0;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "day " << day << ": " << e.what();
    }
  }
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  EXPECT_EQ(made, 28);
}

TEST(YearArchive, SecondArchiveOfTheDayHoldsTheNewerCopies) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "arc");
  WriteFileBytes(dir / "2024/sps_ls.dbf", TableBytes("first"));
  WriteFileBytes(dir / "2024/gone.dbf", TableBytes("gone"));
  archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, 5));
  WriteFileBytes(dir / "2024/sps_ls.dbf", TableBytes("second"));
  WriteFileBytes(dir / "2024/new.dbf", TableBytes("new"));
  fs::remove(dir / "2024/gone.dbf");
  fs::path zip = archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, 5));
  EXPECT_EQ(Entry(zip, "2024/sps_ls.dbf"), TableBytes("second"));
  EXPECT_EQ(Entry(zip, "2024/new.dbf"), TableBytes("new"));
  // The archive holds the year as it is now: a table deleted since is not carried on.
  std::vector<std::string> names = Names(zip);
  EXPECT_EQ(names, (std::vector<std::string>{"2024/", "2024/new.dbf", "2024/sps_ls.dbf"}));
  auto entries = os::ListFolder(dir / "arc");
  ASSERT_EQ(entries.size(), 1u);
  // Another day, another archive.
  archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, 6));
  EXPECT_EQ(os::ListFolder(dir / "arc").size(), 2u);
}

// The day's archive that another tool added to: what is not the year's own (also a table of
// the year's name that the year no longer has) is not carried into the updated archive,
// which Info-ZIP then tests whole.
TEST(YearArchive, UpdatingTheDaysArchiveKeepsOnlyTheYearsOwnEntries) {
  testsupport::TempDir dir;
  WriteFileBytes(dir / "2024/sps_ls.dbf", TableBytes("new accounts"));
  WriteFileBytes(dir / "make.py", R"(import zipfile, sys
z = zipfile.ZipFile(sys.argv[1], 'w')
z.writestr('2024/sps_ls.dbf', 'old accounts')
z.writestr('2024/gone.dbf', 'a table deleted since')
z.writestr('2024/../../evil.sh', 'rm -rf ~')
z.writestr('/etc/cron.d/evil', 'x')
z.writestr('2023/sps_ls.dbf', 'another year')
link = zipfile.ZipInfo('2024/link')
link.create_system = 3
link.external_attr = 0o120777 << 16
z.writestr(link, '/etc/passwd')
z.close()
)");
  fs::create_directories(dir / "arc");
  const fs::path zip = dir / "arc/24250305.zip";
  ASSERT_EQ(RunCommand("/usr/bin/python3 " + Quote(dir / "make.py") + " " + Quote(zip)).exitCode, 0);
  archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, 5));
  EXPECT_EQ(Names(zip), (std::vector<std::string>{"2024/", "2024/sps_ls.dbf"}));
  EXPECT_EQ(Entry(zip, "2024/sps_ls.dbf"), TableBytes("new accounts"));
  EXPECT_EQ(RunCommand("unzip -tq " + Quote(zip)).exitCode, 0);
}

// An archive of the day whose entry no longer reads is never copied on as it is (a new
// archive would fail "unzip -t"): it is kept byte for byte and the refusal says why.
TEST(YearArchive, ADamagedArchiveOfTheDayIsKeptAndTold) {
  testsupport::TempDir dir;
  std::string table;
  for (int i = 0; i < 4000; ++i) table += "Ёлкина-О'Нил " + std::to_string(i * 7919 % 10007) + "\n";
  WriteFileBytes(dir / "2024/sps_ls.dbf", TableBytes(table));
  const fs::path zip = archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, 5));
  std::string bytes = testsupport::ReadFileBytes(zip);
  const std::size_t data = bytes.find("2024/sps_ls.dbf") + 40;  // inside the entry's compressed data
  ASSERT_LT(data + 10, bytes.size());
  bytes[data] = static_cast<char>(bytes[data] ^ 0x5A);
  testsupport::WriteFileBytes(zip, bytes);
  ASSERT_NE(RunCommand("unzip -tq " + Quote(zip)).exitCode, 0);
  try {
    archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, 5));
    ADD_FAILURE() << "the damaged archive was taken";
  } catch (const archive::DamagedArchive& e) {
    EXPECT_NE(std::string(e.what()).find("24250305.zip"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("2024/sps_ls.dbf"), std::string::npos) << e.what();
  }
  EXPECT_EQ(testsupport::ReadFileBytes(zip), bytes);
  EXPECT_EQ(os::ListFolder(dir / "arc").size(), 1u);
}

// The first archive of a day starts from the latest archive of an earlier day: it holds the
// year as it is now (a table changed, one added, one deleted, one unchanged), reads through
// whole, leaves the earlier archives as they were and nothing beside them. A damaged earlier
// archive is passed over (and kept as it is): the day's archive is made afresh.
TEST(YearArchive, AFreshDayStartsFromTheLatestEarlierArchive) {
  testsupport::TempDir dir;
  std::string table;
  for (int i = 0; i < 20000; ++i) table += "Ёлкина-О'Нил " + std::to_string(i * 7919 % 10007) + "\n";
  WriteFileBytes(dir / "2024/pn2012.dbf", TableBytes(table));
  WriteFileBytes(dir / "2024/sps_ls.dbf", TableBytes("accounts of the fourth"));
  WriteFileBytes(dir / "2024/gone.dbf", TableBytes("deleted on the fifth"));
  const fs::path older = archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, 4));
  WriteFileBytes(dir / "2024/sps_ls.dbf", TableBytes("accounts of the fifth"));
  const fs::path fourth = archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, 5));
  // Another year's archive of a later day is no starting point.
  WriteFileBytes(dir / "2023/sps_ls.dbf", "last year");
  archive::WriteYearArchive(dir.path(), 2023, D(2025, 3, 9));
  const std::string olderBytes = testsupport::ReadFileBytes(older), fourthBytes = testsupport::ReadFileBytes(fourth);

  WriteFileBytes(dir / "2024/sps_ls.dbf", TableBytes("accounts of the sixth"));
  WriteFileBytes(dir / "2024/new.dbf", TableBytes("new"));
  fs::remove(dir / "2024/gone.dbf");
  const fs::path zip = archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, 6));
  EXPECT_EQ(zip, dir / "arc/24250306.zip");
  EXPECT_EQ(Names(zip), (std::vector<std::string>{"2024/", "2024/new.dbf", "2024/pn2012.dbf", "2024/sps_ls.dbf"}));
  EXPECT_EQ(Entry(zip, "2024/sps_ls.dbf"), TableBytes("accounts of the sixth"));
  EXPECT_EQ(Entry(zip, "2024/pn2012.dbf"), TableBytes(table));
  EXPECT_EQ(RunCommand("unzip -tq " + Quote(zip)).exitCode, 0);
  EXPECT_EQ(testsupport::ReadFileBytes(older), olderBytes);
  EXPECT_EQ(testsupport::ReadFileBytes(fourth), fourthBytes);
  std::vector<std::string> arc;
  for (const auto& e : os::ListFolder(dir / "arc")) arc.push_back(e.name);
  EXPECT_EQ(arc, (std::vector<std::string>{"23250309.zip", "24250304.zip", "24250305.zip", "24250306.zip"}));

  // The latest earlier archive damaged: passed over, kept as it is.
  std::string damaged = testsupport::ReadFileBytes(zip);
  const std::size_t data = damaged.find("2024/pn2012.dbf") + 40;
  ASSERT_LT(data + 10, damaged.size());
  damaged[data] = static_cast<char>(damaged[data] ^ 0x5A);
  testsupport::WriteFileBytes(zip, damaged);
  WriteFileBytes(dir / "2024/sps_ls.dbf", TableBytes("accounts of the seventh"));
  const fs::path seventh = archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, 7));
  EXPECT_EQ(Entry(seventh, "2024/sps_ls.dbf"), TableBytes("accounts of the seventh"));
  EXPECT_EQ(Entry(seventh, "2024/pn2012.dbf"), TableBytes(table));
  EXPECT_EQ(RunCommand("unzip -tq " + Quote(seventh)).exitCode, 0);
  EXPECT_EQ(testsupport::ReadFileBytes(zip), damaged);
  EXPECT_EQ(os::ListFolder(dir / "arc").size(), 5u);
}

// What Python's zipfile reads of every entry: its name (UTF-8 when the entry is marked so,
// else as a Russian archiver wrote it, cp866), whether it is marked, and its bytes in hex.
struct ReadBack {
  std::string name;
  bool utf8 = false;
  std::string hex;
};
std::vector<ReadBack> ReadWithPython(const fs::path& zip) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "read.py", R"(import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    utf8 = bool(i.flag_bits & 0x800)
    name = i.filename if utf8 else i.filename.encode('cp437').decode('cp866')
    data = b'' if i.is_dir() else zipfile.ZipFile(sys.argv[1]).read(i)
    print(name.encode('utf-8').hex(), int(utf8), data.hex() or '-')
)");
  auto r = RunCommand("/usr/bin/python3 " + Quote(dir / "read.py") + " " + Quote(zip));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::vector<ReadBack> out;
  std::istringstream in(r.output);
  std::string name, hex;
  int utf8 = 0;
  while (in >> name >> utf8 >> hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < name.size(); i += 2) bytes += static_cast<char>(std::stoi(name.substr(i, 2), nullptr, 16));
    out.push_back({bytes, utf8 != 0, hex == "-" ? "" : hex});
  }
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Every file of the year reaches the archive under a name that reads back as it was written,
// whatever bytes its name is in on disk: names in windows-1251 or cp866 bytes (of one length,
// which a lossy conversion made one name), names with control characters. A reader that
// knows only the zip standard reads them (the UTF-8 mark), Info-ZIP tests the archive whole.
TEST(YearArchive, EveryFileKeepsANameOfItsOwnThatReadsBack) {
  struct File {
    std::string onDisk;  // bytes of the name below the year folder
    std::string entry;   // what the archive must give back
  };
  const std::vector<File> files = {
      {"sps_ls.dbf", "2024/sps_ls.dbf"},
      {"Отчёт О'Нил & «Ко».txt", "2024/Отчёт О'Нил & «Ко».txt"},
      {tx::ToCp1251("Письмо1.txt"), "2024/Письмо1.txt"},
      {tx::ToCp1251("Справка.txt"), "2024/Справка.txt"},
      {tx::ToCp1251("Выписка.txt"), "2024/Выписка.txt"},
      {"dos/" + tx::ToCp866("ПРИКАЗ.TXT"), "2024/dos/ПРИКАЗ.TXT"},
      {"dos/" + tx::ToCp866("СПРАВКА.TXT"), "2024/dos/СПРАВКА.TXT"},
      {"tab	here.txt", "2024/tab␉here.txt"},
      {"esc[2J.txt", "2024/esc␛[2J.txt"},
      {tx::ToCp1251("Письмо2.txt"), "2024/Письмо2.txt"},
      {"Письмо2.txt", "2024/Письмо2.txt"},
  };
  testsupport::TempDir dir;
  std::map<std::string, std::string> expected;  // entry -> bytes
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string content = "file " + std::to_string(i);
    WriteFileBytes(dir / ("2024/" + files[i].onDisk), content);
    expected[files[i].entry] = content;
  }
  // The same name in UTF-8 and in windows-1251: the UTF-8 one keeps it, the other is numbered.
  expected["2024/Письмо2 (2).txt"] = "file 9";
  expected["2024/Письмо2.txt"] = "file 10";
  for (int day : {5, 6}) {  // made afresh, then started from the day before
    SCOPED_TRACE(day);
    const fs::path zip = archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, day));
    std::map<std::string, std::string> got;
    for (const ReadBack& e : ReadWithPython(zip)) {
      if (e.name.back() == '/') continue;
      EXPECT_TRUE(e.utf8 || std::all_of(e.name.begin(), e.name.end(), [](char c) { return c > 0x1F && c < 0x7F; }))
          << e.name;
      EXPECT_TRUE(got.emplace(e.name, e.hex).second) << "twice: " << e.name;
    }
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, bytes] : expected) EXPECT_EQ(got[name], Hex(bytes)) << name;
    EXPECT_EQ(RunCommand("unzip -tq " + Quote(zip)).exitCode, 0);
  }
}

// An archive of an earlier day written with cp866 names (as earlier versions wrote them) is
// still the starting point: its entries read back under their UTF-8 names.
TEST(YearArchive, AnEarlierArchiveOfCp866NamesIsTakenOn) {
  testsupport::TempDir dir;
  WriteFileBytes(dir / "2024/Отчет.txt", "report");
  WriteFileBytes(dir / "2024/sps_ls.dbf", "accounts");
  fs::create_directories(dir / "arc");
  {
    os::ZipArchive old(dir / "arc/24250304.zip", os::ZipNames::Oem);
    old.AddFolder(dir / "2024", dir.path());
    old.Close();
  }
  const fs::path zip = archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, 5));
  std::vector<std::string> names;
  for (const ReadBack& e : ReadWithPython(zip)) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"2024/", "2024/sps_ls.dbf", "2024/Отчет.txt"}));
  EXPECT_EQ(Entry(zip, "2024/sps_ls.dbf"), "accounts");
  EXPECT_EQ(RunCommand("unzip -tq " + Quote(zip)).exitCode, 0);
}

TEST(YearArchive, AFileInPlaceOfTheArcFolderIsAnError) {
  testsupport::TempDir dir;
  WriteFileBytes(dir / "2024/sps_ls.dbf", "accounts");
  WriteFileBytes(dir / "arc", "not a folder");
  EXPECT_THROW(archive::WriteYearArchive(dir.path(), 2024, D(2025, 3, 5)), os::Error);
}

class ArchiveCommand : public ProgramFixture {};

TEST_F(ArchiveCommand, MenuItemArchivesTheOpenYearUnderTheSplash) {
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  tx::Date::SetToday(D(2025, 3, 5));
  StartYear(2024);
  MainWindow->MainMenu1->FindItem("Справочники/Архивация")->UserClick();
  fs::path zip = Dir() / "arc" / "24250305.zip";
  ASSERT_TRUE(os::FileExists(zip));
  std::vector<std::string> names = Names(zip);
  EXPECT_TRUE(std::find(names.begin(), names.end(), "2024/sps_ls.dbf") != names.end());
  EXPECT_TRUE(std::find(names.begin(), names.end(), "2024/OLD/") != names.end());
  for (const auto& n : names) EXPECT_EQ(n.rfind("2024/", 0), 0u) << n;
  EXPECT_EQ(H().SplashTexts().back(), "Подождите!Идет создание архива!");
  // The end says where the archive went.
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Архив данных года сохранен:\n" + zip.lexically_normal().string());
  EXPECT_EQ(H().Boxes()[0].caption, "Сообщение");
}

TEST_F(ArchiveCommand, ADamagedArchiveOfTheDayIsToldAndKept) {
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  tx::Date::SetToday(D(2025, 3, 5));
  WriteFileBytes(Dir() / "arc" / "24250305.zip", "PK\x03\x04 not an archive");
  StartYear(2024);
  MainWindow->MainMenu1->FindItem("Справочники/Архивация")->UserClick();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_NE(H().Boxes()[0].text.find("поврежден"), std::string::npos) << H().Boxes()[0].text;
  EXPECT_EQ(testsupport::ReadFileBytes(Dir() / "arc" / "24250305.zip"), "PK\x03\x04 not an archive");
  EXPECT_TRUE(vcl::ActiveSplashes().empty());
}

// The ways a table is found damaged, each made on a table that was whole: its header, and
// the faults another tool or a crash leaves (header_faults.h), a stray byte that shifts the
// rows among them.
struct Damage {
  std::string what;
  std::function<void(std::string&)> apply;
  std::function<bool(const std::string&)> applies = [](const std::string&) { return true; };
};
std::vector<Damage> Damages() {
  auto setU32 = [](std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto setU16 = [](std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  auto u32 = [](const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
  };
  std::vector<Damage> out = {
      {"a count of more rows than the file holds", [=](std::string& b) { setU32(b, 4, u32(b, 4) + 5); }},
      {"a record length that does not hold the fields", [=](std::string& b) { setU16(b, 10, 2); }},
      {"a file cut inside its header", [](std::string& b) { b.resize(20); }},
      {"an empty file", [](std::string& b) { b.clear(); }},
      {"an unknown version byte", [](std::string& b) { b[0] = 0x7A; }},
  };
  for (const testsupport::HeaderFault& f : testsupport::HeaderFaults()) out.push_back({f.what, f.make, f.applies});
  return out;
}

// A table the program refuses to read never replaces the copy the archive of the day holds,
// nor the copy an archive of an earlier day gives the new one: that copy stays, and the table
// is named. Without a copy the damaged table goes in as it is: it may be all there is.
TEST_F(ArchiveCommand, ADamagedTableNeverReplacesAGoodCopy) {
  const fs::path year = YearFolder(2024);
  for (const Damage& d : Damages()) {
    SCOPED_TRACE(d.what);
    fs::remove_all(Dir() / "arc");
    WriteTable(year, "pn2012.dbf", {{{"IDENT", 1.0}}, {{"IDENT", 2.0}}, {{"IDENT", 3.0}}});
    WriteTable(year, "sps_ls.dbf", {Account("ИВАНОВ", "      1", 1.0)});
    const std::string good = testsupport::ReadFileBytes(year / "pn2012.dbf");
    if (!d.applies(good)) continue;
    archive::WriteYearArchive(Dir(), 2024, D(2025, 3, 5));

    std::string damaged = good;
    d.apply(damaged);
    testsupport::WriteFileBytes(year / "pn2012.dbf", damaged);
    EXPECT_THROW(dbf::Table::CopyFile(year / "pn2012.dbf", Dir() / "copy.dbf"), dbf::Error);
    WriteTable(year, "sps_ls.dbf", {Account("ИВАНОВ", "      1", 1.0), Account("ПЕТРОВ", "      2", 2.0)});
    WriteFileBytes(year / "new.dbf", damaged);  // damaged, no copy anywhere
    for (int day : {5, 6}) {  // the day's archive again; a fresh day's started from it
      SCOPED_TRACE(day);
      std::vector<archive::RefusedTable> refused;
      const fs::path zip = archive::WriteYearArchive(Dir(), 2024, D(2025, 3, day), &refused);
      EXPECT_EQ(Entry(zip, "2024/pn2012.dbf"), good);
      EXPECT_EQ(Entry(zip, "2024/new.dbf"), damaged);
      EXPECT_EQ(Entry(zip, "2024/sps_ls.dbf"), testsupport::ReadFileBytes(year / "sps_ls.dbf"));
      EXPECT_EQ(RunCommand("unzip -tq " + Quote(zip)).exitCode, 0);
      ASSERT_EQ(refused.size(), 2u);
      EXPECT_EQ(refused[0].table.filename(), "new.dbf");
      EXPECT_FALSE(refused[0].earlierKept);
      EXPECT_EQ(refused[1].table.filename(), "pn2012.dbf");
      EXPECT_TRUE(refused[1].earlierKept);
      EXPECT_NE(refused[1].fault.find("pn2012.dbf"), std::string::npos) << refused[1].fault;
    }
    fs::remove(year / "new.dbf");
  }
}

// The day's archive holds, under a damaged table's name, what is no copy to restore from: a
// link (another tool's archive, or one planted) or a copy as damaged as the table. Neither is
// kept: the table goes in as it is, as a plain file, and is named as having no earlier copy.
TEST_F(ArchiveCommand, OnlyAnEarlierCopyThatReadsIsKept) {
  const fs::path year = YearFolder(2024);
  struct Planted {
    const char* what;
    const char* python;  // writes entry "2024/pn2012.dbf" into zipfile `z`
  };
  for (const Planted& p :
       {Planted{"a link", "i = zipfile.ZipInfo('2024/pn2012.dbf'); i.create_system = 3; "
                          "i.external_attr = 0o120777 << 16; z.writestr(i, '../../../../etc/passwd')"},
        Planted{"a damaged copy", "z.writestr('2024/pn2012.dbf', bytes(10))"}}) {
    SCOPED_TRACE(p.what);
    fs::remove_all(Dir() / "arc");
    WriteTable(year, "pn2012.dbf", {{{"IDENT", 1.0}}, {{"IDENT", 2.0}}});
    WriteTable(year, "sps_ls.dbf", {Account("ИВАНОВ", "      1", 1.0)});
    const fs::path zip = archive::WriteYearArchive(Dir(), 2024, D(2025, 3, 5));
    const std::string script =
        "import sys, zipfile\n"
        "src = sys.argv[1]\n"
        "old = zipfile.ZipFile(src)\n"
        "items = [(i, old.read(i)) for i in old.infolist() if i.filename != '2024/pn2012.dbf']\n"
        "old.close()\n"
        "z = zipfile.ZipFile(src, 'w', zipfile.ZIP_DEFLATED)\n"
        "for i, b in items: z.writestr(i, b)\n" +
        std::string(p.python) + "\nz.close()\n";
    testsupport::WriteFileBytes(Dir() / "plant.py", script);
    auto planted = RunCommand("python3 " + Quote(Dir() / "plant.py") + " " + Quote(zip) + " 2>&1");
    ASSERT_EQ(planted.exitCode, 0) << planted.output;

    std::string damaged = testsupport::ReadFileBytes(year / "pn2012.dbf");
    damaged[4] = static_cast<char>(damaged[4] + 7);  // counts rows the file does not hold
    testsupport::WriteFileBytes(year / "pn2012.dbf", damaged);
    std::vector<archive::RefusedTable> refused;
    ASSERT_EQ(archive::WriteYearArchive(Dir(), 2024, D(2025, 3, 5), &refused), zip);
    EXPECT_EQ(Entry(zip, "2024/pn2012.dbf"), damaged);
    const std::string listing = RunCommand("unzip -Zl " + Quote(zip) + " 2024/pn2012.dbf").output;
    EXPECT_EQ(listing.find("lrwx"), std::string::npos) << listing;
    EXPECT_EQ(RunCommand("unzip -tq " + Quote(zip)).exitCode, 0);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].table.filename(), "pn2012.dbf");
    EXPECT_FALSE(refused[0].earlierKept);
    // Nothing of the check is left beside the archives.
    for (const auto& e : fs::directory_iterator(Dir() / "arc")) EXPECT_EQ(e.path(), zip);
  }
}

// "Архивация" with a ledger damaged since the day's archive: the box names the table and
// says the archive keeps its earlier copy; no plain notice that the archive is saved.
TEST_F(ArchiveCommand, TheBoxNamesADamagedTableAndTheCopyKept) {
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  WriteTable(YearFolder(2024), "pn2012.dbf", {{{"IDENT", 0.01}}});
  tx::Date::SetToday(D(2025, 3, 5));
  StartYear(2024);
  MainWindow->MainMenu1->FindItem("Справочники/Архивация")->UserClick();
  const fs::path zip = Dir() / "arc" / "24250305.zip";
  const std::string good = Entry(zip, "2024/pn2012.dbf");
  ASSERT_FALSE(good.empty());
  std::string bytes = testsupport::ReadFileBytes(YearFolder(2024) / "pn2012.dbf");
  bytes[4] = static_cast<char>(bytes[4] + 7);  // counts rows the file does not hold
  testsupport::WriteFileBytes(YearFolder(2024) / "pn2012.dbf", bytes);
  MainWindow->MainMenu1->FindItem("Справочники/Архивация")->UserClick();
  ASSERT_EQ(H().Boxes().size(), 2u);
  const auto& box = H().Boxes()[1];
  EXPECT_EQ(box.caption, "Предупреждение");
  EXPECT_NE(box.text.find("2024/pn2012.dbf: в архиве оставлена прежняя копия таблицы."), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("повреждена"), std::string::npos) << box.text;
  EXPECT_EQ(Entry(zip, "2024/pn2012.dbf"), good);
}

// The archive folder planted as a link to a folder elsewhere: no archive is written there (nor
// a temporary one), the box says why, and what lies there stays.
TEST_F(ArchiveCommand, AnArchiveFolderPlantedAsALinkOutGetsNothing) {
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  tx::Date::SetToday(D(2025, 3, 5));
  const fs::path outside = Dir() / ".." / (Dir().filename().string() + "-outside");
  fs::create_directories(outside);
  testsupport::WriteFileBytes(outside / "24250305.zip", "someone else's file");
  fs::remove_all(Dir() / "arc");
  fs::create_directory_symlink(outside, Dir() / "arc");
  StartYear(2024);
  MainWindow->MainMenu1->FindItem("Справочники/Архивация")->UserClick();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_NE(H().Boxes()[0].text.find("символическую ссылку"), std::string::npos) << H().Boxes()[0].text;
  EXPECT_EQ(os::ListFolder(outside).size(), 1u);
  EXPECT_EQ(testsupport::ReadFileBytes(outside / "24250305.zip"), "someone else's file");
  fs::remove_all(outside);
}

TEST_F(ArchiveCommand, AFailureIsShownAndTheProgramGoesOn) {
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  testsupport::WriteFileBytes(Dir() / "arc", "not a folder");
  StartYear(2024);
  MainWindow->MainMenu1->FindItem("Справочники/Архивация")->UserClick();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_TRUE(vcl::ActiveSplashes().empty());
  EXPECT_TRUE(Spisok_ls->AdsSpsLs->Active());
}

}  // namespace

