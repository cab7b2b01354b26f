#include "core/rate_groups.h"

#include <algorithm>
#include <string_view>

namespace core {

namespace {

constexpr const char* kKbk15 = "18210102080011000110";
// The dividends' codes from 2023: 13 % up to five million, 15 % above.
constexpr const char* kKbkDividends13 = "18210102130011000110";
constexpr const char* kKbkDividends15 = "18210102140011000110";

constexpr RateGroup kGroups[] = {
    // A non-resident's main group was taxed at 30 % until 2010.
    {.group = kGroupMain, .lastYear = 2010, .rate = 13, .nonResidentRate = 30, .tab = "13%(30%)", .title = "13% (30%)",
     .fieldNumber = 1, .shareKbk = "18210102021011000110", .shareKbkNonResident = "18210102030011000110",
     .advance = AdvancePayments::First},
    {.group = kGroupMain, .firstYear = 2011, .rate = 13, .tab = "13%(30%)", .title = "13% (30%)", .fieldNumber = 1,
     .shareKbk = "18210102021011000110", .shareKbkNonResident = "18210102030011000110",
     .advance = AdvancePayments::First},

    {.group = kGroup35, .rate = 35, .tab = "    35%    ", .title = "35%", .fieldNumber = 2,
     .shareKbk = "18210102040011000110"},

    {.group = kGroupDividends, .lastYear = 2014, .rate = 9, .tab = "   Див", .title = "Дивид (9%)", .fieldNumber = 3,
     .fileKbk = "18210102130011000110", .shareKbk = "18210102010011000110", .offsetField = "ZCH_NAL3",
     .dividends = true},
    {.group = kGroupDividends, .firstYear = 2015, .lastYear = 2022, .rate = 13, .tab = "   Див",
     .title = "Дивид (13%)", .fieldNumber = 3, .fileKbk = "18210102130011000110",
     .shareKbk = "18210102010011000110", .offsetField = "ZCH_NAL3", .dividends = true},
    // From 2023 the dividends have a block of their own in 6-НДФЛ, and every print states the
    // code the file states.
    {.group = kGroupDividends, .firstYear = 2023, .rate = 13, .tab = "   Див", .title = "Дивид (13%)",
     .fieldNumber = 3, .fileKbk = kKbkDividends13, .printKbk = kKbkDividends13,
     .shareKbk = "18210102010011000110", .offsetField = "ZCH_NAL3", .dividends = true},

    // The 30 % group's block takes the code of the settings in every year.
    {.group = kGroup30, .rate = 30, .tab = "    30%", .title = "30%", .sideFile = ".rez", .mergedSideFile = true,
     .advance = AdvancePayments::Rest},

    // Until 2020 an income of 15 % alone made no account one with income.
    {.group = kGroup15, .lastYear = 2020, .rate = 15, .tab = "    15%", .title = "15%", .sideFile = ".15",
     .mergedSideFile = true, .fileKbk = kKbk15, .printKbk = kKbk15, .countsAsIncome = false},
    {.group = kGroup15, .firstYear = 2021, .rate = 15, .tab = "    15%", .title = "15%", .sideFile = ".15",
     .mergedSideFile = true, .fileKbk = kKbk15, .printKbk = kKbk15},

    // The dividends' side file stays with its account in a merge, and the search of a
    // negative income passes them over.
    {.group = kGroupDividends15, .lastYear = 2020, .rate = 15, .tab = "    15%(Див)", .title = "15% (Див)",
     .sideFile = ".15d", .fileKbk = kKbk15, .printKbk = kKbk15, .offsetField = "ZCH_NAL2", .dividends = true,
     .countsAsIncome = false, .searchedForNegative = false},
    {.group = kGroupDividends15, .firstYear = 2021, .lastYear = 2022, .rate = 15, .tab = "    15%(Див)",
     .title = "15% (Див)", .sideFile = ".15d", .fileKbk = kKbk15, .printKbk = kKbk15, .offsetField = "ZCH_NAL2",
     .dividends = true, .searchedForNegative = false},
    {.group = kGroupDividends15, .firstYear = 2023, .rate = 15, .tab = "    15%(Див)", .title = "15% (Див)",
     .sideFile = ".15d", .fileKbk = kKbkDividends15, .printKbk = kKbkDividends15, .offsetField = "ZCH_NAL2",
     .dividends = true, .searchedForNegative = false},
};

constexpr bool Same(const char* a, const char* b) {
  return (a == nullptr) == (b == nullptr) && (a == nullptr || std::string_view(a) == std::string_view(b));
}

// Every group 0..5 has rows in group order whose years follow each other from the first
// year the program opens to the open end; the rows of a group agree on what stays the same;
// a group keeps its figures in the account's fields or in a side file, numbered in order.
consteval bool Whole() {
  int next = 0, fields = 0, sides = 0;
  const RateGroup* prev = nullptr;
  for (const RateGroup& g : kGroups) {
    const bool first = prev == nullptr || prev->group != g.group;
    if (first) {
      if (g.group != next++ || g.firstYear != kFirstYear) return false;
      if (prev && prev->lastYear != kOpenEnd) return false;
      if (g.InAccountFields() == (g.sideFile != nullptr)) return false;
      if (g.InAccountFields() && g.fieldNumber != ++fields) return false;
      if (!g.InAccountFields()) ++sides;
    } else {
      if (g.firstYear != prev->lastYear + 1) return false;
      if (!Same(g.tab, prev->tab) || g.fieldNumber != prev->fieldNumber || !Same(g.sideFile, prev->sideFile) ||
          g.mergedSideFile != prev->mergedSideFile || g.advance != prev->advance ||
          !Same(g.offsetField, prev->offsetField) || g.dividends != prev->dividends ||
          !Same(g.shareKbk, prev->shareKbk) || !Same(g.shareKbkNonResident, prev->shareKbkNonResident) ||
          g.searchedForNegative != prev->searchedForNegative)
        return false;
    }
    if (g.lastYear < g.firstYear || g.rate <= 0 || !g.tab || !g.title) return false;
    prev = &g;
  }
  return next == kRateGroups && prev->lastYear == kOpenEnd && fields == kAccountFieldGroups &&
         sides == kSideFileGroups;
}
static_assert(Whole(), "the rate groups table must cover every group 0..5 and every year once, each group alike");

}  // namespace

std::span<const RateGroup> RateGroups() { return kGroups; }

const RateGroup* RateGroupOf(int group, int year) {
  year = std::clamp(year, kFirstYear, kOpenEnd);
  for (const RateGroup& g : kGroups)
    if (g.group == group && year >= g.firstYear && year <= g.lastYear) return &g;
  return nullptr;
}

int SideFileSlot(int group) {
  int slot = 0;
  for (const RateGroup& g : kGroups) {
    if (g.lastYear != kOpenEnd || g.InAccountFields()) continue;
    if (g.group == group) return slot;
    ++slot;
  }
  return -1;
}

}  // namespace core
