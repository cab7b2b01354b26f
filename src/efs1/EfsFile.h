#pragma once
// The frame every ЕФС-1 file shares: the output folder and the file name, the root with its
// namespaces, the employer block Страхователь, the wrapper СЗВ, the person header of the
// subsections 1.1, 1.2 and 1.3, the head of the employer, the fill date and the service
// information. A writer runs, in order:
//
//   dialog -> OpenEfsFile -> WriteEfsFileOfPersons( WriteEfsHead -> per person
//   WriteEfsPersonHeader, the subsection's own lines, "</ЗЛ>" -> WriteEfsTail ) ->
//   OutputFileHold::Finish( print, archive ) -> the file under its name
//
// File format: UTF-8 without a byte order mark, one element or tag per line, no
// indentation, CR LF after every line; each line is composed in the Windows Cyrillic code
// page first (a character it lacks arrives as "?"). Values taken from the data are
// escaped (EfsElement) before they go into a line.
//
// Where the published schema ЕФС-1 2024-01-01 takes no empty element, an empty value
// leaves its optional element out (Отчество, ОГРНИП). An empty date is never written as a
// date (EfsDate): the person is named before the file is made.
#include <filesystem>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/statutory_check.h"
#include "pfr/Edpfr.h"
#include "pfr/PersonFields.h"
#include "platform/text/date.h"

namespace core { class AccountList; }

