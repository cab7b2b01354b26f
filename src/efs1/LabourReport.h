#pragma once
// Subsection 1.1 of ЕФС-1, "1.1 (Трудовые книжки СЗВ-ТД)/Создать отчет": for the selected
// persons, the labour-book events of the chosen month (with the event just before the
// month's first one when that is no hiring), or the events marked for reporting; one file,
// the print table trd2020.DBF printed through sv_td4.frf, and trd\<stamp> of the year folder
// holding the print form and a copy of the file.
#include <functional>
#include <ostream>
#include <string>

#include "efs1/EfsFile.h"
#include "pfr/LabourBook.h"
#include "pfr/Szv_td.h"
#include "platform/dbf/table.h"

namespace core { class AccountList; }
class TFormTrKng;

namespace efs1 {

// The same choices as СЗВ-ТД's: the month or the marked events, the year, the print rows'
// short name, the department names and a fresh UUID for each event written.
using LabourSettings = pfr::LabourEventSettings;

// The book the labour-book window loaded last (its events in date order, its applications).
pfr::LabourBook LabourBookOfWindow(TFormTrKng& window);

// "0", "1", or with a contract term "1.2": the value of ЯвляетсяСовместителем.
std::string PartTimeMark(const pfr::LabourEvent& e);

// The code of the dismissal reason in the Fund's list for a Labour-Code article and point
// ("77" and "3" give "п3ч1с77тк"); "иное" when the list holds no such code.
std::string DismissalReasonCode(std::string_view article, std::string_view point);

// Writes the person's ЗЛ with the chosen events and appends one print row per event to
// `print` (trd2020.DBF, when given). Nothing, and `documentCounter` unchanged, when no
// event is chosen. Returns whether the person was written. The dates written empty go to
// `emptyDates` (EfsDate).
bool WriteEfsLabourPerson(std::ostream& out, const EfsPerson& person, const pfr::LabourBook& book,
                          const LabourSettings& s, dbf::Table* print, int& documentCounter,
                          std::vector<std::string>* emptyDates = nullptr);

// What the command says when no selected person has an event to report: no file is made
// for that month (or for the marked events), and where the events come from.
std::string NoLabourEventsText(const LabourSettings& s);

// The command (menu item N154). A run without a single event to report writes no file, no
// print and no archive, and says so (NoLabourEventsText, "Предупреждение").
void WriteEfsLabourReport(core::AccountList& main);

}  // namespace efs1
