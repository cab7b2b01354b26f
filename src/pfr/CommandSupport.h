#pragma once
// Pieces every report command of the Pension Fund files shares: the holds and the print
// table of reportout/CommandSupport.h under the names these commands use, opening the
// output file, the message boxes and the template check.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <optional>

#include "core/statutory_check.h"
#include "pfr/Edpfr.h"
#include "platform/text/date.h"
#include "reportout/CommandSupport.h"

namespace core { class AccountList; }
namespace dbf { class Table; }

namespace pfr {

inline constexpr const char* kSplashText = "Подождите!Идет обработка Лицевых счетов!";

using reportout::AccountTableHold;
using reportout::CloseOutputFile;
using reportout::OpenEmptyPrintTable;
using reportout::OutputFileHold;

// Opens `file` as the output stream (discarding one left open). The bytes reach `file`
// only when the stream is closed. False, with the message "Не удалось создать файл
// сброса ..." shown, when it cannot be created.
bool OpenOutputFile(os::AtomicOutputFile& out, const std::filesystem::path& file);

// Reads the enterprise card into `card`; false, with the wrong part of the registration
// number said under "Ошибка", when the number cannot go into a file name. A form signed
// by the head (`headOfFormat` names it) also needs the head's post and name: their absence
// is said before writing, as the schema would refuse the file.
bool ReadCheckedCard(EnterpriseCard& card, std::string_view headOfFormat = {});

// The card problems of the head's block (Руководитель): an empty post or name.
std::vector<core::DataProblem> HeadProblems(std::string_view post, std::string_view fullName);

// Where a writer puts its file: the file GUID, the file name and its path.
struct EdpfrOutput {
  std::string guid;
  std::string fileName;
  std::filesystem::path path;
};
// Draws the GUID, prepares the dialog's folder for `folderForm` (PrepareOutputFolder), which
// main.OutputFilePath then holds, and names the file of `fileForm` in it. A folder that is
// none says "Неверный путь к файлу сброса!!" and the folder (core::WrongOutputFolderText) and
// gives nothing. The file is not opened.
std::optional<EdpfrOutput> PrepareEdpfrOutput(core::AccountList& main, std::string_view folderText, bool separate,
                                              EdpfrForm folderForm, EdpfrForm fileForm, int month, int year,
                                              const EnterpriseCard& card, tx::Date documentDate);
// Whether the dialog's output folder `folderText` is there; when it is not, says so as
// PrepareEdpfrOutput does and gives false. A command whose work comes before its file (the
// check of the service and its print) asks this first.
bool OutputFolderThere(std::string_view folderText);

// A message box with only an OK button.
void Say(const std::string& text, const char* caption);

// True when the report folder holds `templateName`; otherwise says so ("Не найден шаблон
// печатной формы ...") and returns false.
bool TemplateAvailable(const std::string& templateName);

// How the run of a Pension Fund or ЕФС-1 file ends (FinishFileRun).
struct FileRunEnd {
  const char* archiveKind = nullptr;  // the report-archive folder ("szvm", "trd", "stag"); nullptr: none
  int month = 0;                      // of the archive folder's name
  std::string fileName = {};          // the file's copy in the archive folder
  // Templates without which no archive folder is made (each missing one said).
  std::vector<std::string> archivedOnlyWith = {};
  // The list of the accounts written (1.amb) is kept with these left out; nullptr: no list.
  const std::set<double>* leftOut = nullptr;
  bool emptyPrint = true;  // the print table is emptied before it is closed
  bool showCount = true;   // the count of accounts is shown again
};

// The one end of every Pension Fund and ЕФС-1 file writer, once its file is written and
// checked and still open under its temporary name: the archive folder is made, `prints`
// prints and keeps the forms in it (given no folder when none was made), the file's copy
// and the list of accounts are kept, `afterCopy` shows what was prepared; then the file
// takes its name (OutputFileHold::Finish). The print table `print` is closed either way and
// the file made is said. False when nothing was made (a fault on the way, said once).
bool FinishFileRun(core::AccountList& main, OutputFileHold& hold, const std::filesystem::path& file,
                   dbf::Table& print, const FileRunEnd& end,
                   const std::function<void(const std::optional<std::filesystem::path>& folder)>& prints,
                   const std::function<void()>& afterCopy = {});

// The print form of `templateName` (when installed, else said) prepared and kept in
// `folder` as 1.frp; true when prepared, to be shown (main.frReport1.ShowPreview()).
bool PrepareKeptPrint(core::AccountList& main, const std::string& templateName, const std::filesystem::path& folder);

}  // namespace pfr
