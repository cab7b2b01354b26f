#pragma once
// The totals pass of a pack: the inventory at the top of a packet file states the count and
// totals of the pack, which are known only after the last document. OpenPacketFile leaves
// placeholder lines at fixed 0-based numbers; the pass copies the packet file line by line
// into bak.txt of the year folder, putting the final lines in their place and, for XML,
// appending "</ПачкаВходящихДокументов>" and "</ФайлПФР>". The builder then prints (which
// closes the packet file), describes the pack and copies bak.txt over the packet file.
//
// Lines are read whole, whatever their length, so a long line never shifts the numbers of
// the lines after it.
#include <filesystem>
#include <map>
#include <string>

#include "packets/PacketRegister.h"

namespace core { class AccountList; }

namespace packets {

// Copies `packet` into `bak` line by line (CR LF kept), writing replacements[n] (bytes,
// without line end) in place of line n, then `append` lines (bytes). Returns the number of
// lines copied. Throws os::Error when a file cannot be read or written.
int RewritePacketLines(const std::filesystem::path& packet, const std::filesystem::path& bak,
                       const std::map<int, std::string>& replacements, const std::string& append);

// bak.txt of the year folder.
std::filesystem::path BakFilePath();

// Where the bytes of the packet written so far are: the temporary file of the open stream
// main.OutputFile (flushed first), or main.OutputFilePath once the stream is closed.
std::filesystem::path WrittenPacket(core::AccountList& main);

// Writes the register row of a pack into the register of `registerYear`: the open year's
// (FormSpsPchk), or for a correction filed in another year that year's folder under the
// program folder, whose register is opened for the write and closed again. When that
// folder does not exist the row cannot go anywhere: that is said, and false returned.
bool WritePackRegisterEntry(int registerYear, const PackRegisterEntry& entry);

// Before a quarterly pack numbered main.PackNumber is made: ConfirmPackNumberReuse in the
// register its row will go to, with the period code and the kind (correction or original)
// that row will carry. A year without a folder or without a register has no row to ask about.
bool ConfirmQuarterlyPackNumber(core::AccountList& main);

// Pass kinds of PatchPackTotals.
enum PassKind { kPassSzv41 = 0, kPassSzv1 = 1, kPassSzv42 = 2, kPassAdv11 = 3 };

}  // namespace packets

// The pass of the packs up to 2009 (СЗВ-1/СЗВ-3, СЗВ-4-1, СЗВ-4-2) and of АДВ-11, on the
// packet written so far (WrittenPacket); the stream stays open. Every pass leaves the
// completed pack in bak.txt: the caller discards the stream, so that the unfinished packet
// never appears under the pack's name, and copies bak.txt into place. Pass kind 1 takes the
// reporting year and the first two amounts (earnings, sick pay); the others write 0 for
// them and the year. Kinds 0 and 2 round the four amounts to whole units.
//   text: line 2, the "ПАЧК" record, gets the category, an empty field, the territory, the
//   form kind, the correction kind (quoted), PeriodCode, the year, the four amounts and
//   0,0,0, and is converted to the DOS code page; line 3 gets DocumentCounter (not АДВ-11).
//   XML: 34 the count (not АДВ-11); kinds 0, 2: 41 the category, 42 its name from
//   main.ImpTable (type_pay.dbf; empty when missing), 45 the territory, 50 and 51 the
//   third and fourth amounts; kind 1: 43 and 44 the first two.
void PatchPackTotals(core::AccountList& main, const std::string& category, const std::string& territory,
                     const std::string& formKind, const std::string& correctionKind, double sum, double sum2,
                     double str, double nkp, int passKind);

// The passes of the quarterly packs of 2010 to 2016. Each copies the packet file of
// packet written so far (WrittenPacket) into bak.txt with the count (DocumentCounter), the category and the
// totals in place of the inventory's placeholders, appends the two closing lines, and
// (except СЗВ-6-3) adds or updates the pack's row in the register (PackNumber, FileGuid,
// the period of PeriodCode or of CorrectionReportPeriod for a correction, the date of
// PerOtch.DateEdit1). "Огругление итогов" (PerOtch.ItogCheck) rounds the contribution
// amounts to whole units first. The correction kind is that of PacketHeader. Numbers
// marked unused are kept for the callers' argument lists.

// СЗВ-6-1, СЗВ-6-2, СПВ-1 (2010-2013): 34 count, 39 category; amounts a, c at 46, 47 and
// b, d at 50, 51; "КОРР" at 51, 52, 55, 56; "ОТМН" only count and category. Register row
// from 2010.
void PatchPackTotals2010(core::AccountList& main, const std::string& category, double insuranceAccrued,
                         double fundedAccrued, double insurancePaid, double fundedPaid, int unused = 0);

// СЗВ-6-3 (2011-2012): 34 count, 39 category, 40 contract type (2 civil-law, else labour),
// 44 the payments in total, 45 the payments contributions were charged on. No register row.
void PatchPackTotalsSzv63(core::AccountList& main, const std::string& category, double payoutsTotal, double payoutsCharged,
                          int unused, int contractType);

// СЗВ-6-4 (2013): 34 count, 39 category; no correction: 45 contract type, 48-50 the three
// payment amounts of PackTotals (never rounded), 53, 54 a, c and 57, 58 b, d; a correction:
// 50 contract type, and for "КОРР" 53-55 payments, 58, 59 a, c and 62, 63 b, d.
void PatchPackTotalsSzv64(core::AccountList& main, const std::string& category, double insuranceAccrued,
                          double fundedAccrued, double insurancePaid, double fundedPaid, int unused,
                          int contractType);

// РСВ-1 section 6 and СПВ-2 (2014-2016): 32 count; unless PerOtch.ComboBox1 reads "ПЕНС":
// 42 the base (PackTotals.PayoutsWithinLimit, never rounded) and 43 the contributions a,
// at 47, 48 for a correction. Register row for every pack with the base; a cancelling pack
// is entered as "КОРР" with its amounts and base negated; a correction kind reading "ПЕНС"
// writes no row. `category` goes only into the register's TYPE.
void PatchPackTotalsRsv1(core::AccountList& main, const std::string& category, double insuranceAccrued,
                         double fundedAccrued, double insurancePaid, double fundedPaid, int unused1 = 0,
                         int unused2 = 0);
