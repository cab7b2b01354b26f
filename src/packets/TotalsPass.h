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

class TSpisok_ls;

namespace packets {

// Copies `packet` into `bak` line by line (CR LF kept), writing replacements[n] (bytes,
// without line end) in place of line n, then `append` lines (bytes). Returns the number of
// lines copied. Throws os::Error when a file cannot be read or written.
int RewritePacketLines(const std::filesystem::path& packet, const std::filesystem::path& bak,
                       const std::map<int, std::string>& replacements, const std::string& append);

// bak.txt of the year folder.
std::filesystem::path BakFilePath();

// Pass kinds of PatchPackTotals.
enum PassKind { kPassSzv41 = 0, kPassSzv1 = 1, kPassSzv42 = 2, kPassAdv11 = 3 };

}  // namespace packets

// The pass of the packs up to 2009 (СЗВ-1/СЗВ-3, СЗВ-4-1, СЗВ-4-2) and of АДВ-11, on
// main.OutputFilePath (its stream is flushed first and stays open). Pass kind 1 takes the
// reporting year and the first two amounts (earnings, sick pay); the others write 0 for
// them and the year. Kinds 0 and 2 round the four amounts to whole units.
//   text: line 2, the "ПАЧК" record, gets the category, an empty field, the territory, the
//   form kind, the correction kind (quoted), PeriodCode, the year, the four amounts and
//   0,0,0, and is converted to the DOS code page; line 3 gets DocumentCounter (not АДВ-11).
//   XML: 34 the count (not АДВ-11); kinds 0, 2: 41 the category, 42 its name from
//   main.ImpTable (type_pay.dbf; empty when missing), 45 the territory, 50 and 51 the
//   third and fourth amounts; kind 1: 43 and 44 the first two.
void PatchPackTotals(TSpisok_ls& main, const std::string& category, const std::string& territory,
                     const std::string& formKind, const std::string& correctionKind, double sum, double sum2,
                     double str, double nkp, int passKind);
