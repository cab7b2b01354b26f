#pragma once
// The labour-event report СЗВ-ТД (and the statement СТД-Р, the same file and print rows
// through another template): for the selected persons, the labour-book events of the
// chosen month or the marked events, one ЭДПФР file, the print table trd2020.DBF printed
// through sv_td.frf or sv_std.frf, and trd\<stamp> of the year folder with the print form
// and a copy of the file. Also clearing the report marks of the selected persons' events
// and opening the labour-book window.
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/statutory_check.h"

#include "pfr/Edpfr.h"
#include "pfr/PersonFields.h"
#include "pfr/LabourBook.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"

namespace core { class AccountList; }

namespace pfr {

// Mode 0: the events of `month` of `year`, preceded (once) by the event just before the
// first of them when that first one is no hiring and not the book's first event. Mode 1:
// every marked event. In date order.
std::vector<const LabourEvent*> ChooseLabourEvents(const LabourBook& book, int mode, int month, int year);

// The dismissal basis the print row adds to the reason: with a document series of two
// characters or more the document and the normative act's article, part, point and
// sub-point; otherwise the Labour Code's article and point.
std::string LabourEventBasisText(const LabourEvent& e);

// The point of a Labour Code dismissal as the book holds it (PUNKT): its number, and the
// letter of its sub-point where it has one ("п. 6а" is point 6, sub-point "а"; "7.1" is
// point 7.1). Empty without a number.
struct LabourCodePoint {
  std::string point;
  std::string subPoint;
};
LabourCodePoint LabourCodePointOf(const std::string& typed);

using LabourEventPerson = PersonFields;

struct LabourEventSettings {
  int mode = 0;   // 0 events of the month, 1 marked events
  int month = 1;  // 1..12
  int year = 0;
  std::string shortName;  // NM_RBD of the print rows
  // The department name of a number (OTDEL.DBF); a fresh UUID for each event.
  std::function<std::string(const std::string&)> departmentName;
  std::function<std::string()> newUuid;
};

// Appends the print row of an event to `t` (trd2020.DBF; columns it lacks are skipped):
// the person numbered documentCounter - 1, the event with its `department` and `post` as
// the form prints them, and the book's two applications.
void AppendLabourEventPrintRow(dbf::Table& t, const LabourEventPerson& p, const LabourBook& book,
                               const LabourEvent& e, const LabourEventSettings& s, int documentCounter,
                               const std::string& department, const std::string& post);

// The settings as "Период для СЗВ--ТД" (FormSpkMonth1) was answered, for the reporting year
// and the account list's short name.
LabourEventSettings LabourEventSettingsOfDialog(core::AccountList& main);

// Writes the person's ЗЛ with the chosen events and appends one print row per event to
// `print` (trd2020.DBF, when given). Nothing, and `documentCounter` unchanged, when no event
// is chosen. Returns whether the person was written.
bool WritePersonLabourEvents(std::ostream& out, const LabourEventPerson& person, const LabourBook& book,
                             const LabourEventSettings& s, dbf::Table* print, int& documentCounter);

// Clears the marks of every event of the book file and writes it back (an empty book when
// there was no file). Returns the number of marks cleared. A book that cannot be read is left
// as it is (0, and `unreadable` set when given).
int ClearLabourEventMarks(const std::filesystem::path& file, bool* unreadable = nullptr);

// The accounts of the list whose personnel number another account also has (SameTn):
// the book file is named by the number alone (LabourBookPath), so one book serves them all
// and its events cannot be told to be one's rather than another's.
class SharedLabourBooks {
 public:
  // Reads every account of the table; its cursor moves.
  explicit SharedLabourBooks(dbf::Table& accounts);
  // The account `ident` as the check before writing names it ("Табельный номер - такой же
  // у другого лицевого счета ..."); nothing when its number is its own.
  std::optional<core::DataProblem> Problem(std::string_view tn, std::string_view surname, double ident) const;

 private:
  std::map<std::string, std::vector<std::pair<double, std::string>>> accounts_;  // by PersonKey of TN
};

// The commands: N139Click (kind 0, СЗВ-ТД), N142Click (kind 1, СТД-Р), N141Click, N138Click.
void WriteLabourEventReport(core::AccountList& main, int printKind);
void ClearLabourEventMarksOfSelected(core::AccountList& main);
void ShowLabourBookWindow();

}  // namespace pfr
