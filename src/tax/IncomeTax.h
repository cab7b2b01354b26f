#pragma once
// The rules of income tax that need no window: the rate of a rate group, the tax of an
// amount, the person filter of the income tables and the side files that hold the tax
// figures of the rate groups without account fields (<year folder>\<TN>.rez, .15 and .15d).
// What a group is, is the rate groups table's (core/rate_groups.h). The data of a person and
// its totals are the form FormNal's (FormNal.h).
#include <filesystem>
#include <string>
#include <string_view>

#include "core/rate_groups.h"
#include "core/rate_side_files.h"

namespace tax {

using core::kRateGroups;

// Percent rate of a rate group in a year, as the rate groups table gives it (13, 35, 9, 30,
// 15, 15; group 0 at 30 for a non-resident before 2011, group 2 at 13 from 2015). 0 for a
// group outside 0..5.
int GroupRate(int group, int reportYear, bool resident);

// Property and social deduction codes (311, 312, 313, 318); every other code is a
// standard deduction. The code is compared trimmed.
bool IsPropertyDeductionCode(std::string_view code);
// Why a non-resident's deduction rows (SPS_VCH), stating `sum`, count nothing: those
// deductions lower only the income taxed at the residents' rate.
std::string NonResidentDeductionText(double sum);

// "Ident==%15.2f", and " and Prz==%i" for a group (or kind) of 0 or more.
std::string PersonFilter(double ident, int group);

// The tax of one income entry or base in whole units: RoundHalfUp(base x rate x 0.01),
// the product formed in extended precision.
double TaxOf(double base, double rate);

// The side files of the rate groups: their name and bytes (core/rate_side_files.h).
using core::DecodeSideValues;
using core::EncodeSideValues;
using core::RateSideValues;
using core::SideFileName;

// Reads the side file of a group from `yearDir`; zeros when it is missing.
RateSideValues ReadSideFile(const std::filesystem::path& yearDir, std::string_view tn, int group);
// While one lives, ReadSideFile answers from one listing of each year folder and keeps
// what it read: a run over thousands of persons, most of them without side files, asks the
// disk once instead of several times a person. WriteSideFile and DeleteSideFiles forget
// the listing and the values. Runs may nest.
class SideFileRun {
 public:
  SideFileRun();
  ~SideFileRun();
  SideFileRun(const SideFileRun&) = delete;
  SideFileRun& operator=(const SideFileRun&) = delete;
};

// Creates or replaces the side file. False when the personnel number names no file.
bool WriteSideFile(const std::filesystem::path& yearDir, std::string_view tn, int group,
                   const RateSideValues& v);
// Deletes every side file of a person; missing files are no error.
void DeleteSideFiles(const std::filesystem::path& yearDir, std::string_view tn);
// Whether the person has a side file of any group.
bool HasSideFiles(const std::filesystem::path& yearDir, std::string_view tn);

// Статус of the taxpayer in the tax-office files from TP_NDFL: 0 gives 2, 1 gives 1, above
// 1 the value plus 1.
int TaxpayerStatus(int tpNdfl);

}  // namespace tax
