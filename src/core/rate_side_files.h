#pragma once
// The rate side files of the income-tax groups whose tax values the account row has no
// fields for: "<TN><sideFile>" in the year folder, each five little-endian doubles; which
// groups and which names is the rate groups table's (core/rate_groups.h): 3 (30 %) "<TN>.rez",
// 4 (15 %) "<TN>.15", 5 (15 % dividends) "<TN>.15d".
//
//   const std::string name = core::SideFileName(tn, 4);   // "1234.15", "" for a number that names no file
//   core::RateSideValues v = core::DecodeSideValues(os::ReadFile(yearDir / name));
#include <string>
#include <string_view>

namespace core {

// The five tax values of a rate group kept in a side file, in file order.
struct RateSideValues {
  double Withheld = 0;
  double Transferred = 0;
  double OverWithheld = 0;
  double NotWithheld = 0;
  double Debt = 0;  // from 2021 the income from which the tax was not withheld

  bool AllZero() const {
    return Withheld == 0 && Transferred == 0 && OverWithheld == 0 && NotWithheld == 0 && Debt == 0;
  }
  double& At(int i);  // 0..4 in file order
  double At(int i) const { return const_cast<RateSideValues*>(this)->At(i); }
};

// The side-file name of a rate group with a side file for a personnel number: "<TN>.rez",
// ".15", ".15d" with the number trimmed. Empty for another group, or when the number cannot
// name a file of the year folder (empty, or holding separators or characters Windows
// forbids), so a value of an account can never lead a file outside its folder.
std::string SideFileName(std::string_view tn, int group);

// 40 bytes: five little-endian doubles. Reading a shorter text gives zeros beyond its end.
std::string EncodeSideValues(const RateSideValues& v);
RateSideValues DecodeSideValues(std::string_view bytes);

}  // namespace core
