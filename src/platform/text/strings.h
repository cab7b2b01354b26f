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

// Trimming of blanks (spaces, the control characters that stand for one: tabs, CR, LF, the
// zero byte that padded fields hold; and the other spaces, IsOtherSpace).
std::string_view TrimView(std::string_view s);
std::string_view TrimLeftView(std::string_view s);
std::string_view TrimRightView(std::string_view s);
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Control characters (U+0000..U+001F, U+007F..U+009F: the tab and the line breaks among
// them).
bool IsControlChar(char32_t c);
// A space other than the blank: the no-break space (U+00A0, in cp866 0xFF and in cp1251
// 0xA0), the spaces of typesetting U+2000..U+200A (figure, thin, hair space ...), the narrow
// no-break space U+202F, the medium mathematical space U+205F, the ideographic space U+3000,
// and the line and paragraph separators U+2028, U+2029: what a text pasted from a document
// or typed in DOS as an "invisible" letter brings into a name. (The Ogham space mark
// U+1680 is drawn as a dash: no blank.)
bool IsOtherSpace(char32_t c);
// The one rule of every file and print: a control character and another space are each one
// blank. No file and no print of the program shows one: every writer and every print goes
// through it (the XML writers through tx::XmlEscape, the report engine for every value), so
// a tab or a no-break space in a name is the same blank in the Fund's file, the tax office's
// and on paper, and the checks before writing hold a value to the formats as it is written.
// Trimming takes such characters off the ends as it takes blanks.
std::string ControlsAsBlanks(std::string_view s);
// The parts of a full name as the files write it: ControlsAsBlanks, then trimmed and every run
// of blanks one blank ("Петрова Анна  Сергеевна" is three parts, not a patronymic beginning
// with a blank).
std::string NameParts(std::string_view s);
// The same appended to `to`.
void AppendControlsAsBlanks(std::string& to, std::string_view s);
// A character a reader cannot see in a message: a control character, a space other than
// the blank (no-break, zero-width and the like) and the soft hyphen. A message names such a
// character by its code ("знак с кодом 9"), never by the character itself.
bool IsUnseenChar(char32_t c);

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
