#pragma once
// Code-page conversion between the program's UTF-8 text and the single-byte code pages
// of its files: cp866 (DOS/OEM, DBF tables and the oldest packets) and windows-1251
// (own .amb files, tax-office XML).
//
// Conversion never fails and never cuts a string: a character the target code page cannot
// hold becomes "?" (a space other than the blank that it cannot hold, such as U+2009, a
// blank; the no-break space U+00A0 both code pages hold), and invalid UTF-8 input bytes
// become "?" as well. Every one of the 256
// bytes of either code page decodes to some character and encodes back to the same byte,
// so a field read and written again is unchanged.
#include <cstddef>
#include <string>
#include <string_view>

namespace tx {

enum class CodePage { Utf8, Cp866, Cp1251 };

std::string ToCp866(std::string_view utf8);
std::string FromCp866(std::string_view bytes);
std::string ToCp1251(std::string_view utf8);
std::string FromCp1251(std::string_view bytes);
// Appends ToCp1251(utf8) to `out` with every "\n" as "\r\n" (the lines of a Windows text
// file), in one pass.
void AppendCp1251Lines(std::string& out, std::string_view utf8);

// Generic form; Utf8 passes the text through unchanged.
std::string Encode(std::string_view utf8, CodePage cp);
std::string Decode(std::string_view bytes, CodePage cp);

// Number of characters of a UTF-8 text (invalid bytes count one each).
std::size_t CharCount(std::string_view utf8);
// Byte length of the first `chars` characters of a UTF-8 text.
std::size_t ByteOffsetOfChar(std::string_view utf8, std::size_t chars);
// The first `chars` characters of a UTF-8 text.
std::string_view LeftChars(std::string_view utf8, std::size_t chars);

// Reads one code point at `pos` and advances `pos`; an invalid byte yields 0xFFFD and
// advances by one.
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t cp);
// True when the text is well-formed UTF-8: no stray or cut sequences, no overlong forms,
// no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace tx
