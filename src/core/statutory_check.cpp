#include "core/statutory_check.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>

#include "core/notices.h"
#include "core/utils.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

namespace core {

namespace fs = std::filesystem;

namespace {

std::string PersonLabel(const std::string& tn, const std::string& surname) {
  std::string out = "ТН " + tx::Trim(tn);
  if (!tx::Trim(surname).empty()) out += " " + tx::ControlsAsBlanks(tx::Trim(surname));
  return out;
}

// The element's name without its namespace prefix, as the format's description names it.
std::string Bare(const std::string& name) {
  std::size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string Quoted(const std::string& v) { return "\"" + v + "\""; }

bool IsNamePart(const std::string& name) { return name == "Фамилия" || name == "Имя" || name == "Отчество"; }

std::string ErrorText(const os::SchemaError& e) {
  using K = os::SchemaErrorKind;
  switch (e.kind) {
    case K::NotWellFormed: return "файл не является документом XML (сообщение разборщика: «" + e.message + "»)";
    case K::Missing:
      if (!e.attribute.empty() && e.message.find("required") != std::string::npos)
        return "нет обязательного атрибута " + e.attribute;
      return e.expected.empty() ? "не хватает обязательного элемента"
                                : "нет обязательного элемента " + e.expected;
    case K::Unexpected:
      if (!e.attribute.empty()) return "атрибут " + e.attribute + " здесь не допускается";
      return e.expected.empty() ? "элемент здесь не допускается"
                                : "элемент здесь не допускается, ожидается " + e.expected;
    case K::TooShort: return e.value.empty() ? "пустое значение" : "значение " + Quoted(e.value) + " короче допустимого";
    case K::TooLong: return "значение " + Quoted(e.value) + " длиннее допустимого";
    case K::WrongLength: return "значение " + Quoted(e.value) + " неверной длины";
    case K::Pattern:
      if (e.value.empty()) return "пустое значение";
      return e.pattern.empty() ? "значение " + Quoted(e.value) + " не соответствует формату"
                               : PatternRefusal(e.value, e.pattern);
    case K::NotInList:
      return e.value.empty() ? "пустое значение" : "значение " + Quoted(e.value) + " не из списка допустимых";
    case K::WrongValue:
      return e.value.empty() ? "пустое значение" : "недопустимое значение " + Quoted(e.value);
    case K::Other: break;
  }
  // The validator's own words (English) stay in quotes for whoever looks into the file.
  return "ошибка формата (сообщение проверки: «" + e.message + "»)";
}

// The line (1-based) of each byte offset of `offsets` in the text that `read` hands over piece
// by piece (an empty piece at its end): the newlines strictly before the offset, plus one.
template <class Read>
std::vector<int> LinesOfPieces(Read read, const std::vector<std::uint64_t>& offsets) {
  std::vector<std::size_t> order(offsets.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
  std::vector<int> lines(offsets.size(), 1);
  std::size_t next = 0;
  std::uint64_t at = 0;  // of the piece's first byte
  int newlines = 0;
  for (std::string_view piece = read(); !piece.empty() && next < order.size(); piece = read()) {
    std::size_t from = 0;
    while (next < order.size() && offsets[order[next]] < at + piece.size()) {
      const auto upto = static_cast<std::size_t>(offsets[order[next]] - at);
      if (upto > from) newlines += static_cast<int>(std::count(piece.begin() + from, piece.begin() + upto, '\n'));
      from = std::max(from, upto);
      lines[order[next++]] = newlines + 1;
    }
    newlines += static_cast<int>(std::count(piece.begin() + from, piece.end(), '\n'));
    at += piece.size();
  }
  for (; next < order.size(); ++next) lines[order[next]] = newlines + 1;
  return lines;
}

// The marks' blocks as offsets: the first and the last byte of each, in turn.
std::vector<std::uint64_t> BlockOffsets(const PersonMarks& marks, std::uint64_t fileSize) {
  const auto& m = marks.Marks();
  std::vector<std::uint64_t> offsets;
  for (std::size_t i = 0; i < m.size(); ++i) {
    offsets.push_back(m[i].begin);
    std::uint64_t end = m[i].end != 0 ? m[i].end : (i + 1 < m.size() ? m[i + 1].begin : fileSize);
    // The last byte of the block (its closing line end belongs to it).
    offsets.push_back(end > m[i].begin ? end - 1 : m[i].begin);
  }
  return offsets;
}

// "данные предприятия", "данные подразделения "А"", "данные подразделений "А", "Б"", or the
// enterprise's and the subdivisions' joined by "и": whose fields the problems name.
std::string WhoseDataToCorrect(const std::vector<DataProblem>& problems) {
  bool enterprise = false;
  std::vector<std::string> subdivisions;
  for (const DataProblem& p : problems) {
    if (!p.IsCard()) continue;
    if (p.subdivision.empty()) enterprise = true;
    else if (std::find(subdivisions.begin(), subdivisions.end(), p.subdivision) == subdivisions.end())
      subdivisions.push_back(p.subdivision);
  }
  std::string out = enterprise ? "данные предприятия" : "";
  if (!subdivisions.empty()) {
    if (!out.empty()) out += " и ";
    out += subdivisions.size() == 1 ? "данные подразделения " : "данные подразделений ";
    for (std::size_t i = 0; i < subdivisions.size(); ++i) out += (i ? ", " : "") + subdivisions[i];
  }
  return out;
}

}  // namespace

DataProblem PersonProblem(std::string_view tn, std::string_view surname, double ident, std::string_view field,
                          std::string_view what) {
  DataProblem p;
  p.tn = tx::Trim(tn);
  p.surname = tx::Trim(surname);
  p.ident = ident;
  p.field = field;
  p.what = what;
  if (p.tn.empty() && p.surname.empty() && p.ident == 0) p.surname = "?";  // still a person
  return p;
}

DataProblem CardProblem(std::string_view field, std::string_view what) {
  DataProblem p;
  p.field = field;
  p.what = what;
  return p;
}

DataProblem SubdivisionProblem(std::string_view subdivision, std::string_view field, std::string_view what) {
  DataProblem p = CardProblem(field, what);
  p.subdivision = tx::Trim(subdivision);
  return p;
}

std::string ListInWords(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) out += (i == 0 ? "" : i + 1 == words.size() ? " и " : ", ") + words[i];
  return out;
}

std::string DescribeDataProblems(const std::vector<DataProblem>& problems) {
  std::string out;
  // The card first: it stops the command whatever the persons.
  std::vector<const DataProblem*> ordered;
  for (const DataProblem& p : problems)
    if (p.IsCard()) ordered.push_back(&p);
  for (const DataProblem& p : problems)
    if (!p.IsCard()) ordered.push_back(&p);
  for (const DataProblem* p : ordered) {
    const std::string who = !p->IsCard()               ? PersonLabel(p->tn, p->surname)
                            : p->subdivision.empty() ? std::string("Данные предприятия")
                                                     : "Данные подразделения " + p->subdivision;
    out += who + ": " + p->field + " - " + p->what + "\n";
  }
  return out;
}

ProblemAnswer AskAboutDataProblems(const std::vector<DataProblem>& problems, std::string_view formatName,
                                   bool allPersons) {
  if (problems.empty()) return ProblemAnswer::None;
  const bool card = std::any_of(problems.begin(), problems.end(), [](const DataProblem& p) { return p.IsCard(); });
  // Faults that cost the persons only a part of the file do not stop the office taking it.
  const bool partsOnly =
      std::all_of(problems.begin(), problems.end(), [](const DataProblem& p) { return !p.partLeftOut.empty(); });
  const std::string head = partsOnly ? "В данных есть ошибки: часть сведений не войдет в файл " +
                                           std::string(formatName) + "!\n"
                                     : "В данных есть ошибки, с ними файл " + std::string(formatName) +
                                           " не будет принят!\n";
  const std::string list = DescribeDataProblems(problems);
  if (card || allPersons) {
    const std::string tail = card ? "Исправьте " + WhoseDataToCorrect(problems) + ", файл не сформирован!"
                                  : "Исправьте данные лицевых счетов, файл не сформирован!";
    vcl::MessageBox(head + list + tail, "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return ProblemAnswer::Stop;
  }
  // What "Да" leaves out: the persons, and the parts of persons some problems cost.
  std::vector<std::string> without;
  for (const DataProblem& p : problems) {
    const std::string what = p.partLeftOut.empty() ? "лиц" : p.partLeftOut;
    if (std::find(without.begin(), without.end(), what) == without.end()) without.push_back(what);
  }
  std::stable_sort(without.begin(), without.end(), [](const std::string& a, const std::string& b) {
    return (a == "лиц") > (b == "лиц");  // the persons first
  });
  const std::string leftOut = ListInWords(without);
  const int answer = vcl::MessageBox(
      head + list + "Да - сформировать файл без этих " + leftOut + ", Нет - отказаться от формирования файла!",
      "Подтверждение", vcl::MB_YESNO | vcl::MB_ICONQUESTION);
  return answer == vcl::IDYES ? ProblemAnswer::WriteWithout : ProblemAnswer::Stop;
}

std::optional<DataProblem> SnilsProblem(std::string_view tn, std::string_view surname, double ident,
                                        std::string_view stored) {
  const std::string snils = NormalizeSnils(stored);
  if (snils.empty()) return PersonProblem(tn, surname, ident, "СНИЛС", "не заполнено");
  if (!SnilsInForm(snils)) return PersonProblem(tn, surname, ident, "СНИЛС", Quoted(snils) + " - неверный формат");
  // Its control number fits (the small numbers are not controlled), but no such number is
  // ever issued.
  if (snils.find_first_not_of("0- ") == std::string::npos)
    return PersonProblem(tn, surname, ident, "СНИЛС", Quoted(snils) + " - состоит из одних нулей");
  if (!InsuranceNumberValid(snils))
    return PersonProblem(tn, surname, ident, "СНИЛС", Quoted(snils) + " - неверное контрольное число");
  return std::nullopt;
}

std::string PersonInnFault(std::string_view text) {
  const std::string inn = tx::Trim(text);
  if (inn.empty()) return "";
  if (inn.size() != 12 || inn.find_first_not_of("0123456789") != std::string::npos) return "должен состоять из 12 цифр";
  // The formats take no INN that starts with "00"; the office checks the two check digits.
  if (inn[0] == '0' && inn[1] == '0') return "не может начинаться с 00";
  static constexpr int k11[] = {7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
  static constexpr int k12[] = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
  int s11 = 0, s12 = 0;
  for (int i = 0; i < 10; ++i) s11 += k11[i] * (inn[i] - '0');
  for (int i = 0; i < 11; ++i) s12 += k12[i] * (inn[i] - '0');
  if (s11 % 11 % 10 != inn[10] - '0' || s12 % 11 % 10 != inn[11] - '0') return "неверные контрольные цифры";
  return "";
}

std::string WrittenInn(std::string_view inn) { return PersonInnFault(inn).empty() ? tx::Trim(inn) : std::string(); }

std::optional<DataProblem> InnNotice(std::string_view tn, std::string_view surname, double ident,
                                     std::string_view inn) {
  const std::string fault = PersonInnFault(inn);
  if (fault.empty()) return std::nullopt;
  return PersonProblem(tn, surname, ident, "ИНН", "\"" + tx::Trim(inn) + "\" " + fault + ", ИНН не будет указан");
}

void TellDataLeftOut(const std::vector<DataProblem>& notices, std::string_view formatName) {
  if (notices.empty()) return;
  vcl::MessageBox("В файле " + std::string(formatName) + " не будут указаны неверные данные:\n" +
                      DescribeDataProblems(notices) + "Остальные сведения этих лиц войдут в файл.",
                  "Сообщение", vcl::MB_OK | vcl::MB_ICONINFORMATION);
}

std::set<double> SkippedAccounts(const std::vector<DataProblem>& problems) {
  std::set<double> out;
  for (const DataProblem& p : problems)
    if (!p.IsCard() && p.partLeftOut.empty()) out.insert(p.ident);
  return out;
}

void PersonMarks::Begin(std::ostream& out, std::string_view tn, std::string_view surname, double ident) {
  const auto pos = out.tellp();
  BeginAt(pos < 0 ? 0 : static_cast<std::uint64_t>(pos), tn, surname, ident);
}

void PersonMarks::End(std::ostream& out) {
  const auto pos = out.tellp();
  if (pos < 0) return;
  const auto at = static_cast<std::uint64_t>(pos);
  EndAt(at);
  if (check_ && check_->WantsPiece(at)) {
    out.flush();
    if (out.good()) check_->Written(at);
  }
}

void PersonMarks::BeginAt(std::uint64_t offset, std::string_view tn, std::string_view surname, double ident) {
  Mark m;
  m.begin = offset;
  m.tn = tx::Trim(tn);
  m.surname = tx::Trim(surname);
  m.ident = ident;
  marks_.push_back(std::move(m));
  // Every writer of persons' blocks: the wait panel counts them and the windows repaint.
  vcl::ShowProgress(static_cast<std::int64_t>(marks_.size()));
}

void PersonMarks::EndAt(std::uint64_t offset) {
  if (!marks_.empty() && marks_.back().end == 0) marks_.back().end = offset;
}

namespace {

std::vector<FileError> TranslateErrorsAt(const os::SchemaValidation& v, const PersonMarks& marks,
                                         const std::vector<int>& lines) {
  const auto& m = marks.Marks();
  std::vector<FileError> out;
  for (const os::SchemaError& e : v.errors) {
    FileError f;
    f.line = e.line;
    f.element = Bare(e.element);
    if (!e.attribute.empty()) f.element = f.element.empty() ? e.attribute : f.element + ", " + e.attribute;
    f.text = ErrorText(e);
    if (e.line > 0) {
      for (std::size_t i = 0; i < m.size(); ++i) {
        if (e.line >= lines[2 * i] && e.line <= lines[2 * i + 1]) {
          f.tn = m[i].tn;
          f.surname = m[i].surname;
          f.ident = m[i].ident;
        }
      }
    }
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace

std::vector<FileError> TranslateErrors(const os::SchemaValidation& v, const PersonMarks& marks,
                                       std::string_view fileBytes) {
  bool given = false;
  const auto lines = LinesOfPieces(
      [&]() {
        const std::string_view piece = given ? std::string_view() : fileBytes;
        given = true;
        return piece;
      },
      BlockOffsets(marks, fileBytes.size()));
  return TranslateErrorsAt(v, marks, lines);
}

namespace {

// The lines of the marks' blocks (BlockOffsets) in the file `file`, read a piece at a time.
std::vector<int> BlockLinesOfFile(const PersonMarks& marks, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  std::string buf(1u << 20, '\0');
  return LinesOfPieces(
      [&]() {
        if (!in) return std::string_view();
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        return std::string_view(buf.data(), static_cast<std::size_t>(in.gcount()));
      },
      BlockOffsets(marks, ec ? 0 : static_cast<std::uint64_t>(size)));
}

}  // namespace

std::vector<FileError> TranslateErrors(const os::SchemaValidation& v, const PersonMarks& marks,
                                       const fs::path& file) {
  return TranslateErrorsAt(v, marks, BlockLinesOfFile(marks, file));
}

std::string DescribeFileErrors(const std::vector<FileError>& errors, std::size_t total) {
  std::string out;
  for (const FileError& e : errors) {
    std::string who = !e.tn.empty() || !e.surname.empty() ? PersonLabel(e.tn, e.surname) + ", " : std::string();
    std::string where = e.element.empty() ? tx::Format("строка %i", e.line) : "элемент " + e.element;
    out += who + where + ": " + e.text + "\n";
  }
  if (total > errors.size())
    out += tx::Format("Всего ошибок в файле: %i, перечислены первые %i.\n", static_cast<int>(total),
                      static_cast<int>(errors.size()));
  return out;
}

namespace {

// Where each error counted stands (those past the kept ones too, `v.places`): the person's
// mark whose block holds its line, or nullptr for a line outside every block; and whether
// the block's own element, on its first line, is refused where it stands (no fault of the
// person's data but of the file: one block more than the file may hold).
struct ErrorOwners {
  std::vector<const PersonMarks::Mark*> marks;
  bool atBlockStart = false;  // a block's own element is refused where it stands
};

ErrorOwners MarksOfErrorLines(const os::SchemaValidation& v, const PersonMarks& marks, const std::vector<int>& lines) {
  const auto& m = marks.Marks();
  ErrorOwners out;
  out.marks.reserve(v.places.size());
  for (const os::SchemaValidation::Place& place : v.places) {
    const int line = place.line;
    // The blocks follow each other through the file: the last that begins at or before the line.
    std::size_t lo = 0, hi = m.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (lines[2 * mid] <= line) lo = mid + 1;
      else hi = mid;
    }
    const PersonMarks::Mark* mark = nullptr;
    if (line > 0 && lo > 0 && line <= lines[2 * (lo - 1) + 1]) {
      mark = &m[lo - 1];
      if (line == lines[2 * (lo - 1)] && place.kind == os::SchemaErrorKind::Unexpected && !place.attribute)
        out.atBlockStart = true;
    }
    out.marks.push_back(mark);
  }
  return out;
}

}  // namespace

fs::path FailedFileName(const fs::path& file) {
  fs::path out = file;
  out += ".ошибка";
  return out;
}

namespace {

// The errors a row's schema raises that are not the file's: a later version standing in
// for the file's own. Set aside before they are counted, so that no number of them refuses
// a file (nor hides the file's own errors behind the cap of the list).
os::SchemaErrorFilter SetAsideOf(const StatutoryFormat& format) {
  if (format.standIn == StandIn::None) return {};
  if (format.standIn == StandIn::VersionAttributes) {
    // An attribute the file's version has and the schema's has not, or the other way round.
    std::vector<std::string> names = tx::Split(format.versionAttributes ? format.versionAttributes : "", ',');
    return [names = std::move(names)](const os::SchemaError& e) {
      if (e.kind != os::SchemaErrorKind::Missing && e.kind != os::SchemaErrorKind::Unexpected) return false;
      return std::any_of(names.begin(), names.end(), [&e](const std::string& n) {
        return e.attribute == n || (e.attribute.empty() && e.message.find("'" + n + "'") != std::string::npos);
      });
    };
  }
  // A later version's code lists (and, where they came later, name patterns).
  const bool names = format.standIn == StandIn::CodeListsAndNames;
  return [names](const os::SchemaError& e) {
    if (e.kind == os::SchemaErrorKind::NotInList) return true;
    return names && e.kind == os::SchemaErrorKind::Pattern &&
           IsNamePart(e.attribute.empty() ? Bare(e.element) : e.attribute);
  };
}

// A path inside the program folder as the user finds it there ("schemas/pfr/...").
std::string InProgramFolder(const fs::path& p) {
  const fs::path rel = p.lexically_relative(SchemaFolder().parent_path());
  return rel.empty() || *rel.begin() == ".." ? p.string() : rel.generic_string();
}

// The warning of a file that cannot be checked because the program folder's schema of its
// format cannot be loaded: the file is made, but not as checked.
void SayUnchecked(const StatutoryFormat& format, const fs::path& shown, const std::string& why) {
  NoteFileUnchecked(shown);
  vcl::MessageBox("Файл " + shown.filename().string() + " не проверен по схеме формата " + format.name + ": " + why +
                      "!\nФайл будет сформирован без проверки. Переустановите программу, чтобы файлы проверялись перед "
                      "отправкой!",
                  "Предупреждение", vcl::MB_OK | vcl::MB_ICONWARNING);
}

}  // namespace

namespace {

// The check of a fragment file `file` of `format` made while it is written, when its schema
// loads without a word; none otherwise (ValidateStatutoryFile checks it after, and says
// what is missing).
struct CheckWhileWriting {
  std::shared_ptr<const os::XmlSchema> schema;
  std::unique_ptr<os::FragmentCheck> check;
};

CheckWhileWriting StartCheckWhileWriting(const StatutoryFormat* format, const fs::path& file) {
  CheckWhileWriting c;
  if (format == nullptr || format->schema == nullptr || format->element == nullptr) return c;
  const fs::path schemaFile = SchemaPath(*format);
  if (!os::FileExists(schemaFile)) return c;
  try {
    c.schema = os::XmlSchema::LoadElement(schemaFile, format->element);
    c.check = c.schema->CheckFragmentAsWritten(file, format->encoding, SetAsideOf(*format));
  } catch (const std::exception&) {
    c = {};
  }
  return c;
}

// What ValidateStatutoryFile gives for the file, from its check made while it was written.
FileCheck FinishCheckWhileWriting(os::FragmentCheck& check, std::uint64_t size, os::SchemaValidation& result,
                                  const fs::path& shown) {
  NoteFileChecked(shown);
  result = check.Finish(size);
  return result.Valid() ? FileCheck::Valid : FileCheck::Invalid;
}

}  // namespace

FileCheck ValidateStatutoryFile(const StatutoryFormat* format, const fs::path& file, os::SchemaValidation& result,
                                const fs::path& shownName) {
  result = {};
  if (format == nullptr || format->schema == nullptr) return FileCheck::NoSchema;
  const fs::path shown = shownName.empty() ? file : shownName;
  const fs::path schemaFile = SchemaPath(*format);
  if (!os::FileExists(schemaFile)) {
    SayUnchecked(*format, shown, "в папке программы нет файла схемы " + InProgramFolder(schemaFile));
    return FileCheck::NoSchema;
  }
  std::shared_ptr<const os::XmlSchema> schema;
  try {
    schema = format->element != nullptr ? os::XmlSchema::LoadElement(schemaFile, format->element)
                                        : os::XmlSchema::Load(schemaFile);
  } catch (const os::MissingSchemaPart& e) {
    SayUnchecked(*format, shown,
                 "в папке программы нет файла " + InProgramFolder(e.Part()) + ", который импортирует схема " +
                     InProgramFolder(schemaFile));
    return FileCheck::NoSchema;
  } catch (const os::Error& e) {
    SayUnchecked(*format, shown, "схема " + InProgramFolder(schemaFile) + " не читается (" + e.what() + ")");
    return FileCheck::NoSchema;
  }
  NoteFileChecked(shown);
  const os::SchemaErrorFilter setAside = SetAsideOf(*format);
  result = format->element != nullptr ? schema->ValidateFragmentFile(file, format->encoding, setAside)
                                      : schema->ValidateFile(file, setAside);
  return result.Valid() ? FileCheck::Valid : FileCheck::Invalid;
}

std::string RejectedFileMessage(const StatutoryFormat& format, const fs::path& file,
                                const std::vector<FileError>& errors, std::size_t total) {
  return "Файл " + file.filename().string() + " не соответствует формату " + format.name +
         " и не будет принят!\n" + DescribeFileErrors(errors, total) + "Файл не сформирован, его содержимое оставлено в " +
         FailedFileName(file).filename().string() + "!";
}

namespace {

// `translated`: the errors of `v` in the persons' terms where the caller has them already.
bool Reject(const StatutoryFormat& format, const fs::path& file, const fs::path& bytesAt,
            const os::SchemaValidation& v, const PersonMarks& marks,
            const std::vector<FileError>* translated = nullptr) {
  const std::vector<FileError> errors = translated ? *translated : TranslateErrors(v, marks, bytesAt);
  vcl::MessageBox(RejectedFileMessage(format, file, errors, v.total), "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
  return false;
}

// A file whose bytes did not all reach the disk (a full disk) is no file to check: what the
// schema would say of its cut end is not what went wrong. Said once, discarded.
bool WriteFailed(os::AtomicOutputFile& out) {
  if (!out.fail() && !out.bad()) return false;
  SayFileNotWritten(out.path(), out.error_number());
  out.discard();
  return true;
}

// The refusal of a file still open: its bytes kept beside it, the message, nothing in place.
bool RejectOpen(os::AtomicOutputFile& out, const StatutoryFormat& format, const os::SchemaValidation& v,
                const PersonMarks& marks, const std::vector<FileError>* translated = nullptr) {
  const fs::path temp = out.temp_path();
  const fs::path target = out.path();
  try {
    os::CopyFile(temp, FailedFileName(target));
  } catch (const os::Error&) {
    // The message still says what was wrong.
  }
  Reject(format, target, temp, v, marks, translated);
  out.discard();
  return false;
}

}  // namespace

bool CheckStatutoryFile(os::AtomicOutputFile& out, const StatutoryFormat* format, const PersonMarks& marks) {
  if (format == nullptr || format->schema == nullptr || !out.is_open()) return true;
  out.flush();
  if (WriteFailed(out)) return false;
  os::SchemaValidation v;
  if (ValidateStatutoryFile(format, out.temp_path(), v, out.path()) != FileCheck::Invalid) return true;
  return RejectOpen(out, *format, v, marks);
}

bool CheckWrittenStatutoryFile(const fs::path& file, const StatutoryFormat* format, const PersonMarks& marks) {
  os::SchemaValidation v;
  if (ValidateStatutoryFile(format, file, v) != FileCheck::Invalid) return true;
  Reject(*format, file, file, v, marks);
  try {
    os::RenameFile(file, FailedFileName(file));
  } catch (const os::Error&) {
    try {
      os::DeleteFile(file);
    } catch (const os::Error&) {
    }
  }
  return false;
}

bool WriteStatutoryFileOfPersons(os::AtomicOutputFile& out, const StatutoryFormat* format, std::set<double>& skipped,
                                 const PersonFileWriter& write, std::ios::openmode reopen) {
  const fs::path target = out.path();
  for (;;) {
    const CheckWhileWriting whileWriting = StartCheckWhileWriting(format, out.temp_path());
    PersonMarks marks;
    marks.CheckAsWritten(whileWriting.check.get());
    write(skipped, marks);
    marks.CheckAsWritten(nullptr);
    if (!out.is_open()) return false;  // the writer gave the file up (and says why)
    out.flush();
    if (WriteFailed(out)) return false;
    std::vector<DataProblem> problems;
    std::set<double> wrong;
    std::set<std::string> said;
    // One line per person and field: a value repeated in several months is one fault, and
    // what the writer noted says it better than the schema's words for the same field (its
    // element: "Дата рождения" is ДатаРождения).
    auto key = [](double ident, std::string_view field) {
      std::string k = tx::Format("%.2f|", ident);
      for (char c : tx::Lower(field))
        if (c != ' ') k += c;
      return k;
    };
    auto add = [&](DataProblem p) {
      wrong.insert(p.ident);
      if (said.insert(key(p.ident, p.field)).second) problems.push_back(std::move(p));
    };
    for (const DataProblem& p : marks.Problems())
      if (!p.IsCard() && p.ident != 0 && skipped.count(p.ident) == 0) add(p);

    if (format != nullptr && format->schema != nullptr) {
      out.flush();
      os::SchemaValidation v;
      const auto size = out.tellp();
      const FileCheck check = whileWriting.check && size >= 0
                                  ? FinishCheckWhileWriting(*whileWriting.check, static_cast<std::uint64_t>(size), v, target)
                                  : ValidateStatutoryFile(format, out.temp_path(), v, target);
      if (check == FileCheck::Invalid) {
        // The blocks' lines, read from the file once (the refusal below tells these errors too).
        const std::vector<int> lines = BlockLinesOfFile(marks, out.temp_path());
        const std::vector<FileError> errors = TranslateErrorsAt(v, marks, lines);
        // Every error counted, also past the kept ones: whose block each is in.
        const ErrorOwners where = MarksOfErrorLines(v, marks, lines);
        const std::vector<const PersonMarks::Mark*>& owners = where.marks;
        // Only persons not yet left out can be: a writer that wrote one of them again, an
        // error outside the persons, or a block refused as a whole (one block more than the
        // file may hold: leaving its person out only makes the next one the refused one) is a
        // fault of the file.
        const bool persons =
            !owners.empty() && !where.atBlockStart &&
            std::all_of(owners.begin(), owners.end(), [&](const PersonMarks::Mark* m) {
              return m != nullptr && m->ident != 0 && skipped.count(m->ident) == 0;
            });
        if (!persons || errors.empty()) return RejectOpen(out, *format, v, marks, &errors);
        // "ФИО, Фамилия": the attribute is the field the person knows.
        auto fieldOf = [](const FileError& e) {
          const std::size_t comma = e.element.rfind(", ");
          return e.element.empty()           ? tx::Format("строка %i", e.line)
                 : comma == std::string::npos ? e.element
                                              : e.element.substr(comma + 2);
        };
        // The same fault in every person written is no fault of theirs but of what they share
        // (a setting of the card written into each block): the file is refused as a whole.
        // A field the writer found wrong in the person's own data is theirs.
        std::set<std::string> noted;
        for (const DataProblem& p : marks.Problems()) noted.insert(key(p.ident, p.field));
        std::map<double, std::set<std::string>> byPerson;
        for (const FileError& e : errors)
          if (!noted.count(key(e.ident, fieldOf(e)))) byPerson[e.ident].insert(e.element + "|" + e.text);
        std::set<double> withErrors;
        for (const PersonMarks::Mark* m : owners) withErrors.insert(m->ident);
        std::set<std::string> common;
        bool first = true, everyone = true;
        for (const PersonMarks::Mark& m : marks.Marks()) {
          if (m.ident == 0 || (m.end != 0 && m.end <= m.begin) || skipped.count(m.ident)) continue;
          if (!withErrors.count(m.ident)) {
            everyone = false;
            break;
          }
          auto it = byPerson.find(m.ident);
          if (it == byPerson.end()) continue;  // its errors are past the ones kept
          if (first) {
            common = it->second;
            first = false;
          } else {
            std::erase_if(common, [&](const std::string& k) { return it->second.count(k) == 0; });
          }
        }
        if (everyone && !common.empty()) return RejectOpen(out, *format, v, marks, &errors);
        for (const FileError& e : errors) add(PersonProblem(e.tn, e.surname, e.ident, fieldOf(e), e.text));
        // The persons whose errors are past the ones kept are named too, by the line.
        for (std::size_t i = 0; i < owners.size(); ++i)
          if (!wrong.count(owners[i]->ident))
            add(PersonProblem(owners[i]->tn, owners[i]->surname, owners[i]->ident,
                              tx::Format("строка %i", v.places[i].line), "не соответствует формату"));
      }
    }
    if (problems.empty()) return true;

    bool all = true;
    for (const PersonMarks::Mark& m : marks.Marks()) {
      const bool hasBlock = m.end == 0 || m.end > m.begin;
      if (hasBlock && m.ident != 0 && wrong.count(m.ident) == 0) all = false;
    }
    const std::string name = format != nullptr ? format->name : "";
    if (AskAboutDataProblems(problems, name, all) != ProblemAnswer::WriteWithout) {
      out.discard();
      return false;
    }
    skipped.insert(wrong.begin(), wrong.end());
    out.open(target, reopen);
    if (!out.is_open()) {
      vcl::MessageBox("Не удалось создать файл сброса " + target.string() + "!!", "Предупреждение",
                      vcl::MB_OK | vcl::MB_ICONWARNING);
      return false;
    }
  }
}

// --- patterns in the user's words ------------------------------------------------------

namespace {

// The characters a pattern has a place for, as ranges of code points; nothing when the
// pattern takes any character somewhere (".", "\w", a negated class).
struct CharSet {
  std::vector<std::pair<char32_t, char32_t>> ranges;
  bool Has(char32_t c) const {
    for (auto [lo, hi] : ranges)
      if (c >= lo && c <= hi) return true;
    return false;
  }
  bool HasAll(char32_t lo, char32_t hi) const {
    for (char32_t c = lo; c <= hi; ++c)
      if (!Has(c)) return false;
    return true;
  }
  bool HasAny(char32_t lo, char32_t hi) const {
    for (char32_t c = lo; c <= hi; ++c)
      if (Has(c)) return true;
    return false;
  }
};

std::vector<char32_t> CodePoints(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t p = 0; p < s.size();) out.push_back(tx::NextCodePoint(s, p));
  return out;
}

std::string Utf8(char32_t c) {
  std::string out;
  tx::AppendUtf8(out, c);
  return out;
}

// An escape "\x" at `i` (the backslash): adds what it stands for; false when it stands for
// more than the words below can say.
bool AddEscape(const std::vector<char32_t>& p, std::size_t& i, CharSet& set) {
  if (i + 1 >= p.size()) return false;
  const char32_t e = p[++i];
  switch (e) {
    case U's':
      set.ranges.push_back({U' ', U' '});
      set.ranges.push_back({U'\t', U'\n'});
      set.ranges.push_back({U'\r', U'\r'});
      return true;
    case U'd': set.ranges.push_back({U'0', U'9'}); return true;
    case U'n': set.ranges.push_back({U'\n', U'\n'}); return true;
    case U't': set.ranges.push_back({U'\t', U'\t'}); return true;
    case U'r': set.ranges.push_back({U'\r', U'\r'}); return true;
    case U'S': case U'D': case U'w': case U'W': case U'p': case U'P': case U'i': case U'I': case U'c': case U'C':
      return false;
    default: set.ranges.push_back({e, e}); return true;
  }
}

std::optional<CharSet> PatternCharacters(std::string_view pattern) {
  const std::vector<char32_t> p = CodePoints(pattern);
  CharSet set;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char32_t c = p[i];
    if (c == U'\\') {
      if (!AddEscape(p, i, set)) return std::nullopt;
    } else if (c == U'[') {
      if (i + 1 < p.size() && p[i + 1] == U'^') return std::nullopt;
      constexpr char32_t kNone = 0xFFFFFFFF;
      char32_t last = kNone;  // a single character that may start a range
      for (++i; i < p.size() && p[i] != U']'; ++i) {
        if (p[i] == U'\\') {
          CharSet one;
          if (!AddEscape(p, i, one)) return std::nullopt;
          set.ranges.insert(set.ranges.end(), one.ranges.begin(), one.ranges.end());
          last = one.ranges.size() == 1 && one.ranges[0].first == one.ranges[0].second ? one.ranges[0].first : kNone;
        } else if (p[i] == U'-' && last != kNone && i + 1 < p.size() && p[i + 1] != U']' && p[i + 1] != U'[') {
          char32_t hi = p[++i];
          if (hi == U'\\' && i + 1 < p.size()) hi = p[++i];
          set.ranges.push_back({last, hi});
          last = kNone;
        } else if (p[i] == U'[') {
          return std::nullopt;  // a class subtraction: more than the words say
        } else {
          set.ranges.push_back({p[i], p[i]});
          last = p[i];
        }
      }
    } else if (c == U'{') {
      while (i < p.size() && p[i] != U'}') ++i;
    } else if (c == U'.') {
      return std::nullopt;
    } else if (c != U'(' && c != U')' && c != U'|' && c != U'*' && c != U'+' && c != U'?') {
      set.ranges.push_back({c, c});
    }
  }
  return set;
}

// What a set of characters holds, in words, in a fixed order.
std::string DescribeCharacters(const CharSet& set) {
  std::vector<std::string> words;
  const bool upper = set.HasAll(U'А', U'Я'), lower = set.HasAll(U'а', U'я');
  if (upper && lower)
    words.push_back("русские буквы");
  else if (upper)
    words.push_back("заглавные русские буквы");
  else if (lower)
    words.push_back("строчные русские буквы");
  const bool latinUpper = set.HasAll(U'A', U'Z'), latinLower = set.HasAll(U'a', U'z');
  if (latinUpper && latinLower) {
    words.push_back("латинские буквы");
  } else if (latinUpper) {
    words.push_back("заглавные латинские буквы");
  } else {
    std::vector<std::string> letters;
    for (char32_t c = U'A'; c <= U'z'; ++c)
      if ((c <= U'Z' || c >= U'a') && set.Has(c)) letters.push_back(Utf8(c));
    if (!letters.empty()) {
      words.push_back((letters.size() == 1 ? "латинская " : "латинские ") + ListInWords(letters));
    }
  }
  if (set.HasAny(U'0', U'9')) words.push_back("цифры");
  if (set.Has(U' ')) words.push_back("пробел");
  static const std::pair<char32_t, const char*> marks[] = {
      {U'-', "дефис"},     {U'.', "точка"},      {U'\'', "апостроф"},     {U',', "запятая"},
      {U'(', "скобки"},    {U'/', "косая черта"}, {U'"', "кавычки"},       {U':', "двоеточие"},
      {U';', "точка с запятой"}, {U'&', "амперсанд"}, {U'№', "знак номера"}};
  for (auto [c, word] : marks)
    if (set.Has(c) || (c == U'(' && set.Has(U')'))) words.push_back(word);
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
  return out;
}

}  // namespace

std::string PatternRefusal(std::string_view value, std::string_view pattern) {
  const std::string plain = "значение " + Quoted(std::string(value)) + " не соответствует формату";
  const std::optional<CharSet> set = PatternCharacters(pattern);
  if (!set) return plain;
  for (char32_t c : CodePoints(value)) {
    if (set->Has(c)) continue;
    const std::string allowed = DescribeCharacters(*set);
    // A character the user cannot see is named by its code.
    const std::string shown = c == U' '              ? std::string("пробел")
                              : tx::IsUnseenChar(c) ? tx::Format("знак с кодом %u", static_cast<unsigned>(c))
                                                    : "знак " + Quoted(Utf8(c));
    return shown + " недопустим" + (allowed.empty() ? std::string() : " — допускаются " + allowed);
  }
  return plain;
}

std::optional<std::size_t> MaxBlocksPerFile(const StatutoryFormat* format, std::string_view element) {
  if (format == nullptr || format->schema == nullptr) return std::nullopt;
  static std::mutex mutex;
  static std::map<std::string, std::optional<std::size_t>> cache;
  const fs::path schema = SchemaPath(*format);
  const std::string key = schema.string() + "|" + std::string(element);
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::optional<std::size_t> n;
  try {
    if (os::FileExists(schema)) n = os::SchemaMaxOccurs(schema, element);
  } catch (const os::Error&) {
    // A schema that cannot be read is said by the check after writing.
  }
  return cache[key] = n;
}

std::vector<std::string> NamePatterns(const StatutoryFormat* format, std::string_view part) {
  if (format == nullptr || format->schema == nullptr || format->standIn == StandIn::CodeListsAndNames) return {};
  static std::mutex mutex;
  static std::map<std::string, std::vector<std::string>> cache;
  const fs::path schema = SchemaPath(*format);
  const std::string key = schema.string() + "|" + std::string(part);
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  std::vector<std::string> patterns;
  try {
    if (os::FileExists(schema)) patterns = os::SchemaAttributePatterns(schema, "ФИОТип", part);
  } catch (const os::Error&) {
    // A schema that cannot be read is said by the check after writing.
  }
  return cache[key] = patterns;
}

std::optional<DataProblem> NameProblem(std::string_view tn, std::string_view surname, double ident,
                                       std::string_view part, std::string_view value,
                                       const std::vector<std::string>& patterns) {
  // The value as the files write it: a control character is a blank there (tx::XmlEscape).
  const std::string v = tx::ControlsAsBlanks(tx::Trim(value));
  if (tx::TrimView(v).empty() || patterns.empty()) return std::nullopt;
  for (const std::string& p : patterns)
    if (os::XsdPatternMatches(p, v)) return std::nullopt;
  return PersonProblem(tn, surname, ident, part, PatternRefusal(v, patterns.front()));
}

}  // namespace core
