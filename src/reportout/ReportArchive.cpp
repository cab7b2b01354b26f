#include "reportout/ReportArchive.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "core/program_state.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace reportout {

namespace fs = std::filesystem;

const char* SentKindFolder(int kind) {
  switch (kind) {
    case kSentSzvm: return "szvm";
    case kSentNdfl2: return "ndfl2";
    case kSentStag: return "stag";
    case kSentPsv: return "psv";
    case kSentEfs13: return "efs13";
    default: return "";
  }
}

bool SentKindHasMonth(int kind) { return kind == kSentSzvm || kind == kSentPsv || kind == kSentEfs13; }

ArchiveTime ArchiveTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ArchiveTime{tx::Date::Today(), local.tm_hour, local.tm_min};
}

std::string ArchiveStamp(const ArchiveTime& t) {
  return tx::Format("%4i-%2.2i-%2.2i-%2.2i-%2.2i", t.date.Year(), t.date.Month(), t.date.Day(),
                    t.hour, t.minute);
}

std::optional<fs::path> CreateReportArchiveFolder(const std::string& kindFolder, int month,
                                                  const ArchiveTime& at, const std::string& oktmo,
                                                  const std::string& kpp,
                                                  const std::string& taxOffice) {
  std::string base = ArchiveStamp(at);
  if (!oktmo.empty() || !kpp.empty() || !taxOffice.empty())
    base += tx::Format("-%s-%s-%s", tx::Trim(oktmo), tx::Trim(kpp), tx::Trim(taxOffice));
  if (!os::IsPlainName(kindFolder) || !os::IsPlainName(base)) return std::nullopt;
  fs::path folder = os::ResolveName(core::State().YearDir, kindFolder);
  os::CreateOutputFolder(folder);
  if (month > 0) {
    folder = os::ResolveName(folder, tx::Format("%2.2i", month));
    os::CreateOutputFolder(folder);
  }
  // Made, not looked for: two programs archiving within one minute each get a folder of
  // their own.
  std::string name = base;
  for (int copy = 2; !os::CreateNewOutputFolder(os::ResolveName(folder, name)); ++copy)
    name = base + "-" + std::to_string(copy);
  return os::ResolveName(folder, name);
}

namespace {

// The whole number of characters [from, from + count) of a name (1-based); nothing when
// it is not one.
std::optional<int> NumberAt(std::string_view name, std::size_t from, std::size_t count) {
  std::string part(name.substr(from - 1, count));
  return tx::ParseInt(part);
}

}  // namespace

std::optional<SentReport> ParseSentReportName(std::string_view raw, bool withTaxKeys) {
  std::string name = tx::Trim(raw);
  // The stamp is ASCII; a name with other characters before position 17 is no stamp.
  if (name.size() < (withTaxKeys ? 20u : 16u) || tx::CharCount(name.substr(0, 16)) != 16)
    return std::nullopt;
  auto year = NumberAt(name, 1, 4), month = NumberAt(name, 6, 2), day = NumberAt(name, 9, 2),
       hour = NumberAt(name, 12, 2), minute = NumberAt(name, 15, 2);
  if (!year || !month || !day || !hour || !minute) return std::nullopt;
  if (*year < 1900 || *year > 3000 || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59)
    return std::nullopt;
  auto date = tx::Date::FromYmd(*year, *month, *day);
  if (!date) return std::nullopt;
  SentReport r{*date, *hour, *minute, "", "", "", std::string(raw)};
  if (withTaxKeys) {
    std::string rest = name.substr(17);
    auto first = rest.find('-');
    if (first == std::string::npos) return std::nullopt;
    auto second = rest.find('-', first + 1);
    if (second == std::string::npos) return std::nullopt;
    r.oktmo = rest.substr(0, first);
    r.kpp = rest.substr(first + 1, second - first - 1);
    std::string office = tx::Trim(rest.substr(second + 1));
    // A copy number made by a second report of the same minute follows the office.
    if (auto dash = office.find('-'); dash != std::string::npos) {
      std::string copy = office.substr(dash + 1);
      if (copy.empty() || !std::all_of(copy.begin(), copy.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
      office = tx::Trim(office.substr(0, dash));
    }
    if (tx::CharCount(r.oktmo) > 11 || tx::CharCount(r.kpp) > 9 || tx::CharCount(office) != 4)
      return std::nullopt;
    r.taxOffice = office;
  }
  return r;
}

std::vector<SentReport> ScanSentReportFolder(const fs::path& folder, bool withTaxKeys) {
  std::vector<SentReport> out;
  if (!os::FolderExists(folder)) return out;
  for (const os::FolderEntry& e : os::ListFolder(folder))
    if (auto r = ParseSentReportName(e.name, withTaxKeys)) out.push_back(std::move(*r));
  std::stable_sort(out.begin(), out.end(), [](const SentReport& a, const SentReport& b) {
    if (a.date != b.date) return a.date > b.date;
    if (a.hour != b.hour) return a.hour > b.hour;
    if (a.minute != b.minute) return a.minute > b.minute;
    return a.folder > b.folder;  // a later copy of the same minute first
  });
  return out;
}

fs::path SentKindListFolder(int kind, int month) {
  fs::path folder = os::ResolveName(core::State().YearDir, SentKindFolder(kind));
  if (SentKindHasMonth(kind)) folder = os::ResolveName(folder, tx::Format("%2.2i", month));
  return folder;
}

}  // namespace reportout
