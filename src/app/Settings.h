#pragma once
// The program settings: members of the main window kept in the program's own text files
// tuning.amb and tunbud.amb (spr folder, common to all years) and tunold.amb (year folder),
// and their takeover from the payroll program's exchange files tn_zp.amb (requisites) and
// tn_cr.amb (three display flags) of the program folder.
//
// File format of the own files: windows-1251 text, one value a line, every line ended by a
// single line feed, numbers as decimal digits. Reading takes a line whole (a carriage
// return before the line feed is dropped) and cuts it to the member's width; a missing
// file or line gives the member's default. Nothing is shown for the program's own files.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dbf/table.h"

namespace core { class AccountList; }

namespace settings {

// Widths of the text settings, in characters.
inline constexpr int kOgrnWidth = 15;
inline constexpr int kShortNameWidth = 50;
inline constexpr int kRepresentativeWidth = 120;
inline constexpr int kInnWidth = 12;
inline constexpr int kKppWidth = 9;
inline constexpr int kRegNumberWidth = 14;
inline constexpr int kOrgNameWidth = 100;
inline constexpr int kKbkWidth = 20;
inline constexpr int kEmailWidth = 29;
inline constexpr int kCodeWidth = 10;             // ОКФС, ОКОГУ, ОКПО, ОКВЭД
inline constexpr int kBudgetOrgTypeWidth = 9;
inline constexpr int kInsuredCategoryWidth = 4;

// The КБК of the income tax used when none (or a short one) is stored.
inline constexpr const char* kDefaultKbk = "18210102010011000110";
// ОГРН assumed when tuning.amb does not exist.
inline constexpr const char* kMissingOgrn = "0000000000000";

// Reads tuning.amb into the members by the rules of its 19 lines (ОГРН of 15 or more
// characters keeps 15, a shorter one 13; flags are on for "1" only, except line 5 which is
// on unless it holds 0; signer kind 2 or 1; reorganisation code 0..7 or 0; a КБК shorter
// than 20 characters gives the default). Every member the file sets is reset first. Returns
// false when the file does not exist; the members then hold the defaults of a missing file.
bool ReadTuningFile(core::AccountList& s, const std::filesystem::path& file);
// tunold.amb: the four requisites used in corrections; empty when the file is missing.
void ReadOldRequisitesFile(core::AccountList& s, const std::filesystem::path& file);
// tunbud.amb: the six codes; empty when the file is missing. A category code whose trimmed
// length is not 4 reads as empty.
void ReadBudgetCodesFile(core::AccountList& s, const std::filesystem::path& file);

// The contents the three files are written with (trimmed texts, "%1i" numbers, LF ends).
std::string TuningFileText(const core::AccountList& s);
std::string OldRequisitesFileText(const core::AccountList& s);
std::string BudgetCodesFileText(const core::AccountList& s);

// The first settings file that could not be written, and why (the write's own words).
struct SettingsWriteFault {
  std::filesystem::path path;
  std::string reason;
};
// Writes tuning.amb and tunbud.amb into `sprDir` and tunold.amb into `yearDir`, each file
// replaced whole and noted for the running command (a failed command puts them back).
// Returns the first file that could not be written, or nothing when all three were
// written. Never throws for a write fault.
std::optional<SettingsWriteFault> WriteSettingsFiles(const core::AccountList& s, const std::filesystem::path& sprDir,
                                                     const std::filesystem::path& yearDir);

// The 14 lines of tn_zp.amb, each trimmed, stripped of control characters and cut to the
// length the program keeps of it.
struct PayrollRequisites {
  std::string name;       // 1: card NAME; the short name is its first 50 characters
  std::string regNumber;  // 2: "RRR-RRR-NNNNNN"
  std::string inn, kpp, okato, ogrn, taxOffice, taxOfficeName, tel, headPost, headName,
      accountant;         // 3..12
  std::string import;     // 13: folder of the payroll program's export tables
  std::string kbk;        // 14
};
// Reads tn_zp.amb (windows-1251); nothing when the file does not exist.
std::optional<PayrollRequisites> ReadPayrollRequisites(const std::filesystem::path& file);
// True when the registration number is long enough (more than 13 characters) to be split
// into the card's REGION, RAION and NOMER.
bool RegNumberIsUsable(const std::string& regNumber);
// True when the export folder named by the payroll program can be found on this machine
// (payroll::FindPayrollFolder) and exists.
bool ImportFolderIsUsable(const std::string& folder);
// The question asked before a takeover: the fixed question followed by every value that
// would be stored, so the user sees what another program wrote before it is kept.
std::string TakeoverQuestion(const PayrollRequisites& r);
// Stores the requisites into the card's current row (which must be in edit or insert state)
// and into the settings members: NAME, the three parts of the registration number (only
// when usable), INN, KPP, OKATO, N_NAL, NAME_NL, TEL, DOLG, FIO, BUHG, Import (as written,
// found here or not; an empty line keeps the card's folder), and ShortName, Ogrn, Kbk.
void ApplyPayrollRequisites(const PayrollRequisites& r, dbf::Table& card, core::AccountList& s);

// tn_cr.amb: three little-endian 32-bit numbers, BoldSelectionOnly, AutoFonts,
// DblClickSelects; 1 turns a flag on, any other value off. A short file sets only the flags
// whose four bytes are all there. Nothing happens when the file does not exist.
void ReadPayrollFlags(core::AccountList& s, const std::filesystem::path& file);

}  // namespace settings
