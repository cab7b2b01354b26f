// The ZIP archive of the open year's folder ("Архивация" and the end of the quarterly work).
#include "core/year_archive.h"

#include <algorithm>
#include <optional>
#include <random>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "platform/os/files.h"
#include "platform/os/zip.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

namespace archive {

std::filesystem::path YearArchivePath(const std::filesystem::path& programDir, int reportYear,
                                      tx::Date today) {
  std::string name = tx::Format("%2.2i%2.2i%2.2i%2.2i.zip", reportYear % 100, today.Year() % 100,
                                today.Month(), today.Day());
  return os::ResolveName(os::ResolveName(programDir, "arc"), name);
}

namespace {

namespace fs = std::filesystem;

// The latest archive of the year made on another day (arc\RRYYMMDD.zip, the latest day by
// its name), whose entries of files unchanged since can be taken on as they are; nothing
// when there is none.
std::optional<fs::path> EarlierArchive(const fs::path& arc, int reportYear, const fs::path& target) {
  const std::string year = tx::Format("%2.2i", reportYear % 100);
  const std::string own = tx::Lower(target.filename().string());
  std::optional<fs::path> latest;
  std::string latestDay;
  for (const os::FolderEntry& e : os::ListFolder(arc)) {
    const std::string name = tx::Lower(e.name);
    if (e.is_folder || name.size() != 12 || name == own || name.compare(0, 2, year) != 0 ||
        name.compare(8, 4, ".zip") != 0 ||
        !std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const std::string day = name.substr(2, 6);
    if (!latest || day > latestDay) {
      latest = arc / e.name;
      latestDay = day;
    }
  }
  return latest;
}

// A name beside `target` that the cleaning of a year's opening takes for a killed run's
// leftover ("<archive>.XXXXXX", as libzip names its own), not yet taken.
fs::path LeftoverNameBeside(const fs::path& target) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::mt19937_64 rng{std::random_device{}()};
  for (;;) {
    std::string name = target.filename().string() + ".";
    for (int i = 0; i < 6; ++i) name += kDigits[rng() % 36];
    fs::path p = target.parent_path() / name;
    if (!os::FileExists(p)) return p;
  }
}

}  // namespace

std::filesystem::path WriteYearArchive(const std::filesystem::path& programDir, int reportYear,
                                       tx::Date today) {
  std::filesystem::path arc = os::ResolveName(programDir, "arc");
  // The installation lays the folder there; one deleted by hand is made again rather than
  // failing every report that archives afterwards.
  os::CreateFolder(arc);
  std::filesystem::path target = YearArchivePath(programDir, reportYear, today);
  std::filesystem::path yearFolder = os::ResolveName(programDir, tx::Format("%4.4i", reportYear));
  // The day's earlier archive is updated with the year's files and holds nothing else: entries
  // of files the year no longer has, of other folders, or another tool's (names leading out of
  // the folder, links) are not carried on. Entries of files unchanged since are kept as they
  // are, so that only what changed is compressed again. One whose entries no longer read is
  // never copied on as it is: it may hold the only copy of something, so it stays untouched.
  if (os::FileExists(target)) {
    if (const std::string fault = os::ZipArchive::Check(target); !fault.empty())
      throw DamagedArchive("Архив " + target.string() + " поврежден (" + fault +
                           ") и оставлен без изменений; новый архив не создан. Перенесите поврежденный архив "
                           "в другую папку и повторите архивацию.");
  }
  // The first archive of a day starts from the latest one of an earlier day, when that one
  // reads through whole: what did not change since is taken on as it is, not compressed
  // again. It is made under a name of its own and takes the day's name when complete.
  // A damaged earlier archive is left as it is and passed over.
  if (!os::FileExists(target)) {
    const std::optional<fs::path> earlier = EarlierArchive(arc, reportYear, target);
    if (earlier && os::ZipArchive::Check(*earlier).empty()) {
      const fs::path seeded = LeftoverNameBeside(target);
      try {
        os::CopyFile(*earlier, seeded);
        os::ZipArchive zip(seeded, os::ZipNames::Utf8);
        zip.MirrorFolder(yearFolder, programDir);
        zip.Close();
        os::ReplaceFile(seeded, target);
      } catch (...) {
        std::error_code ec;
        fs::remove(seeded, ec);
        throw;
      }
      return target;
    }
  }
  os::ZipArchive zip(target, os::ZipNames::Utf8);
  zip.MirrorFolder(yearFolder, programDir);
  zip.Close();
  return target;
}

}  // namespace archive

void core::AccountList::ArchiveYearData() {
  const auto& st = core::State();
  std::filesystem::path made;
  {
    std::optional<vcl::Splash> splash;
    splash.emplace("Подождите!Идет создание архива!");
    try {
      made = archive::WriteYearArchive(st.ProgramDir, st.ReportYear, tx::Date::Today());
    } catch (const archive::DamagedArchive& e) {
      splash.reset();
      vcl::MessageBox(e.what(), "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
      return;
    }
  }
  core::TellMade("Архив данных года сохранен", {made});
}
