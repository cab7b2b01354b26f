// The ZIP archive of the open year's folder ("Архивация" and the end of the quarterly work).
#include "core/year_archive.h"

#include <optional>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "platform/os/files.h"
#include "platform/os/zip.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"

namespace archive {

std::filesystem::path YearArchivePath(const std::filesystem::path& programDir, int reportYear,
                                      tx::Date today) {
  std::string name = tx::Format("%2.2i%2.2i%2.2i%2.2i.zip", reportYear % 100, today.Year() % 100,
                                today.Month(), today.Day());
  return os::ResolveName(os::ResolveName(programDir, "arc"), name);
}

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
  os::ZipArchive zip(target, os::ZipNames::Oem);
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
