#pragma once
// Lines of the legacy packet files and the enterprise card values they take.
//
// ФайлПФР 07.00: XML in windows-1251, one element or tag per line. Text format 4.0: one
// record per line, fields separated by commas, texts in double quotes, numbers bare,
// converted to the DOS code page (cp866). Every line ends with CR LF. A character the code
// page lacks is written as "?".
#include <ostream>
#include <string>
#include <string_view>

namespace packets {

// Writes one ФайлПФР line (its values already escaped) in windows-1251 with CR LF.
void WriteXmlLine(std::ostream& out, std::string_view line);
// Writes one text-format record in the DOS code page with CR LF.
void WriteDosLine(std::ostream& out, std::string_view record);
// Writes a text-format record in windows-1251 with CR LF: the inventory record that the
// totals pass completes and converts later.
void WriteWindowsLine(std::ostream& out, std::string_view record);

// Element content of a value taken from the data: & < > become entity references, so a
// name like ООО "Рога & Копыта" keeps the file well-formed.
std::string Xml(std::string_view value);
// A text field of a 4.0 record: the value in double quotes. A double quote inside would
// end the field early; it becomes an apostrophe. A control character (a line break would
// split the record) and a space other than the blank are a blank, as in every file
// (tx::ControlsAsBlanks).
std::string Quoted(std::string_view value);

// The enterprise card (spr\TUNING.DBF) and the program settings the packets read, trimmed.
struct InsurerCard {
  std::string Name, Inn, Kpp, Region, Raion, Nomer;
  std::string Famf, Imaf, Otchf;  // the owner, when the insurer is an entrepreneur
  std::string Export;             // output folder of the packet files
  std::string Ogrn, ShortName;    // settings of the main window
  int NextPackNumber = 0;         // NM_PCHK
  // "Region-Raion-Nomer".
  std::string RegNumber() const { return Region + "-" + Raion + "-" + Nomer; }
};
// The card of the open year (empty values when there is none).
InsurerCard ReadInsurerCard();
// Stores the next pack number NM_PCHK into the card; false when there is no card.
bool StoreNextPackNumber(int number);

}  // namespace packets
