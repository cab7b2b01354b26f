// The ZIP archive of the open year's folder ("Архивация" and the end of the quarterly work).
#include "core/year_archive.h"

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
  os::ZipArchive zip(target, os::ZipNames::Oem);
  zip.AddFolder(yearFolder, programDir);
  zip.Close();
  return target;
}

}  // namespace archive

void core::AccountList::ArchiveYearData() {
  const auto& st = core::State();
  std::filesystem::path made;
  {
    vcl::Splash splash("Подождите!Идет создание архива!");
    made = archive::WriteYearArchive(st.ProgramDir, st.ReportYear, tx::Date::Today());
  }
  core::TellMade("Архив данных года сохранен", {made});
}
