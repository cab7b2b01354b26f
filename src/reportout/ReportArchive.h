#pragma once
// The archive of created reports: every report file written for the Pension Fund or the
// tax office stays in a dated folder under the year folder with its print form, a copy of
// the file and the list of its accounts (1.amb):
//
//   szvm\MM\YYYY-MM-DD-hh-mm      СЗВ-М          psv\MM\...     ПСВ
//   stag\YYYY-MM-DD-hh-mm         СЗВ-СТАЖ       efs13\MM\...   ЕФС-1 1.3
//   trd\YYYY-MM-DD-hh-mm          СЗВ-ТД         ndfl2\YYYY-MM-DD-hh-mm-OKTMO-KPP-NNNN  2-НДФЛ
//
// MM is the month reported; the stamp is the local time of archiving. A second report of
// the same kind made within the same minute gets the stamp followed by "-2", "-3" ...,
// so it never overwrites the first; the browser lists such folders too.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/date.h"

namespace reportout {

// Kinds the browser shows (SentReportKind).
enum SentKind { kSentSzvm = 0, kSentNdfl2 = 1, kSentStag = 2, kSentPsv = 3, kSentEfs13 = 4 };

// The kind folder ("szvm", "ndfl2", "stag", "psv", "efs13") and whether it has month folders.
const char* SentKindFolder(int kind);
bool SentKindHasMonth(int kind);

struct ArchiveTime {
  tx::Date date;
  int hour = 0;
  int minute = 0;
};
// The local date and time now (the date as tx::Date::Today(), so a fixed test date holds).
ArchiveTime ArchiveTimeNow();
// "%4i-%2.2i-%2.2i-%2.2i-%2.2i".
std::string ArchiveStamp(const ArchiveTime& t);

// Creates (level by level) and returns the archive folder of a report made at `at`:
// <year folder>\<kindFolder>[\MM]\<stamp>[-OKTMO-KPP-NNNN][-n]. `month` 0 means no month
// level; the tax keys are given for ndfl2 only (trimmed). A folder already there gets the
// next free copy number. Returns nothing, creating nothing, when a name made from the
// keys or the kind is not one plain folder name.
std::optional<std::filesystem::path> CreateReportArchiveFolder(
    const std::string& kindFolder, int month, const ArchiveTime& at, const std::string& oktmo = "",
    const std::string& kpp = "", const std::string& taxOffice = "");

// One archive folder as the browser lists it.
struct SentReport {
  tx::Date date;
  int hour = 0;
  int minute = 0;
  std::string oktmo, kpp, taxOffice;  // ndfl2 only
  std::string folder;                 // the entry's name as found
};

// Reads an entry name of a kind folder (trimmed): at least 16 characters (20 with tax keys)
// holding year 1900..3000, month, a day of that month, hour 0..23 and minute 0..59 at
// positions 1-4, 6-7, 9-10, 12-13, 15-16; with tax keys the rest from position 18 splits
// at its first two hyphens into OKTMO (at most 11), KPP (at most 9) and a tax office of
// exactly 4 characters (optionally followed by "-n", the copy number).
std::optional<SentReport> ParseSentReportName(std::string_view name, bool withTaxKeys);

// The entries (folders and files alike) of `folder` that read as reports, newest first;
// a missing folder gives none.
std::vector<SentReport> ScanSentReportFolder(const std::filesystem::path& folder, bool withTaxKeys);

// The folder a kind lists for a month (1..12): <year folder>\<kind>[\MM].
std::filesystem::path SentKindListFolder(int kind, int month);

}  // namespace reportout