namespace efs1 {

// The four writers of the form; they differ in the frame only as the calls below say.
enum class EfsSection {
  Labour,     // subsection 1.1, labour-book events
  Service,    // subsection 1.2, periods of service
  Budget,     // subsection 1.3, pay data of the budget sphere
  Voluntary,  // subsection 3, register of voluntary contributions
};

inline constexpr const char* kNoSelection = "Не выделен ни один Лицевой счет!";
inline constexpr const char* kSplashText = "Подождите!Идет обработка Лицевых счетов!";

// What the frame reads of the enterprise card (as the card holds it, blank-padded) and of
// the main window's settings.
struct EfsEmployer {
  std::string region, raion, nomer;  // the registration number in its three parts
  std::string name, inn, kpp, tel, fio, dolg, exportFolder;
  std::string ogrn, email, okfs, okogu, okpo, okved, insuredCategoryCode;
};
// The card of the open year and the settings of `main`.
EfsEmployer ReadEfsEmployer(const core::AccountList& main);

// The fields of one account that the ЕФС-1 writers use, as stored (texts without their
// trailing blanks; TN keeps its leading ones).
using EfsPerson = pfr::PersonFields;
// The current account of the main window.
inline EfsPerson CurrentEfsPerson(core::AccountList& main) { return pfr::CurrentPersonFields(main); }

// The file being written, from OpenEfsFile until it is put under its name.
struct EfsFile {
  EfsSection section = EfsSection::Labour;
  std::string guid;        // 36 upper-case characters, no braces; also АФ5:GUID
  tx::Date documentDate;   // file name, ДатаЗаполнения, date of АФ5:ДатаВремя
  std::string fileName;    // bare name, the one the archive copies keep
  std::filesystem::path path;
};

// The subfolder of "Отдельный каталог": td-MM-YYYY, stag-YYYY, efs13-MM-YYYY; subsection 3
// has none ("").
std::string EfsSeparateFolderName(EfsSection section, int month, int year);

// "ПФР_087-001-012345_087001_ЕФС-1_20240315_<GUID>.XML".
std::string EfsFileName(const EfsEmployer& employer, tx::Date documentDate, std::string_view guid);

// The output folder of a run: the trimmed folder text, which must name an existing folder,
// and inside it, when `separate` is set and the section has one, its subfolder (made when
// missing, one level). Ends with a path separator. Nothing when the folder is missing or
// the subfolder cannot be made; `problem` then holds the message to show.
std::optional<std::string> PrepareEfsFolder(std::string_view folderText, EfsSection section, bool separate,
                                            int month, int year, std::string& problem);

// Opens the run's file in `main.OutputFile` (OutputFilePath ends as its full path): the card's
// registration number must be its digits (it goes into the name), the folder must exist.
// Each refusal is shown (a missing folder: core::WrongOutputFolderText under "Предупреждение") and gives
// nothing, with no file created.
std::optional<EfsFile> OpenEfsFile(core::AccountList& main, EfsSection section, std::string_view folderText,
                                   bool separate, int month, tx::Date documentDate, const EfsEmployer& employer);

// The row of the formats table a section's file of `reportYear` is written by
// (core::StatutoryFormatOf: the year is one EfsFiledFor lets through).
const core::StatutoryFormat& EfsFormat(EfsSection section, int reportYear);

// What the office refuses in the card of a ЕФС-1 file: an organisation's ОГРН that is not
// 13 digits or is all zeros (core/statutory_check.h card problems).
std::vector<core::DataProblem> EfsEmployerProblems(const EfsEmployer& e);
// What the schema cannot take in the selected accounts (PRIZ) of `main`: no surname, no
// birth date, an insurance number missing, not of the form "NNN-NNN-NNN NN", all zeros or
// with control digits that do not agree (core::SnilsProblem). `all` tells whether every
// selected account is among them. An INN the file leaves out (core::InnNotice) goes to
// `notices`, when given. Moves the account table's cursor.
std::vector<core::DataProblem> EfsPersonProblems(core::AccountList& main, bool& all,
                                                 std::vector<core::DataProblem>* notices = nullptr);
// What refuses a file of ЕФС-1 whatever its persons: the card's values (EfsEmployerProblems,
// the head's post and name), the registration number its name is made of, the output folder
// `folderText`. A command whose work comes before its file (the check of the service and its
// print) asks this first, so that no such value is named only after the work; each is said
// as the file's own steps say it. False when the command is to stop.
bool EfsFileCanBeMade(const EfsEmployer& e, std::string_view folderText, std::string_view formatName);

// Asks about `problems` (and the card's, EfsEmployerProblems) before the file of `formatName`
// is written; false when the command stops. When the user writes the file without the persons
// of the problems, their Idents are put in `skipped`. The `notices` of the persons written
// are told after the answer (core::TellDataLeftOut).
bool EfsDataAccepted(const EfsEmployer& e, std::vector<core::DataProblem> problems, std::string_view formatName,
                     bool allPersons = false, std::set<double>* skipped = nullptr,
                     std::vector<core::DataProblem> notices = {});

// Writes the file of a section with the persons the Fund refuses left out when the user
// agrees (core::WriteStatutoryFileOfPersons: `write` writes the whole file and may be called
// again). True: the file is whole and checked, still open under its temporary name, for the
// command to print and archive and then put in place (OutputFileHold::Finish). False when
// nothing was made (said). `skipped` holds the persons left out before writing and, on
// return, every one left out.
bool WriteEfsFileOfPersons(core::AccountList& main, const EfsFile& file, std::set<double>& skipped,
                           const core::PersonFileWriter& write);
// The year a section is not filed for (core::FormatNotWrittenFor) is said under "Ошибка":
// false then.
bool EfsFiledFor(EfsSection section, int reportYear);

// A date of the data as an element's text: "YYYY-MM-DD". An empty date is no date and is
// never written as one (day 0 of the date scale is nobody's date): the text is empty, and
// `what` (the date as the person knows it, "Дата рождения") is added to `empty` when given,
// for the command to name the person (NoteEmptyDates), also in a file no schema checks.
std::string EfsDate(tx::Date d, std::string_view what, std::vector<std::string>* empty);
// Notes each date of `empty` as a fault of `person` ("не заполнено"), which costs the
// person the place in the file when the user agrees (core::PersonMarks::Note); empties it.
void NoteEmptyDates(core::PersonMarks& marks, const EfsPerson& person, std::vector<std::string>& empty);

// One line: through windows-1251 to UTF-8, then CR LF.
void WriteEfsLine(std::ostream& out, std::string_view line);
// "<name>value</name>" with the value escaped.
std::string EfsElement(std::string_view name, std::string_view value);

// The root start tag with its namespaces: eight declarations, subsection 3 seven (no УТ3).
// The form's namespace and that of its types (ЕФС) are of the version of `format`, the
// section's row (EfsFormat). `base` is the Fund's namespace root ("http://пф.рф").
std::string EfsRootStartTag(EfsSection section, const core::StatutoryFormat& format, std::string_view base);

// From the XML declaration to "<СЗВ>" (left out when `withSzv` is false).
void WriteEfsHead(std::ostream& out, EfsSection section, const core::StatutoryFormat& format,
                  const EfsEmployer& employer, bool withSzv, std::string_view namespaceBase);
// From "<ЗЛ>" to the Гражданство line; an empty birth date goes to `emptyDates` (EfsDate).
void WriteEfsPersonHeader(std::ostream& out, const EfsPerson& person, std::vector<std::string>* emptyDates = nullptr);
// From "</СЗВ>" (left out when `withSzv` is false) to "</ЭДПФР>".
void WriteEfsTail(std::ostream& out, const EfsFile& file, const EfsEmployer& employer, bool withSzv,
                  const pfr::LocalClock& clock, std::string_view version);

}  // namespace efs1
