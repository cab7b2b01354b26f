#pragma once
// Pieces every report command of the Pension Fund files shares: the holds and the print
// table of reportout/CommandSupport.h under the names these commands use, opening the
// output file, the message boxes and the template check.
#include <filesystem>
#include <fstream>
#include <string>

#include "reportout/CommandSupport.h"

namespace pfr {

inline constexpr const char* kSplashText = "Подождите!Идет обработка Лицевых счетов!";

using reportout::AccountTableHold;
using reportout::CloseOutputFile;
using reportout::OpenEmptyPrintTable;
using reportout::OutputFileHold;

// Opens `file` as the output stream (replacing an open one). False, with the message
// "Не удалось создать файл сброса ..." shown, when it cannot be created.
bool OpenOutputFile(std::ofstream& out, const std::filesystem::path& file);

// A message box with only an OK button.
void Say(const std::string& text, const char* caption);

// True when the report folder holds `templateName`; otherwise says so ("Не найден шаблон
// печатной формы ...") and returns false.
bool TemplateAvailable(const std::string& templateName);

}  // namespace pfr
