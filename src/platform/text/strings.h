#pragma once
// Small text helpers on UTF-8 strings: Cyrillic-aware case, trimming, number parsing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tx {

// Upper and lower case of Latin and Cyrillic letters (Ё/ё included); other characters
// are left as they are.
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
char32_t UpperChar(char32_t c);
char32_t LowerChar(char32_t c);

// Case-insensitive equality of two UTF-8 texts (Latin and Cyrillic).
bool EqualsNoCase(std::string_view a, std::string_view b);

// Trimming of blanks (spaces, tabs, CR, LF and the zero byte, as padded fields hold).
std::string_view TrimView(std::string_view s);
std::string_view TrimLeftView(std::string_view s);
std::string_view TrimRightView(std::string_view s);
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Pads with blanks (or cuts) to exactly `width` characters.
std::string PadRight(std::string_view s, std::size_t width);
std::string PadLeft(std::string_view s, std::size_t width);

// Whole number of a text: trimmed, optional sign, decimal digits only. Nothing for an
// empty or non-numeric text or one out of the int range.
std::optional<int> ParseInt(std::string_view s);
// Same with a default for the failing cases (as StrToIntDef).
int ParseIntOr(std::string_view s, int fallback);
// A decimal number written with "." or "," as separator; nothing when not a number.
std::optional<double> ParseDouble(std::string_view s);

std::vector<std::string> Split(std::string_view s, char sep);
bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);

}  // namespace tx
