#pragma once
// The two checks of a statutory file (see statutory_formats.h), shared by the Pension Fund,
// ЕФС-1 and tax-office writers.
//
// Before writing: the command collects what a schema cannot accept in the data of the
// selected accounts and of the card (a missing first name, an INN of the wrong length, an
// empty code of the card) as DataProblem rows and asks AskAboutDataProblems. One message
// lists them; with problems of persons only, the user chooses between writing the file
// without those persons (Yes) and stopping (No); a problem of the card stops the command.
//
//   std::vector<core::DataProblem> problems = ...;   // PersonProblem(tn, fam, ident, "Имя", "не заполнено")
//   core::ProblemAnswer a = core::AskAboutDataProblems(problems, "СЗВ-ТД");
//   if (a == core::ProblemAnswer::Stop) return;
//   std::set<double> skipped = core::SkippedAccounts(problems);   // leave these out
//
// After writing: the writer notes where each person's block begins and ends in the file
// (PersonMarks, through the stream's tellp()) and, with the whole file written but not yet
// committed, calls CheckStatutoryFile. A file that the format's schema accepts (or whose
// format has no published schema) passes; otherwise the command must not count it as made:
// the message "Файл ... не соответствует формату ..." lists the first errors, each with
// the person (ТН and surname) whose block holds it and the element, in the person's
// terms; the new file is NOT put under its name (the earlier file of that name, if any,
// stays), and its bytes are kept beside it as "<name>.ошибка" for whoever wants to look at
// them. Such a name is no report: neither the offices' upload nor the archive takes it.
//
//   core::PersonMarks marks;
//   for each person { marks.Begin(out, tn, fam, ident); ...write...; marks.End(out); }
//   if (!core::CheckStatutoryFile(out, format, marks)) return;   // said; nothing archived
//   out.close();
//
// CheckWrittenStatutoryFile does the same for a file already closed: it is renamed to
// "<name>.ошибка" when it fails.
//
// The writers of files of persons go through WriteStatutoryFileOfPersons instead: there the
// errors that lie in persons' blocks (and the faults a writer notes, such as control digits
// of an insurance number that do not agree) cost only those persons their place, when the
// user says so, and the file is written again without them; only a fault of the file as a
// whole refuses it as CheckStatutoryFile does.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/statutory_formats.h"
#include "platform/os/atomic_file.h"
#include "platform/os/xml_schema.h"

