#pragma once
// What the tax-office XML files have in common: the output folder, the file identifier
// and name, the line writer (windows-1251, CR LF), the organisation name, the name
// attributes and the signer block. Each writer calls, in order: ResolveTaxOutputFolder,
// MakeTaxFileId, its declaration and root lines, its own lines with the blocks below,
// "</Файл>", closing the file; then its print and archive.
//
// Values are written as the tables hold them, except that the characters XML reserves
// (& < > ") are written as entities, so a name such as "Рога & Копыта" cannot break a file.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/os/atomic_file.h"
#include "platform/text/date.h"

namespace core { class AccountList; }

namespace tax {

inline constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// A value for an attribute or element text, through the program's one escaping routine
// (tx::XmlEscape, attribute mode): & < > " as entities, a control character as a blank.
std::string Xml(std::string_view value);

// The series and number of an identity document as one value: each trimmed, joined by one
// blank; a document without a series is its number alone (never a leading blank).
std::string DocumentSeriesNumber(std::string_view series, std::string_view number);

// One line of a tax-office file: `text` in windows-1251, every "\n" stored as CR LF.
void WriteTaxLine(std::ostream& out, std::string_view text);

// The enterprise card's name, trimmed, without any double quote (and escaped).
std::string XmlOrgName();

// The attribute text of a full name: "Фамилия="…" Имя="…"" and " Отчество="…"" when the
// patronymic is not empty. The surname ends at the first blank, the name at the next one,
// the patronymic is the rest (so two blanks in a row give an empty name); each part is
// cut to 39 characters. A control character or another space (a no-break space) is a
// blank there, as the file writes it (tx::ControlsAsBlanks).
std::string FormatFioAttributes(std::string_view fullName);

struct TaxSigner {
  int kind = 1;              // 1 tax agent, 2 authorised representative
  std::string name;          // full name
  std::string document;      // the representative's authorising document
  std::string organisation;  // the representative's organisation
};

// "<Подписант ПрПодп="%i" >", the name, the representative line (kind 2), "</Подписант>".
void WriteTaxSignerBlock(std::ostream& out, const TaxSigner& signer);

// The reorganised organisation line after the year 2016 when the settings hold a
// reorganisation code above 0.
void WriteReorganisationLine(std::ostream& out, const core::AccountList& main, int reportYear);
// The same line as text ("" when none is due).
std::string ReorganisationLine(const core::AccountList& main, int reportYear);

// The element of the reporting organisation: `start` ("<СвНАЮЛ НаимОрг=\"…\" …", no closing
// bracket) closed on its own line ("></СвНАЮЛ>" or "/>" when `selfClosing`), or, when a
// reorganisation line is due, opened with that line as its child and closed after it: the
// schemas hold СвРеоргЮЛ inside the organisation's element.
void WriteOrganisationElement(std::ostream& out, const std::string& start, const std::string& name,
                              const core::AccountList& main, int reportYear, bool selfClosing = false);

// Checks the output folder and leaves it, ending in a separator, in main.OutputFilePath:
// with `subfolder` (e.g. "psv-03-2023") that subfolder of it, made when missing. A missing
// folder says "Неверный путь к файлу сброса!!" and the folder (core::WrongOutputFolderText,
// caption "Предупреждение") and gives false.
bool ResolveTaxOutputFolder(core::AccountList& main, std::string_view folder, const std::string& subfolder = "");

// Opens `path` as the output stream `out` (discarding one left open), emptied or, with
// `append`, added to; `path` gets the bytes only when the stream is closed. When it cannot be opened it says "Не удалось создать файл <path>!!"
// (caption "Предупреждение") and gives false.
bool OpenTaxOutputFile(os::AtomicOutputFile& out, const std::filesystem::path& path, bool append = false);

// The file a writer opened.
struct TaxFile {
  std::string guid;            // 36 upper-case hexadecimal digits and hyphens
  std::filesystem::path path;  // OutputFilePath + FileGuid + ".XML"
  explicit operator bool() const { return !path.empty(); }
};

// Draws a new GUID, sets main.FileGuid to "NO_<kind>_<office>_<office>_<INN><KPP>_<date>_<GUID>"
// (INN and KPP of the enterprise card, trimmed; the date yyyymmdd) and opens
// OutputFilePath + FileGuid + ".XML" as main.OutputFile (created or emptied). When the file
// cannot be created it says "Не удалось создать файл <path>!!" and gives an empty TaxFile.
TaxFile MakeTaxFileId(core::AccountList& main, std::string_view kind, std::string_view taxOffice,
                      tx::Date documentDate);

// A trimmed text field of the enterprise card.
std::string Card(const char* field);

}  // namespace tax
