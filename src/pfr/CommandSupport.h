#pragma once
// Pieces every report command of the Pension Fund files shares: the holds and the print
// table of reportout/CommandSupport.h under the names these commands use, opening the
// output file, the message boxes and the template check.
#include <filesystem>
#include <fstream>
#include <string>

#include <optional>

#include "core/statutory_check.h"
#include "pfr/Edpfr.h"
#include "platform/text/date.h"
#include "reportout/CommandSupport.h"

namespace core { class AccountList; }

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
// none says "Неверный путь к файлу сброса!!" and gives nothing. The file is not opened.
std::optional<EdpfrOutput> PrepareEdpfrOutput(core::AccountList& main, std::string_view folderText, bool separate,
                                              EdpfrForm folderForm, EdpfrForm fileForm, int month, int year,
                                              const EnterpriseCard& card, tx::Date documentDate);

// A message box with only an OK button.
void Say(const std::string& text, const char* caption);

// True when the report folder holds `templateName`; otherwise says so ("Не найден шаблон
// печатной формы ...") and returns false.
bool TemplateAvailable(const std::string& templateName);

}  // namespace pfr
