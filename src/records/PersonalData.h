#pragma once
// Rules on an account's personal data that need no window: the control number of the
// insurance number and the nine-part address text.
#include <array>
#include <string>
#include <string_view>

#include "core/utils.h"

namespace records {

// The insurance-number rules live in core/utils.h, where every file writer checks them too.
using ::InsuranceControlNumber;
using ::InsuranceNumberValid;
using ::InsuranceNumberValue;
using ::InsuranceStoredControl;

// The nine parts of an address text: country code, region, district, town, settlement,
// street, house, block, flat.
using AddressParts = std::array<std::string, 9>;

struct AddressSplit {
  AddressParts parts;
  // Characters of the text that went into no part: a tail without a closing comma and the
  // flat beyond its five characters. Empty when the split kept everything.
  std::string lost;
};

// Splits a stored address text. A text whose first character comes after '9' (a letter)
// has no country code and starts with the region. Parts 0..7 end at the next comma and are
// taken as they stand (untrimmed); when no comma follows, that part and all later ones
// stay empty. The flat is the next five characters, with or without a comma after them.
AddressSplit SplitAddress(std::string_view text);

// Joins nine parts, each trimmed, with a comma after each of the first eight.
std::string JoinAddress(const AddressParts& parts);

// Width of the address fields ADR_REG and ADR_PRG, in characters.
inline constexpr std::size_t kAddressWidth = 200;
// Width of the flat part in the card.
inline constexpr std::size_t kFlatWidth = 5;

}  // namespace records
