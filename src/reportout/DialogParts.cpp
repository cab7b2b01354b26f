#include "reportout/DialogParts.h"

#include "platform/os/files.h"

namespace reportout {

const std::vector<std::string>& PeriodItems() {
  static const std::vector<std::string> items = {
      "I-е полугодие", "II-е полугодие", "год",          "I - й квартал",
      "II- й квартал", "III-й квартал",  "IV-й квартал"};
  return items;
}

const std::vector<std::string>& MonthNames() {
  static const std::vector<std::string> items = {"Январь", "Февраль", "Март",     "Апрель",
                                                 "Май",    "Июнь",    "Июль",     "Август",
                                                 "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  return items;
}

const std::vector<std::string>& QuarterItems() {
  static const std::vector<std::string> items = {"1 квартал", "2 квартал", "3 квартал",
                                                 "4 квартал"};
  return items;
}

const std::vector<std::string>& CorrectionKindItems() {
  static const std::vector<std::string> items = {"        ", "КОРР", "ОТМН"};
  return items;
}

std::string CurrentFolderText() {
  try {
    return os::CurrentFolder().string();
  } catch (const os::Error&) {
    return "";
  }
}

void RestoreCurrentFolder(const std::string& saved) {
  if (saved.empty()) return;
  try {
    if (os::FolderExists(saved)) os::SetCurrentFolder(saved);
  } catch (const os::Error&) {
    // The folder went away while the dialog was open: stay where we are.
  }
}

}  // namespace reportout
