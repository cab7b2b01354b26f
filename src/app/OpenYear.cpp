// Opening a reporting year: folders, template copies, carry-over question, OLD folder,
// vers.amb and the year's forms.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "core/tables.h"
#include "core/utils.h"
#include "platform/dbf/sharing.h"
#include "platform/dbf/table.h"
#include "platform/os/files.h"
#include "platform/report/prepared.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"

namespace {

namespace fs = std::filesystem;

// Copies a table when it exists; a missing source is skipped without a message. A damaged
// one is refused by its own name and the new year is not made, so that it opens once the
// source is mended.
void CopyIfPresent(const fs::path& fromFolder, const std::string& name, const fs::path& toFolder,
                   const std::string& targetName) {
  fs::path from = os::ResolveName(fromFolder, name);
  if (!os::FileExists(from)) return;
  core::CopyTableFile(from, os::ResolveName(toFolder, targetName));
}

const char* const kOldTables[] = {"old_lgot.dbf", "old_org.dbf", "old_stg.dbf",
                                  "old_terr.dbf", "old_vsl.dbf", "old_work.dbf"};

// The mark of a year whose accounts still wait for the carry-over, and the hold this program
// keeps on it while it carries them over.
constexpr const char* kCarryOverMark = "carry-over.pending";
os::HeldFile& CarryOverHold() {
  static os::HeldFile held;
  return held;
}

// The OLD folder of a year with the empty pre-2002 tables, laid out whole before it takes
// its name: a start killed on the way leaves no OLD folder, and the next opening makes it.
void MakeOldFolder(const fs::path& programDir, const fs::path& yearFolder) {
  os::StagingFolder old(yearFolder, "OLD");
  for (const char* t : kOldTables) CopyIfPresent(programDir, t, old.Path(), t);
  old.Commit();  // false: another program made it meanwhile, which is as good
}

// A new year folder: the templates, last year's accounts when the user wants them carried
// over (with the carry-over mark), last year's subdivisions, the OLD folder. It is built
// under a temporary name and takes the year's name in one rename when whole, so a start
// killed on the way leaves either no year (the next start asks again) or a whole one.
void MakeNewYear(const fs::path& programDir, int year) {
  os::StagingFolder staged(programDir, std::to_string(year));
  const fs::path& folder = staged.Path();
  CopyIfPresent(programDir, "sps_ls.dbf", folder, "sps_ls.dbf");
  fs::path previous = os::ResolveName(programDir, std::to_string(year - 1));
  if (os::FolderExists(previous)) {
    if (vcl::MessageBox("Перенести данные с предыдущего года? ", "Сообщение", vcl::MB_YESNO) == vcl::IDYES) {
      CopyIfPresent(previous, "sps_ls.dbf", folder, "sps_ls.dbf");
      os::WriteFile(folder / kCarryOverMark, "");
    }
    CopyIfPresent(previous, "sps_okt.dbf", folder, "sps_okt.dbf");
    CopyIfPresent(previous, "pdr2015.dbf", folder, "pdr2015.dbf");
  }
  CopyIfPresent(programDir, "sps_stg.dbf", folder, "sps_stg.dbf");
  CopyIfPresent(programDir, "sps_lgot.dbf", folder, "sps_lgot.dbf");
  MakeOldFolder(programDir, folder);
  // False: another program made the year meanwhile; that year is the one opened.
  staged.Commit();
}

// How long the opening of a year waits for another program that is writing the account table.
int g_yearOpenWaitMs = 10 * 60 * 1000;

// Another program may be writing the year's account table for a long while (an import of
// thousands of accounts). The opening waits for the write, showing the wait panel; when the
// write does not end within the bound it opens nothing and says why, rather than showing a
// main window without accounts. Damage of the table is left for the opening to tell.
bool AccountTableFree(const fs::path& yearDir) {
  const fs::path file = os::ResolveName(yearDir, "sps_ls.dbf");
  if (!os::FileExists(file)) return true;
  try {
    dbf::Table probe("YearProbe");
    core::PointAt(probe, yearDir, "sps_ls.dbf");
    probe.Open();
    return true;
  } catch (const dbf::InUse&) {
    vcl::MessageBox("Таблицу лицевых счетов " + file.string() +
                        " записывает другая программа, и запись еще не закончилась. Год не открыт: повторите "
                        "открытие позже.",
                    "Предупреждение", vcl::MB_OK);
    return false;
  } catch (const dbf::Error&) {
    return true;
  }
}

// Hides the forms that were not among `before` and lets them go when the command ends, the
// last made first.
void DropFormsMadeSince(const std::vector<vcl::Form*>& before) {
  const std::vector<vcl::Form*> now = vcl::App().Forms();
  for (auto it = now.rbegin(); it != now.rend(); ++it) {
    if (std::find(before.begin(), before.end(), *it) != before.end()) continue;
    (*it)->Hide();
    vcl::App().ReleaseForm(*it);
  }
  Spisok_ls = nullptr;
}

}  // namespace

