#pragma once
// The envelope of the Pension Fund's ЭДПФР files (СЗВ-М, СЗВ-СТАЖ with ОДВ-1, СЗВ-КОРР,
// СЗВ-ТД): the output folder, the file GUID and name, the line writer and the blocks every
// form shares. A writer runs, in order:
//
//   card check -> dialog values -> NewFileGuid -> PrepareOutputFolder -> MakeEdpfrFileName
//   -> open the file -> WriteEdpfrHead -> the form's body with WriteServiceInfo,
//   WriteEmployerBlock, WriteHeadBlock where its form puts them -> "</ЭДПФР>" -> close
//
// File format: UTF-8 without a byte order mark, one element or tag per line, no indentation,
// every line ended by CR LF. A line is composed in the Windows Cyrillic code page and only
// then converted to UTF-8, so a character that code page lacks arrives as its nearest letter
// or sign ("ä" as "a", tx::Encode), else as "?". Every text
// taken from the data goes through XmlText (element content) or XmlAttribute before it is
// put into a line.
#include <ostream>
#include <string>
#include <string_view>

#include "core/statutory_formats.h"
#include "platform/text/date.h"

namespace pfr {

enum class EdpfrForm { Szvm, SzvStag, SzvKorr, SzvTd };

// --- namespaces ------------------------------------------------------------------------------
// The Fund's published namespace base.
inline constexpr const char* kDefaultNamespaceBase = "http://пф.рф";
// The setting that replaces the base: the first line of spr\pfr_ns.amb (windows-1251),
// trimmed. Missing file or empty line: the published base.
inline constexpr const char* kNamespaceBaseFile = "pfr_ns.amb";
std::string NamespaceBase();
// The start tag of ЭДПФР with the form's namespace attributes in their order, e.g. for
// СЗВ-М: <ЭДПФР xmlns:УТ="BASE/унифицированныеТипы/2014-01-01" xmlns:АФ="BASE/АФ" ...>.
// The form's own namespace is the one of its row of the formats table (`format`), the
// namespaces of the type schemas the form imports are the form's. The СЗВ-КОРР layout
// serves both the СЗВ-КОРР command and the correcting types of СЗВ-СТАЖ.
std::string RootStartTag(EdpfrForm form, const core::StatutoryFormat& format, std::string_view base);

// --- enterprise card -------------------------------------------------------------------------
// The card values the writers read, as the card holds them (blank-padded).
struct EnterpriseCard {
  std::string Region, Raion, Nomer;  // registration number RRR-RRR-NNNNNN
  std::string Name, Inn, Kpp;
  std::string Dolg, Fio;  // position and full name of the head
};
// The card of the open year (the settings window's AdsTun, or spr\TUNING.DBF).
EnterpriseCard ReadEnterpriseCard();

// The registration number parts go into file names, so each must be exactly its digits:
// Region 3, Raion 3, Nomer 6 (no blanks). Empty when they are; else the message that names
// the wrong value, to be shown under "Ошибка" before anything is written.
std::string CheckRegistrationNumber(const EnterpriseCard& card);

// --- output folder and file name ------------------------------------------------------------
// The form's subfolder for "Отдельный каталог": szvm-MM-YYYY, stag-YYYY, korr-YYYY,
// td-MM-YYYY. `year` is the reporting year (СЗВ-КОРР: the corrected year).
std::string SeparateFolderName(EdpfrForm form, int month, int year);

// Validates the dialog's folder text and sets `outputFilePath`: the text trimmed, ending in
// a path separator (one is added unless it ends in one already, so "C:\" and "/" stay as
// typed). A relative text is taken from the current folder (the year folder). With
// `separate` the form's subfolder is made inside it when missing and becomes the folder.
// False, `outputFilePath` untouched, when the text is no existing folder.
bool PrepareOutputFolder(std::string_view folderText, bool separate, EdpfrForm form, int month,
                         int year, std::string& outputFilePath);

// A new random GUID: 36 upper-case characters 8-4-4-4-12, no braces.
std::string NewFileGuid();

// "ПФР_087-001-012345_087001_СЗВ-М_20210405_<GUID>.XML"; СЗВ-ТД without the second part.
// The card must have passed CheckRegistrationNumber.
std::string MakeEdpfrFileName(EdpfrForm form, const EnterpriseCard& card, tx::Date documentDate,
                              std::string_view guid);

// --- lines -----------------------------------------------------------------------------------
// Element content and attribute values, through the program's one escaping routine
// (tx::XmlEscape): & < > as entity references, in an attribute the double quote too; a
// control character other than tab (which a well-formed file cannot hold) becomes a blank.
std::string XmlText(std::string_view value);
std::string XmlAttribute(std::string_view value);

// The bytes of one line: through windows-1251 to UTF-8, then CR LF.
std::string EdpfrLineBytes(std::string_view line);
// Writes one line (already holding its escaped values) to the output file.
void WriteEdpfrLine(std::ostream& out, std::string_view line);
// Writes text without a line end, so the next line continues it (the value lines of the
// correction amounts stand on one line with the element that follows them).
void WriteEdpfrText(std::ostream& out, std::string_view text);
// Writes the first two lines of a file: the XML declaration and RootStartTag(form, format, base).
void WriteEdpfrHead(std::ostream& out, EdpfrForm form, const core::StatutoryFormat& format, std::string_view base);

// --- shared blocks ---------------------------------------------------------------------------
// The local time of day and the computer's offset from UTC in minutes.
struct LocalClock {
  int hour = 0, minute = 0, second = 0;
  int utcOffsetMinutes = 0;
};
LocalClock ClockNow();
// "2021-04-05T09:07:00+03:00": the document date, the time of day and the offset.
std::string DateTimeText(tx::Date documentDate, const LocalClock& clock);

enum class ServiceInfoVariant {
  Szvm,  // АФ:GUID, АФ:ДатаВремя, АФ2:ПрограммаПодготовки
  Af5,   // АФ5:GUID, АФ5:ДатаВремя, АФ5:ПрограммаПодготовки
  Af5Signed,  // АФ5:GUID, АФ5:ДатаВремя: СЗВ-ТД, whose service information has no program
};
// <СлужебнаяИнформация> with the GUID, the date-time and "Tolmarix <version>".
void WriteServiceInfo(std::ostream& out, std::string_view guid, tx::Date documentDate,
                      ServiceInfoVariant variant, const LocalClock& clock, std::string_view version);

enum class EmployerVariant {
  M,  // СЗВ-М: Страхователь {РегНомер, НаименованиеКраткое, ИНН, [КПП]}
  S,  // ОДВ-1, СЗВ-СТАЖ, СЗВ-КОРР: Страхователь {УТ2:РегНомер, УТ2:ИНН, [УТ2:КПП], ИС5:Наименование}
  T,  // СЗВ-ТД: Работодатель {УТ2:РегНомер, НаименованиеОрганизации, УТ2:ИНН, [УТ2:КПП]}
};
// Card values trimmed, the name upper-cased, КПП only when it has exactly 9 characters.
void WriteEmployerBlock(std::ostream& out, EmployerVariant variant, const EnterpriseCard& card);
// The card's registration number "RRR-RRR-NNNNNN", each part trimmed.
std::string CardRegNumber(const EnterpriseCard& card);

// An element with text content: "<name>value</name>", the value through XmlText.
std::string EdpfrElement(std::string_view name, std::string_view value);

// A person's name block `element` ("ФИО" or "УТ2:ФИО"): УТ2:Фамилия, УТ2:Имя and
// УТ2:Отчество, each trimmed and each only when not empty.
void WriteNameBlock(std::ostream& out, const char* element, const std::string& fam, const std::string& ima,
                    const std::string& otch);

// ОтчетныйПериод of ОДВ-1, СЗВ-СТАЖ and СЗВ-КОРР: <Код> (0 for the year) and <Год>.
void WriteReportingPeriod(std::ostream& out, int code, int year);

enum class HeadVariant {
  S,  // ОДВ-1: Руководитель {Должность, ФИО}
  T,  // СЗВ-ТД: Руководитель {УТ2:ФИО, УТ2:Должность}
};
void WriteHeadBlock(std::ostream& out, HeadVariant variant, const EnterpriseCard& card);

// A full name split as the head's name block takes it: the surname up to the first blank,
// the first name up to the next blank, the patronymic the rest (blanks inside kept); a
// control character or another space is a blank (tx::ControlsAsBlanks).
struct FullName {
  std::string surname, name, patronymic;
};
FullName SplitFullName(std::string_view full);
// The name block (<ФИО> with prefix flag 0, <УТ2:ФИО> with 1): УТ2:Фамилия, УТ2:Имя and
// УТ2:Отчество, each only when not blank; values upper-cased. Returns 1.
int WriteFioFromFullName(std::ostream& out, std::string_view full, int prefixFlag);

}  // namespace pfr
