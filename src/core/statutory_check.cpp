#include "core/statutory_check.h"

#include <algorithm>

#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

namespace core {

namespace fs = std::filesystem;

namespace {

std::string PersonLabel(const std::string& tn, const std::string& surname) {
  std::string out = "ТН " + tx::Trim(tn);
  if (!tx::Trim(surname).empty()) out += " " + tx::Trim(surname);
  return out;
}

// The element's name without its namespace prefix, as the format's description names it.
std::string Bare(const std::string& name) {
  std::size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string Quoted(const std::string& v) { return "\"" + v + "\""; }

std::string ErrorText(const os::SchemaError& e) {
  using K = os::SchemaErrorKind;
  switch (e.kind) {
    case K::NotWellFormed: return "файл не является документом XML (" + e.message + ")";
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
      return e.value.empty() ? "пустое значение" : "значение " + Quoted(e.value) + " не соответствует формату";
    case K::NotInList:
      return e.value.empty() ? "пустое значение" : "значение " + Quoted(e.value) + " не из списка допустимых";
    case K::WrongValue:
      return e.value.empty() ? "пустое значение" : "недопустимое значение " + Quoted(e.value);
    case K::Other: break;
  }
  return "ошибка формата (" + e.message + ")";
}

// The line (1-based) of each byte offset of `offsets` in `bytes`.
std::vector<int> LinesOf(std::string_view bytes, const std::vector<std::uint64_t>& offsets) {
  std::vector<std::uint64_t> newlines;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n') newlines.push_back(i);
  std::vector<int> lines;
  lines.reserve(offsets.size());
  for (std::uint64_t off : offsets) {
    // Lines before the offset's own: the newlines strictly before it.
    auto it = std::lower_bound(newlines.begin(), newlines.end(), off);
    lines.push_back(static_cast<int>(it - newlines.begin()) + 1);
  }
  return lines;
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

std::string AndMore(std::size_t shown, std::size_t total) {
  return total > shown ? tx::Format("и еще %i", static_cast<int>(total - shown)) : std::string();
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

std::string DescribeDataProblems(const std::vector<DataProblem>& problems, std::size_t limit) {
  std::string out;
  std::size_t shown = 0;
  // The card first: it stops the command whatever the persons.
  std::vector<const DataProblem*> ordered;
  for (const DataProblem& p : problems)
    if (p.IsCard()) ordered.push_back(&p);
  for (const DataProblem& p : problems)
    if (!p.IsCard()) ordered.push_back(&p);
  for (const DataProblem* p : ordered) {
    if (shown == limit) break;
    const std::string who = !p->IsCard()               ? PersonLabel(p->tn, p->surname)
                            : p->subdivision.empty() ? std::string("Данные предприятия")
                                                     : "Данные подразделения " + p->subdivision;
    out += who + ": " + p->field + " - " + p->what + "\n";
    ++shown;
  }
  if (std::string more = AndMore(shown, problems.size()); !more.empty()) out += more + "\n";
  return out;
}

ProblemAnswer AskAboutDataProblems(const std::vector<DataProblem>& problems, std::string_view formatName,
                                   bool allPersons) {
  if (problems.empty()) return ProblemAnswer::None;
  const bool card = std::any_of(problems.begin(), problems.end(), [](const DataProblem& p) { return p.IsCard(); });
  const std::string head = "В данных есть ошибки, с ними файл " + std::string(formatName) + " не будет принят!\n";
  const std::string list = DescribeDataProblems(problems);
  if (card || allPersons) {
    const std::string tail = card ? "Исправьте " + WhoseDataToCorrect(problems) + ", файл не сформирован!"
                                  : "Исправьте данные лицевых счетов, файл не сформирован!";
    vcl::MessageBox(head + list + tail, "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return ProblemAnswer::Stop;
  }
  const int answer = vcl::MessageBox(
      head + list + "Да - сформировать файл без этих лиц, Нет - отказаться от формирования файла!", "Подтверждение",
      vcl::MB_YESNO | vcl::MB_ICONQUESTION);
  return answer == vcl::IDYES ? ProblemAnswer::WriteWithout : ProblemAnswer::Stop;
}

std::set<double> SkippedAccounts(const std::vector<DataProblem>& problems) {
  std::set<double> out;
  for (const DataProblem& p : problems)
    if (!p.IsCard()) out.insert(p.ident);
  return out;
}

void PersonMarks::Begin(std::ostream& out, std::string_view tn, std::string_view surname) {
  const auto pos = out.tellp();
  BeginAt(pos < 0 ? 0 : static_cast<std::uint64_t>(pos), tn, surname);
}

void PersonMarks::End(std::ostream& out) {
  const auto pos = out.tellp();
  if (pos >= 0) EndAt(static_cast<std::uint64_t>(pos));
}

void PersonMarks::BeginAt(std::uint64_t offset, std::string_view tn, std::string_view surname) {
  Mark m;
  m.begin = offset;
  m.tn = tx::Trim(tn);
  m.surname = tx::Trim(surname);
  marks_.push_back(std::move(m));
}

void PersonMarks::EndAt(std::uint64_t offset) {
  if (!marks_.empty() && marks_.back().end == 0) marks_.back().end = offset;
}

std::vector<FileError> TranslateErrors(const os::SchemaValidation& v, const PersonMarks& marks,
                                       std::string_view fileBytes) {
  const auto& m = marks.Marks();
  std::vector<std::uint64_t> offsets;
  for (std::size_t i = 0; i < m.size(); ++i) {
    offsets.push_back(m[i].begin);
    std::uint64_t end = m[i].end != 0 ? m[i].end : (i + 1 < m.size() ? m[i + 1].begin : fileBytes.size());
    // The last byte of the block (its closing line end belongs to it).
    offsets.push_back(end > m[i].begin ? end - 1 : m[i].begin);
  }
  const std::vector<int> lines = LinesOf(fileBytes, offsets);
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
        }
      }
    }
    out.push_back(std::move(f));
  }
  return out;
}

std::string DescribeFileErrors(const std::vector<FileError>& errors, std::size_t total, std::size_t limit) {
  std::string out;
  std::size_t shown = 0;
  for (const FileError& e : errors) {
    if (shown == limit) break;
    std::string who = !e.tn.empty() || !e.surname.empty() ? PersonLabel(e.tn, e.surname) + ", " : std::string();
    std::string where = e.element.empty() ? tx::Format("строка %i", e.line) : "элемент " + e.element;
    out += who + where + ": " + e.text + "\n";
    ++shown;
  }
  if (std::string more = AndMore(shown, std::max(total, errors.size())); !more.empty()) out += more + "\n";
  return out;
}

fs::path FailedFileName(const fs::path& file) {
  fs::path out = file;
  out += ".ошибка";
  return out;
}

FileCheck ValidateStatutoryFile(const StatutoryFormat* format, const fs::path& file, os::SchemaValidation& result) {
  result = {};
  if (format == nullptr || format->schema == nullptr) return FileCheck::NoSchema;
  const fs::path schemaFile = SchemaPath(*format);
  if (!os::FileExists(schemaFile)) {
    vcl::MessageBox("Не найдена схема формата " + schemaFile.string() + "! Файл " + file.filename().string() +
                        " не проверен!",
                    "Предупреждение", vcl::MB_OK | vcl::MB_ICONWARNING);
    return FileCheck::NoSchema;
  }
  std::shared_ptr<const os::XmlSchema> schema;
  try {
    schema = format->element != nullptr ? os::XmlSchema::LoadElement(schemaFile, format->element)
                                        : os::XmlSchema::Load(schemaFile);
  } catch (const os::Error& e) {
    vcl::MessageBox(std::string("Схема формата не читается: ") + e.what() + "! Файл " + file.filename().string() +
                        " не проверен!",
                    "Предупреждение", vcl::MB_OK | vcl::MB_ICONWARNING);
    return FileCheck::NoSchema;
  }
  result = format->element != nullptr ? schema->ValidateFragmentFile(file, format->encoding)
                                      : schema->ValidateFile(file);
  return result.Valid() ? FileCheck::Valid : FileCheck::Invalid;
}

std::string RejectedFileMessage(const StatutoryFormat& format, const fs::path& file,
                                const std::vector<FileError>& errors, std::size_t total) {
  return "Файл " + file.filename().string() + " не соответствует формату " + format.name +
         " и не будет принят!\n" + DescribeFileErrors(errors, total) + "Файл не сформирован, его содержимое оставлено в " +
         FailedFileName(file).filename().string() + "!";
}

namespace {

bool Reject(const StatutoryFormat& format, const fs::path& file, const fs::path& bytesAt,
            const os::SchemaValidation& v, const PersonMarks& marks) {
  std::string bytes;
  try {
    bytes = os::ReadFile(bytesAt);
  } catch (const os::Error&) {
  }
  const std::vector<FileError> errors = TranslateErrors(v, marks, bytes);
  vcl::MessageBox(RejectedFileMessage(format, file, errors, v.total), "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
  return false;
}

}  // namespace

bool CheckStatutoryFile(os::AtomicOutputFile& out, const StatutoryFormat* format, const PersonMarks& marks) {
  if (format == nullptr || format->schema == nullptr || !out.is_open()) return true;
  out.flush();
  const fs::path temp = out.temp_path();
  os::SchemaValidation v;
  if (ValidateStatutoryFile(format, temp, v) != FileCheck::Invalid) return true;
  const fs::path target = out.path();
  try {
    os::CopyFile(temp, FailedFileName(target));
  } catch (const os::Error&) {
    // The message still says what was wrong.
  }
  Reject(*format, target, temp, v, marks);
  out.discard();
  return false;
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

}  // namespace core
