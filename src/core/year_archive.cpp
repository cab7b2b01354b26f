// The ZIP archive of the open year's folder ("Архивация" and the end of the quarterly work).
#include "core/year_archive.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "platform/dbf/table.h"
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

// The tables below `yearFolder` that the program refuses to read (FileFault judges the
// header and the rows' marks as every opening does), by absolute path, with the engine's words. Links are not
// followed, as the archive does not follow them.
std::map<fs::path, std::string> RefusedTablesOf(const fs::path& yearFolder) {
  std::map<fs::path, std::string> out;
  std::error_code ec;
  const fs::path top = fs::absolute(yearFolder, ec).lexically_normal();
  fs::recursive_directory_iterator it(top, fs::directory_options::none, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& e = *it;
    if (e.is_symlink(ec)) {
      it.disable_recursion_pending();
      continue;
    }
    if (!e.is_regular_file(ec) || !tx::EqualsNoCase(e.path().extension().string(), ".dbf")) continue;
    if (os::IsLeftoverName(e.path().filename().string())) continue;
    // The file on disk, also of a table this program has open.
    if (std::string fault = dbf::Table::FileFault(e.path()); !fault.empty())
      out.emplace(e.path().lexically_normal(), std::move(fault));
  }
  return out;
}

// Fills the year's files into `zip` (MirrorFolder), refused tables kept as the archive held
// them, and notes those tables in `refused`.
void MirrorYear(os::ZipArchive& zip, const fs::path& yearFolder, const fs::path& programDir,
                std::vector<RefusedTable>* refused) {
  const std::map<fs::path, std::string> tables = RefusedTablesOf(yearFolder);
  const auto key = [](const fs::path& p) {
    std::error_code ec;
    return fs::absolute(p, ec).lexically_normal();
  };
  // An earlier copy is kept only when the program reads it: one as damaged as the table is no
  // copy to restore from, and the table goes in as it is.
  const auto reads = [](const std::string& bytes) { return dbf::Table::BytesFault(bytes, "из архива").empty(); };
  std::vector<fs::path> kept = zip.MirrorFolder(
      yearFolder, programDir, [&](const fs::path& file) { return tables.count(key(file)) != 0; }, reads);
  if (refused == nullptr) return;
  refused->clear();
  for (const auto& [table, fault] : tables) {
    const bool earlier = std::any_of(kept.begin(), kept.end(), [&](const fs::path& k) { return key(k) == table; });
    refused->push_back({table, fault, earlier});
  }
}

}  // namespace

std::string RefusedTablesText(const fs::path& archive, const fs::path& programDir,
                              const std::vector<RefusedTable>& refused) {
  std::string text = core::MadeText("Архив данных года сохранен", {archive}) +
                     "\n\nТаблицы года, которые программа не читает (они повреждены), не записаны в архив поверх "
                     "прежних копий:";
  for (const RefusedTable& t : refused) {
    const fs::path rel = t.table.lexically_relative(fs::absolute(programDir).lexically_normal());
    text += "\n" + (rel.empty() || *rel.begin() == ".." ? t.table.string() : rel.generic_string()) + ": ";
    text += t.earlierKept ? "в архиве оставлена прежняя копия таблицы."
                          : "прежней копии в архиве нет, таблица записана в архив как есть.";
    text += "\n    " + t.fault;
  }
  text += "\nВосстановите поврежденные таблицы из архива года или другой копии.";
  return text;
}

namespace {

std::filesystem::path WriteYearArchiveOnce(const std::filesystem::path& programDir, int reportYear, tx::Date today,
                                           std::vector<RefusedTable>* refused) {
  std::filesystem::path arc = os::ResolveName(programDir, "arc");
  // The installation lays the folder there; one deleted by hand is made again rather than
  // failing every report that archives afterwards (and goes again when this archive fails).
  os::CreateOutputFolder(arc);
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
        MirrorYear(zip, yearFolder, programDir, refused);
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
  MirrorYear(zip, yearFolder, programDir, refused);
  zip.Close();
  return target;
}

}  // namespace

std::filesystem::path WriteYearArchive(const std::filesystem::path& programDir, int reportYear,
                                       tx::Date today, std::vector<RefusedTable>* refused) {
  // Another program working in the year makes and deletes files of a moment (the journal of
  // a change): one gone before it was read is no file of the year, and the year is archived
  // again.
  for (int attempt = 1;; ++attempt) {
    try {
      return WriteYearArchiveOnce(programDir, reportYear, today, refused);
    } catch (const os::ZipFileGone&) {
      if (attempt == 5) throw;
    }
  }
}

}  // namespace archive

void core::AccountList::ArchiveYearData() {
  const auto& st = core::State();
  std::filesystem::path made;
  std::vector<archive::RefusedTable> refused;
  {
    std::optional<vcl::Splash> splash;
    splash.emplace("Подождите!Идет создание архива!");
    try {
      made = archive::WriteYearArchive(st.ProgramDir, st.ReportYear, tx::Date::Today(), &refused);
    } catch (const archive::DamagedArchive& e) {
      splash.reset();
      vcl::MessageBox(e.what(), "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
      return;
    }
  }
  // A damaged table is named: the archive holds an earlier copy of it, or the damaged one.
  if (!refused.empty()) {
    vcl::MessageBox(archive::RefusedTablesText(made, st.ProgramDir, refused), "Предупреждение",
                    vcl::MB_OK | vcl::MB_ICONWARNING);
    return;
  }
  core::TellMade("Архив данных года сохранен", {made});
}
