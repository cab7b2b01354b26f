#pragma once
// The packet register: one row per pension pack made or taken in for a year, in a table of
// each year folder. Years up to 2013 keep it in sps_pch.dbf, years 2014 to 2099 in
// pch2014.dbf (same fields); the file is chosen by the name of the year folder, so a
// correcting pack filed in another year goes into that year's register.
//
// PCHK, the pack number, is the key: writers find the row of their number and update it,
// or append one. Readers walk the register in record order (the order the rows were
// appended); the tag sps_pch ("STR(KVART)+TYPE") exists but is never the active order.
// KVART holds the period code (0 year, 2 and 4 the half-years, 5 to 8 the quarters).
//
// The routines take the register table as an argument, so that they work on the register
// of the open year (FormSpsPchk->TableSpsPchk, see OpenYearRegister) or of any other.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dbf/table.h"
#include "platform/text/date.h"

namespace packets {

// "pch2014.dbf" when the last component of `yearFolder` begins with a number from 2014 to
// 2099, else "sps_pch.dbf".
std::string RegisterFileName(const std::filesystem::path& yearFolder);

// Points `reg` at the register of `yearFolder`, copying the empty template of the program
// folder there when the folder has none, and opens it shared with the tag sps_pch declared
// (no active tag). Throws dbf::Error when the file cannot be opened (no template either).
void OpenRegister(dbf::Table& reg, const std::filesystem::path& yearFolder);

// The register of the open year: the register window's table, opened when it is closed.
// Null when there is no register window or the register cannot be opened.
dbf::Table* OpenYearRegister();

// Puts `reg` on the row of pack `packNumber` (exact); false when there is none.
bool FindPackRow(dbf::Table& reg, int packNumber);

// True when `packNumber` may be used for the period `periodCode`: no row holds it, or its
// row is of that period (and, when `correction` is given, of that kind: a correction or an
// original, PR_OTM). Any other row asks
// "С номером пачки %i уже создавалась форма %s за квартал %i!Продолжить?" (OK/Cancel,
// "Подтверждение") with the row's period code, and the row's form (TP_FORM) for %s when it is
// of the other kind; the answer decides.
bool ConfirmPackNumberReuse(dbf::Table& reg, int packNumber, const std::string& formName, int periodCode,
                            std::optional<bool> correction = std::nullopt);

// The pack number to preset for the packs of `quarter` (0 the year, 1 to 4; others count
// as 0): the first pack number of that period in record order; with none, the last number
// of the nearest earlier period (quarter 1 falls back to the year) plus 2; 2 for an empty
// register. Leaves the register on its first row.
int SuggestPackNumber(dbf::Table& reg, int quarter);

// The values a totals pass writes into the row of a pack.
struct PackRegisterEntry {
  int packNumber = 0;       // PCHK
  int year = 0;             // YEAR: the open year, or the year of submission of a correction
  int periodCode = 0;       // KVART
  bool writeCorrected = false;  // YEAR_KR / KV_KR written
  int correctedYear = 0;    // YEAR_KR
  int correctedPeriod = 0;  // KV_KR
  bool correction = false;  // Pr_otm
  std::string formKind;     // TP_FORM
  std::string fileName;     // IMA
  std::string category;     // TYPE
  double str = 0, nkp = 0, uStr = 0, uNkp = 0;  // STR, NKP, U_STR, U_NKP
  bool writeBase = false;
  double base = 0;          // Base
  int count = 0;            // CNT
  tx::Date created;         // DATA_CR
  bool periodOnlyInNewRow = false;  // a found row keeps PCHK and its period fields
};

// Adds or updates the row of entry.packNumber: the period fields (YEAR, KVART, YEAR_KR and
// KV_KR when asked, Pr_otm, TP_FORM, PCHK; into a new row only with periodOnlyInNewRow) and
// the pack's file name, category, sums, count and date. A row that already holds the number keeps its mark (PRZ). Posts the row and
// leaves the register on it.
void WritePackRegisterRow(dbf::Table& reg, const PackRegisterEntry& entry);

}  // namespace packets
