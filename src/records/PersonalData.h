#pragma once
// Rules on an account's personal data that need no window: the control number of the
// insurance number, the nine-part address text and its short form in the print tables.
#include <array>
#include <string>
#include <string_view>

#include "core/utils.h"
#include "platform/dbf/table.h"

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

// The short address of the print tables, "code,index,rest", of the current row of
// `account`: kind 0 the registration address (ADR_REG, IND_REG), 1 the actual one (ADR_PRG,
// IND_PRG), 2 the actual one when its trimmed text is longer than 11 characters, else the
// registration address. Of the trimmed text, a leading country code (the part before the
// first comma, at most three characters, when the text starts below '9') is the code and
// what follows the comma the rest; otherwise the code is empty and the rest is the text.
std::string FormatExportAddress(dbf::Table& account, int kind);

// Width of the address fields ADR_REG and ADR_PRG, in characters.
inline constexpr std::size_t kAddressWidth = 200;
// Width of the flat part in the card.
inline constexpr std::size_t kFlatWidth = 5;
// The refusal of an address text the fields cannot hold.
inline constexpr const char* kAddressTooLong = "Адрес длиннее 200 символов! Сократите адрес.";

}  // namespace records
