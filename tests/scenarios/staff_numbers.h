#pragma once
// Numbers of generated persons that the offices' checks take: an insurance number with its
// control number and a person's INN with its control digits, a different one for each n (up
// to 99 999 999). Shared by the size tests and the working-day benchmark.
#include <initializer_list>
#include <string>

#include "core/utils.h"
#include "platform/text/format.h"

namespace scenariotest {

// "NNN-NNN-NNN CC": nine digits above the numbers that have no control number.
inline std::string InsuranceNumberOf(int n) {
  const long v = 200000000L + n * 7L;
  std::string s = tx::Format("%03ld-%03ld-%03ld 00", v / 1000000, v / 1000 % 1000, v % 1000);
  return s.substr(0, 12) + tx::Format("%02d", InsuranceControlNumber(s));
}

// Twelve digits, the last two the control digits.
inline std::string PersonInnOf(int n) {
  std::string s = tx::Format("77%08d", n);
  auto control = [&s](std::initializer_list<int> weights) {
    int sum = 0, k = 0;
    for (int w : weights) sum += w * (s[k++] - '0');
    return static_cast<char>('0' + sum % 11 % 10);
  };
  s += control({7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
  s += control({3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
  return s;
}

}  // namespace scenariotest
