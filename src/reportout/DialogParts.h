#pragma once
// Pieces the report-parameter dialogs share: the fixed lists they offer and the current
// folder that their folder pickers may move.
#include <string>
#include <vector>

namespace reportout {

// The reporting periods in the order of the period list (position 0..6), as
// SetReportPeriod maps them to period codes.
const std::vector<std::string>& PeriodItems();
// "Январь" ... "Декабрь".
const std::vector<std::string>& MonthNames();
// "1 квартал" ... "4 квартал".
const std::vector<std::string>& QuarterItems();
// The correction kinds of a legacy packet: eight blanks, "КОРР", "ОТМН".
const std::vector<std::string>& CorrectionKindItems();

// The process's current folder as text ("" when it cannot be read).
std::string CurrentFolderText();
// Makes `saved` the current folder again; an empty or vanished folder is left alone.
void RestoreCurrentFolder(const std::string& saved);

}  // namespace reportout