void SetYearOpenWait(int ms) { g_yearOpenWaitMs = ms; }

bool ClaimCarryOver(const std::filesystem::path& yearDir) {
  return CarryOverHold().TryHold(os::ResolveName(yearDir, kCarryOverMark));
}

namespace {

// Another program carrying last year's accounts over holds the mark until it is done: the
// opening waits for it under the wait panel, within the bound, as for a long write of the
// account table. A year opened meanwhile would show last year's list, and a later opening
// would carry it over under the user's work. False when the bound passed.
bool ClaimCarryOverOrWait(const fs::path& yearDir, std::int16_t& pending) {
  const fs::path mark = os::ResolveName(yearDir, kCarryOverMark);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_yearOpenWaitMs);
  std::optional<vcl::Splash> waiting;
  for (;;) {
    if (ClaimCarryOver(yearDir)) {
      pending = 1;
      return true;
    }
    if (!os::FileExists(mark)) return true;
    if (std::chrono::steady_clock::now() >= until) {
      waiting.reset();
      vcl::MessageBox("Лицевые счета прошлого года переносит в год " + yearDir.filename().string() +
                          " другая программа, и перенос еще не закончился. Год не открыт: повторите открытие позже.",
                      "Предупреждение", vcl::MB_OK);
      return false;
    }
    if (!waiting) waiting.emplace("Подождите!Другая программа переносит лицевые счета прошлого года!");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

void EndCarryOver(const std::filesystem::path& yearDir) {
  if (!CarryOverHold().Held()) return;
  os::DeleteFile(os::ResolveName(yearDir, kCarryOverMark));
  CarryOverHold().Release();
}

void TPeriod::OpenReportYear() {
  ProgramDir = os::CurrentFolder();
  // Nothing is written or deleted through a link that leads out of the program folder.
  os::AddOwnFolder(ProgramDir);
  CarryOverPending = 0;
  SprDir = ProgramDir / "spr";
  ReportDir = ProgramDir / "report";
  ReportYear = tx::ParseIntOr(ComboBox1->Text(), 0);
  if (ReportYear <= 1996) {
    vcl::MessageBox("Установите отчетный год!", "Ошибка", vcl::MB_OK);
    return;
  }
  // The tables and folders the opening makes are each synced as they are written; their
  // folders once, when it ends.
  os::FolderSyncBatch folderSyncs;
  // Every path is built from the parsed year, never from the raw text of the list.
  const std::string yearName = std::to_string(ReportYear);
  fs::path yearFolder = os::ResolveName(ProgramDir, yearName);
  // An empty year folder is what an earlier version left when it was stopped while making
  // the year: the year is made anew.
  if (os::FolderExists(yearFolder) && os::ListFolder(yearFolder).empty()) os::DeleteFolderTree(yearFolder);
  if (!os::FolderExists(yearFolder)) {
    MakeNewYear(ProgramDir, ReportYear);
    yearFolder = os::ResolveName(ProgramDir, yearName);
  }
  YearDir = fs::absolute(yearFolder);
  // Print forms are saved into the year's folders: their pages wait on the same disk, so a
  // saved form is its pages' file given a name, not a copy of it.
  report::SetPageFolder(YearDir);
  // A change of several tables that a killed program left half written is finished (or,
  // when its journal was not complete, dropped) before any table of the year is read.
  dbf::RecoverFolder(YearDir);
  // Temporary files of runs that were killed half way (table rewrites, output files,
  // archives, folders being made) are of no use to anyone and must not go into a year
  // archive.
  for (const fs::path& folder : {YearDir, SprDir, ReportDir, ProgramDir}) dbf::RemoveLeftRewrites(folder);
  os::RemoveLeftovers(ProgramDir, true);
  // Last year's accounts wait for the carry-over: just copied, or a start was stopped before
  // it finished. Carried over at the first opening of the account table.
  if (!ClaimCarryOverOrWait(YearDir, CarryOverPending)) return;
  OldDir = YearDir / "old";
  fs::path oldFolder = os::ResolveName(YearDir, "OLD");
  if (!os::FolderExists(oldFolder)) {
    MakeOldFolder(ProgramDir, YearDir);
    oldFolder = os::ResolveName(YearDir, "OLD");
  }
  OldDir = oldFolder;
  // The pre-2002 tables are rewritten in their own folder (the old service's calculation).
  dbf::RemoveLeftRewrites(OldDir);
  // Rows past the header's count are no part of a table and the first append or pack would
  // drop them: what another program left there, in the year's tables or the program-wide ones
  // (the enterprise card, the departments, the reference tables), is kept in BAK, and the
  // user is told.
  if (auto aside = core::SetAsideUncountedRows(ProgramDir, YearDir, ReportYear); !aside.empty())
    vcl::MessageBox(core::SetAsideNotice(aside), "Предупреждение", vcl::MB_OK | vcl::MB_ICONWARNING);

  // Waits for another program's long write are shown, and bounded, while the year opens.
  std::optional<vcl::Splash> waiting;
  dbf::PatientWait patient(g_yearOpenWaitMs, [&waiting](const std::string& table) {
    waiting.reset();
    if (!table.empty())
      waiting.emplace("Подождите!Другая программа записывает таблицу " + fs::path(table).filename().string() + "!");
  });
  if (!AccountTableFree(YearDir)) {
    CarryOverPending = 0;
    CarryOverHold().Release();
    return;
  }
  os::SetCurrentFolder(YearDir);

  // The stored three characters never equal the whole version text, so the index files of
  // these tables go at every opening; the tags are built anew when the tables open.
  fs::path vers = YearDir / "vers.amb";
  std::string stored;
  try {
    if (os::FileExists(vers)) stored = os::ReadFile(vers).substr(0, 3);
  } catch (const os::Error&) {
    stored.clear();
  }
  if (stored != Version) {
    os::WriteFile(os::ResolveName(YearDir, "vers.amb"), Version.substr(0, 3));
    for (const char* cdx : {"sps_lgot.cdx", "sps_ls.cdx", "sps_stg.cdx", "dolg.cdx", "uplat.cdx"})
      os::DeleteFile(os::ResolveName(YearDir, cdx));
    for (const char* cdx : {"old_org.cdx", "old_lgot.cdx", "old_stg.cdx", "old_terr.cdx",
                            "old_vsl.cdx", "old_work.cdx"})
      os::DeleteFile(os::ResolveName(OldDir, cdx));
  }

  // A year whose forms cannot all be made (a table of it refused as damaged) does not open,
  // as the refusal says: the forms made so far go, and the start window stays.
  const std::vector<vcl::Form*> before = vcl::App().Forms();
  try {
    CreateYearForms();
  } catch (...) {
    DropFormsMadeSince(before);
    CarryOverPending = 0;
    CarryOverHold().Release();
    os::SetCurrentFolder(ProgramDir);
    throw;
  }
  if (Spisok_ls && Spisok_ls->AdsSpsLs->Active()) Spisok_ls->AdsSpsLs->First();
  Hide();
  DateSeparator = '/';
}

void TPeriod::Button4Click() {
  std::string text = ComboBox1->Text();
  if (vcl::MessageBox("Вы действительно хотите переустановить справочники за  " + text + " год?",
                      "Сообщение", vcl::MB_YESNO) != vcl::IDYES)
    return;
  int year = tx::ParseIntOr(text, 0);
  if (year <= 0) return;
  fs::path folder = os::ResolveName(os::CurrentFolder(), std::to_string(year));
  if (!os::FolderExists(folder)) return;
  os::DeleteFile(os::ResolveName(folder, "pay.dbf"));
}

int DeleteFolderTree(const std::filesystem::path& path) {
  if (path.empty()) return 1;
  os::DeleteFolderTree(path);
  return 1;
}