namespace core {

// --- before writing ----------------------------------------------------------------------

struct DataProblem {
  // A person: the account's personnel number (trimmed), surname and Ident. A field of the
  // enterprise card, the settings or a separate subdivision: tn and surname empty, ident 0.
  std::string tn;
  std::string surname;
  double ident = 0;
  std::string field;        // "Имя", "ИНН", "ОГРН" as the person knows the field
  std::string what;         // "не заполнено", "должен состоять из 12 цифр"
  std::string subdivision;  // a subdivision's field: the subdivision as named to the user
  // A fault that costs the person only a part of the file (a month of pay): what "Да"
  // leaves out, as the question names it in the plural ("месяцев"); the person stays.
  // Empty: "Да" leaves the person out.
  std::string partLeftOut;
  bool IsCard() const { return tn.empty() && surname.empty() && ident == 0; }
};

DataProblem PersonProblem(std::string_view tn, std::string_view surname, double ident, std::string_view field,
                          std::string_view what);
DataProblem CardProblem(std::string_view field, std::string_view what);
// A field of a separate subdivision's data: `subdivision` as the message names it, e.g.
// "\"Филиал в Химках\"" (the user corrects it in that subdivision's row, not in the card).
DataProblem SubdivisionProblem(std::string_view subdivision, std::string_view field, std::string_view what);

enum class ProblemAnswer {
  None,          // no problems: nothing was shown
  WriteWithout,  // write the file without the persons of the problems
  Stop,          // write nothing
};

// The problems as the message lists them, one a line: "ТН 12 Иванов: Имя - не заполнено",
// "Данные предприятия: ОГРН - не заполнено", "Данные подразделения "Филиал": ФИО
// ответственного лица - нет имени". Every problem is listed: a person left out of a file is
// named (a long list scrolls in the box).
std::string DescribeDataProblems(const std::vector<DataProblem>& problems);
// Words joined as a sentence lists them: "a", "a и b", "a, b и c".
std::string ListInWords(const std::vector<std::string>& words);

// Shows one message about the problems of the file `formatName` and returns the answer:
// - none: shows nothing, None;
// - persons only: "Подтверждение", Yes/No: "В данных есть ошибки, файл <name> с ними
//   налоговый орган/Фонд не примет!" ... "Да - сформировать файл без этих лиц, Нет -
//   отказаться от формирования файла!"; Yes WriteWithout, No Stop; with problems that
//   cost a part only (partLeftOut) "без этих лиц и месяцев", or "без этих месяцев" when
//   there are only such;
// - a card field among them: "Ошибка", OK, Stop; the message ends saying whose data to
//   correct: "Исправьте данные предприятия", "Исправьте данные подразделения "Филиал"" or
//   both, ", файл не сформирован!".
// When every selected person is among them (`allPersons`), writing without them leaves no
// file to write: the message offers no choice and the answer is Stop.
ProblemAnswer AskAboutDataProblems(const std::vector<DataProblem>& problems, std::string_view formatName,
                                   bool allPersons = false);

// What the offices refuse in a person's insurance number as the files write it (NormalizeSnils
// of the stored text), in the field "СНИЛС": "не заполнено", "<number> - неверный формат"
// (not "NNN-NNN-NNN NN"), "<number> - состоит из одних нулей" (never issued, though its
// control number fits) or "<number> - неверное контрольное число" (InsuranceNumberValid),
// the number in quotes. Nothing when it is right.
std::optional<DataProblem> SnilsProblem(std::string_view tn, std::string_view surname, double ident,
                                        std::string_view stored);

// Why the tax office would refuse a person's INN: "" for one of 12 digits with right check
// digits (and for an empty one, which the files simply leave out).
std::string PersonInnFault(std::string_view inn);
// A person's INN as the files and their prints state it: trimmed, "" when PersonInnFault
// finds a fault (the check before the file names it).
std::string WrittenInn(std::string_view inn);
// A person's INN that the files leave out (PersonInnFault), as the notice after the check
// names it ("ИНН", "\"<inn>\" <fault>, ИНН не будет указан"); nothing for a right or empty one.
std::optional<DataProblem> InnNotice(std::string_view tn, std::string_view surname, double ident,
                                     std::string_view inn);
// Tells the data a file of `formatName` leaves out of the persons it keeps, after its check
// (a "Сообщение" listing `notices`); nothing when there is none.
void TellDataLeftOut(const std::vector<DataProblem>& notices, std::string_view formatName);

// The Idents of the persons of `problems` (not those that cost a part of the person only).
std::set<double> SkippedAccounts(const std::vector<DataProblem>& problems);

// --- after writing -----------------------------------------------------------------------

// Where the persons' blocks stand in a file, by byte offset.
class PersonMarks {
 public:
  struct Mark {
    std::uint64_t begin = 0, end = 0;  // end 0: up to the next mark or the end of the file
    std::string tn, surname;
    double ident = 0;  // the account's Ident; 0 when the block cannot be left out alone
  };
  // The person whose block starts at the stream's current position (tellp()); the wait
  // panel of the command counts the persons begun (vcl::ShowProgress).
  void Begin(std::ostream& out, std::string_view tn, std::string_view surname, double ident = 0);
  // The block of the last Begin ends at the current position. With a check made as the
  // file is written (CheckAsWritten), the file is flushed there now and then and the check
  // given the piece up to it.
  void End(std::ostream& out);
  // The check of a fragment made while it is written, whose pieces end where blocks end
  // (WriteStatutoryFileOfPersons sets it for the file it writes); null: none.
  void CheckAsWritten(os::FragmentCheck* check) { check_ = check; }
  void BeginAt(std::uint64_t offset, std::string_view tn, std::string_view surname, double ident = 0);
  void EndAt(std::uint64_t offset);
  const std::vector<Mark>& Marks() const { return marks_; }
  bool Empty() const { return marks_.empty(); }
  void Clear() {
    marks_.clear();
    problems_.clear();
  }
  // A fault of a person the writer found while writing the person's block (an insurance
  // number whose control digits do not agree: no schema sees that). WriteStatutoryFileOfPersons
  // asks about it as about the schema's errors.
  void Note(DataProblem problem) { problems_.push_back(std::move(problem)); }
  const std::vector<DataProblem>& Problems() const { return problems_; }

