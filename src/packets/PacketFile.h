#pragma once
// The packet file of a legacy pension pack: one file that holds one pack, its header and
// inventory written by OpenPacketFile, then the pack's documents written by the builder.
//
//   PackNumber, PerOtch (format, date, kinds), PacketHeader set by the builder
//   -> OpenPacketFile(main, kind, 0) -> documents into main.OutputFile
//   -> totals pass (placeholder kinds) or the two closing lines (XML)
//   -> PreviewReport (closes the file) -> FillPackDescription
//
// Formats (PerOtch.XMLGroup): 0 text format 4.0 (cp866 records), 1 ФайлПФР 07.00 (XML in
// windows-1251). Lines end with CR LF.
//
// The XML header is a contract with the totals pass, which replaces lines by their 0-based
// number: lines 0-16 are fixed, the insurer block has 9 lines before 2014 and 7 from 2014,
// the inventory follows (count line 34, or 32 from 2014), then the kind's block. Every line
// listed is written once and in order, the empty placeholder lines included.
#include <string>

#include "packets/PacketLines.h"

namespace core { class AccountList; }

namespace packets {

// Document kinds (`PacketKind`).
enum PacketKindCode {
  kQuestionnaire = 1,      // АДВ-1
  kOldIndividualInfo = 2,  // СЗВ-1 (to 2000) / СЗВ-3
  kExchange = 3,           // АДВ-2, address update
  kDuplicate = 4,          // АДВ-3
  kSummary = 5,            // АДВ-10
  kDeath = 6,              // АДВ-8 (no command)
  kSzv41 = 7,
  kSzv42 = 8,
  kPaymentStatement = 9,   // АДВ-11
  kOldService = 10,        // СЗВ-К (text only)
  kVoluntary = 11,         // ДСВ-1
  kVoluntaryRegister = 12, // ДСВ-3
  kSzv61 = 13,
  kSzv62 = 14,
  kAdv62 = 15,
  kSzv63 = 16,
  kSzv64 = 17,
  kRsv1Section6 = 18,
};

// Kinds whose count and totals the totals pass fills in (count line left empty).
bool IsPlaceholderKind(int kind);
// The TXT type code of the "ТИПД" record ("" when the kind has none).
std::string TxtTypeCode(int kind, int reportYear);
// The XML document name of a kind (`DocumentName`); the "ПЕНС" form kind names kinds 13,
// 14, 17 "СПВ-1" and kind 18 "СПВ-2".
std::string DocumentNameOf(int kind, int reportYear, const std::string& formKind);
// The kind's print table in the report folder ("" for none).
std::string PrintTableOf(int kind);

// n copies of `c` (the leading zeros of the text name).
std::string FillChars(char c, int n);

// The file name of a pack. Text format: Nomer and the pack number padded with zeros to at
// least five digits, a "." after the eighth character ("12345600.012"). XML:
// PFR-700-Y-<year>-ORG-<Region>-<Raion>-<Nomer>-DCK-<pack, 5 digits>-DPT-000000-DCK-00000.XML.
std::string PacketFileName(bool xml, int year, const InsurerCard& card, int packNumber);
// The name of the current pack: PackNumber, the card, the chosen format; the year is the
// reporting year, or for a correcting pack from 2010 the year of CorrectionReportPeriod.
std::string MakePacketFileName(core::AccountList& main);

// The pack-number dialog (PerOtchDataPchk) for a pack of applications, offering the card's
// next number, also put into PerOtch's spin; false when cancelled or a window is missing.
bool AskNextPackNumber();

// A pack command with no account selected: "Не выделен ни один Лицевой счет!" and true,
// before any dialog or file.
bool RefusedWithoutSelection(const core::AccountList& main);
// Ends a pack that holds no document: its file is dropped (the target stays as it was) and
// the user is told nothing was written. The caller neither describes the pack nor takes its
// number.
void DropEmptyPack(core::AccountList& main);

}  // namespace packets

// Opens the packet file of the current pack in the card's output folder, writes its header
// and inventory, points main.IndsTable at the kind's print table and empties it (kind 5:
// named only), and sets FileGuid, OutputFilePath, DocumentName and PackInventoryLength.
// `count` is the number of documents; 0 stands for SelectedCount (kind 2: stays 0). Returns
// 0 with the file open, or -1 after a refusal whose message was shown; a refused call leaves
// no file behind:
//   the output folder is missing: "Неверный путь к файлу сброса!!" and the folder;
//   XML for kinds 6 and 10: "Для этих форм формат 7.0 еще не готов,используйте формат TXT (4.0)!!";
//   more than 200 documents of a kind that is not clamped to 200:
//   "Количество документов должно быть меньше 200!";
//   the file cannot be made, or the card's registration number is no file name.
int OpenPacketFile(core::AccountList& main, int kind, int count);
