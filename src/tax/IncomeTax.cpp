#include "tax/IncomeTax.h"

#include <map>
#include <unordered_map>
#include <unordered_set>

#include "core/utils.h"
#include "platform/dbf/sharing.h"
#include "platform/os/binary.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace tax {

int GroupRate(int group, int reportYear, bool resident) {
  const core::RateGroup* g = core::RateGroupOf(group, reportYear);
  return g ? g->Rate(resident) : 0;
}

bool IsPropertyDeductionCode(std::string_view code) {
  std::string_view c = tx::TrimView(code);
  return c == "311" || c == "312" || c == "313" || c == "318";
}

std::string NonResidentDeductionText(double sum) {
  return tx::Format("Стандартные, социальные и имущественные вычеты предоставляются только налоговым резидентам: "
                    "вычеты нерезидента на сумму %.2f не учитываются.",
                    sum);
}

std::string PersonFilter(double ident, int group) {
  if (group < 0) return tx::Format("Ident==%15.2f", ident);
  return tx::Format("Ident==%15.2f and Prz==%i", ident, group);
}

double TaxOf(double base, double rate) {
  const long double product = static_cast<long double>(base) * rate * 0.01L;
  return RoundHalfUp(static_cast<double>(product));
}

namespace {

// What the live runs know: per year folder the upper-cased names it held when first
// asked, and the values read from it by side-file name.
struct SideFolder {
  std::unordered_set<std::string> upperNames;
  std::unordered_map<std::string, RateSideValues> values;
};
struct SideRunState {
  int runs = 0;
  std::map<std::filesystem::path, SideFolder> folders;
};
SideRunState& SideRuns() {
  static SideRunState state;
  return state;
}

RateSideValues ReadSideFileFromDisk(const std::filesystem::path& yearDir, const std::string& name) {
  const std::filesystem::path p = os::ResolveName(yearDir, name);
  if (!os::FileExists(p)) return {};
  return DecodeSideValues(os::ReadFile(p));
}

// The folder's listing, taken now when the run has none. False when the folder cannot be
// listed: the disk is then asked file by file.
SideFolder* ListedFolder(const std::filesystem::path& yearDir) {
  SideRunState& st = SideRuns();
  auto it = st.folders.find(yearDir);
  if (it != st.folders.end()) return &it->second;
  SideFolder folder;
  std::error_code ec;
  std::filesystem::directory_iterator entries(yearDir.empty() ? std::filesystem::path(".") : yearDir, ec);
  if (ec) return nullptr;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
    if (ec) return nullptr;
    // Every spelling that could match the name without regard to case: the disk decides.
    folder.upperNames.insert(tx::Upper(entries->path().filename().string()));
  }
  return &st.folders.emplace(yearDir, std::move(folder)).first->second;
}

void ForgetSideFiles() { SideRuns().folders.clear(); }

}  // namespace

SideFileRun::SideFileRun() { ++SideRuns().runs; }

SideFileRun::~SideFileRun() {
  if (--SideRuns().runs == 0) ForgetSideFiles();
}

RateSideValues ReadSideFile(const std::filesystem::path& yearDir, std::string_view tn, int group) {
  const std::string name = SideFileName(tn, group);
  if (name.empty()) return {};
  if (SideRuns().runs == 0) return ReadSideFileFromDisk(yearDir, name);
  SideFolder* folder = ListedFolder(yearDir);
  if (!folder) return ReadSideFileFromDisk(yearDir, name);
  if (folder->upperNames.count(tx::Upper(name)) == 0) return {};
  auto known = folder->values.find(name);
  if (known == folder->values.end()) known = folder->values.emplace(name, ReadSideFileFromDisk(yearDir, name)).first;
  return known->second;
}

bool WriteSideFile(const std::filesystem::path& yearDir, std::string_view tn, int group,
                   const RateSideValues& v) {
  const std::string name = SideFileName(tn, group);
  if (name.empty()) return false;
  ForgetSideFiles();
  // Part of the command's changes: one that fails puts the file back with its tables.
  const std::filesystem::path file = os::ResolveName(yearDir, name);
  dbf::NoteFileOfCommand(file);
  os::WriteFile(file, EncodeSideValues(v));
  return true;
}

void DeleteSideFiles(const std::filesystem::path& yearDir, std::string_view tn) {
  ForgetSideFiles();
  for (int group = 0; group < kRateGroups; ++group) {
    const std::string name = SideFileName(tn, group);
    if (name.empty()) continue;
    const std::filesystem::path file = os::ResolveName(yearDir, name);
    dbf::NoteFileOfCommand(file);
    os::DeleteFile(file);
  }
}

bool HasSideFiles(const std::filesystem::path& yearDir, std::string_view tn) {
  for (int group = 0; group < kRateGroups; ++group) {
    const std::string name = SideFileName(tn, group);
    std::error_code ec;
    if (!name.empty() && std::filesystem::exists(os::ResolveName(yearDir, name), ec)) return true;
  }
  return false;
}

int TaxpayerStatus(int tpNdfl) {
  if (tpNdfl == 0) return 2;
  return tpNdfl > 1 ? tpNdfl + 1 : tpNdfl;
}

}  // namespace tax