 private:
  std::vector<Mark> marks_;
  std::vector<DataProblem> problems_;
  os::FragmentCheck* check_ = nullptr;
};

// An error of a file told in the person's terms.
struct FileError {
  std::string tn, surname;  // the person whose block holds it; empty outside the persons
  double ident = 0;         // that person's Ident, when the mark has one
  std::string element;      // the element (without prefix), or "element, attribute"
  std::string text;         // what is wrong, in Russian
  int line = 0;
};

// The errors of `v` as the person reads them; `fileBytes` are the file's bytes, against
// which the marks' offsets are turned into lines.
std::vector<FileError> TranslateErrors(const os::SchemaValidation& v, const PersonMarks& marks,
                                       std::string_view fileBytes);
// The same for the file `file`, read a piece at a time.
std::vector<FileError> TranslateErrors(const os::SchemaValidation& v, const PersonMarks& marks,
                                       const std::filesystem::path& file);
// "ТН 12 Иванов, элемент Имя: пустое значение" lines, one for each error of `errors`; when
// the check found more (`total`) than it kept, a last line says how many there are in all.
std::string DescribeFileErrors(const std::vector<FileError>& errors, std::size_t total);

// The name a failed file is kept under: "<name>.ошибка".
std::filesystem::path FailedFileName(const std::filesystem::path& file);

enum class FileCheck {
  Valid,     // the schema accepts it
  NoSchema,  // the format has no published schema, or its schema cannot be loaded (said)
  Invalid,   // rejected
};

// Validates a file against `format` (nullptr: a format with no row, NoSchema). `file` is
// the bytes on disk now (a temporary file, say); `shownName` the file the user will have
// (empty: `file`). The errors of a schema that stands in for the file's own version are
// set aside before anything is counted (see StandIn): however many there are, they never
// make the file invalid.
// When the program folder's schema or a file it imports is missing or does not compile, a
// warning names `shownName`, the format and the file missing, says that the file is made
// unchecked, and the file is noted so (NoteFileUnchecked): the notice of the files made
// says it. NoSchema then. Otherwise no message is shown.
FileCheck ValidateStatutoryFile(const StatutoryFormat* format, const std::filesystem::path& file,
                                os::SchemaValidation& result, const std::filesystem::path& shownName = {});

// The check after writing of a file still open in `out` (everything written, not yet
// closed). Valid or NoSchema: true, `out` untouched (the caller closes it). Invalid: the
// message, the bytes kept as FailedFileName(out.path()), `out` discarded, false.
bool CheckStatutoryFile(os::AtomicOutputFile& out, const StatutoryFormat* format, const PersonMarks& marks);

// The same for a file already in place: on failure it is renamed to FailedFileName(file).
bool CheckWrittenStatutoryFile(const std::filesystem::path& file, const StatutoryFormat* format,
                               const PersonMarks& marks);

// A file of persons whose faults cost only those persons their place in it. `write(skip,
// marks)` writes the whole file into `out` (open and empty) passing over the accounts whose
// Ident is in `skip`, notes each person's block in `marks` with the account's Ident, and
// starts its own side work afresh each time it is called (print rows, counters, the
// walk's position): it may be called again.
//
// The file is written with `skipped` (the persons left out before writing) and checked:
// - an error outside the persons' blocks (or in a block without an Ident): refused as
//   CheckStatutoryFile refuses, false;
// - errors inside persons' blocks, or faults the writer noted (PersonMarks::Note): one
//   message lists those persons and the reasons as AskAboutDataProblems does; "Нет"
//   discards the file, false; "Да" adds them to `skipped` and writes and checks the file
//   again. When they are every person written, the message offers no choice and the file
//   is discarded;
// - nothing wrong (or no schema and nothing noted): true.
// A file of a fragment format (the row's `element`) is checked while it is written, on
// other threads, piece by piece between the persons' blocks (os::FragmentCheck): the
// result is the one check's, and the writer waits only for the last piece.
// A writer that finds there is no file to make discards `out` (out.discard()): false then,
// with nothing said here.
// A file whose bytes did not all reach the disk (a full disk) is not checked: the one
// message SayFileNotWritten (core/notices.h) says it, `out` is discarded, false.
// On true the file is complete and still open in `out`, for the caller to close; `skipped`
// holds every person left out (the print, the archive and the account list leave them out
// too).
//
//   std::set<double> skipped = core::SkippedAccounts(problemsAskedBefore);
//   if (!core::WriteStatutoryFileOfPersons(out, format, skipped, [&](const auto& skip, auto& marks) {
//         core::ZapTable(print); counter = 1; ...write, marks.Begin(out, tn, fam, ident)...; }))
//     return;
using PersonFileWriter = std::function<void(const std::set<double>& skip, PersonMarks& marks)>;
// `reopen` is the mode the file is opened in again for a second writing (std::ios::app for a
// file that adds to an earlier one).
bool WriteStatutoryFileOfPersons(os::AtomicOutputFile& out, const StatutoryFormat* format, std::set<double>& skipped,
                                 const PersonFileWriter& write,
                                 std::ios::openmode reopen = std::ios::binary | std::ios::trunc);

// Why `value` does not match the schema's pattern `pattern`, in the user's words: the first
// character the pattern has no place for (one the user cannot see by its code, "знак с кодом
// 160"; tx::IsUnseenChar) and what it takes ("знак "Q" недопустим -
// допускаются русские буквы, пробел, дефис..."), or "значение "..." не соответствует
// формату" when every character is one it takes but not in that order.
std::string PatternRefusal(std::string_view value, std::string_view pattern);

// The patterns of a name part ("Фамилия", "Имя", "Отчество") in the schema of `format`:
// the attribute of its ФИОТип, as the tax office's schemas write names. Empty when the
// format has no schema, the schema sets none, or the row's schema stands in without its
// names (StandIn::CodeListsAndNames). Read once per schema.
std::vector<std::string> NamePatterns(const StatutoryFormat* format, std::string_view part);
// The problem of a name part that none of `patterns` takes (nothing when it is empty or
// taken), judged as the files write it (a control character a blank, tx::XmlEscape): field
// `part`, the reason as PatternRefusal says it.
std::optional<DataProblem> NameProblem(std::string_view tn, std::string_view surname, double ident,
                                       std::string_view part, std::string_view value,
                                       const std::vector<std::string>& patterns);

// How many blocks of the element `element` (a person's certificate "Документ") one file of
// `format` may hold, as its schema says (maxOccurs); nothing when the format has no schema,
// it sets no number, or the schema cannot be read. A writer starts another file beyond it.
std::optional<std::size_t> MaxBlocksPerFile(const StatutoryFormat* format, std::string_view element);

// The message of a rejected file (shown by the two calls above), for tests and for callers
// that check without showing.
std::string RejectedFileMessage(const StatutoryFormat& format, const std::filesystem::path& file,
                                const std::vector<FileError>& errors, std::size_t total);

}  // namespace core
