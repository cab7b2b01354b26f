#include "platform/text/strings.h"
#include "platform/text/format.h"
#include "platform/text/codepage.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>
#include <string>
#include <cstdint>

namespace {

TEST(Case, CyrillicUpperAndLower) {
  EXPECT_EQ(tx::Upper("ёжик петров"), "ЁЖИК ПЕТРОВ");
  EXPECT_EQ(tx::Lower("ЁЖИК Petrov"), "ёжик petrov");
  EXPECT_EQ(tx::Upper("abc-123 яЯ"), "ABC-123 ЯЯ");
  EXPECT_TRUE(tx::EqualsNoCase("Ident_Stg", "IDENT_STG"));
  EXPECT_TRUE(tx::EqualsNoCase("ёлка", "ЁЛКА"));
  EXPECT_FALSE(tx::EqualsNoCase("ёлка", "елка"));
}

TEST(Trim, BlanksAndZeroBytes) {
  EXPECT_EQ(tx::Trim("  a b \r\n"), "a b");
  EXPECT_EQ(tx::TrimRight(std::string("abc\0\0", 5)), "abc");
  EXPECT_EQ(tx::TrimLeft("  x "), "x ");
  EXPECT_EQ(tx::Trim("   "), "");
  // A control character stands for a blank, at the ends as well; inside it stays.
  EXPECT_EQ(tx::Trim("\x07Иванов\t\x7f"), "Иванов");
  EXPECT_EQ(tx::Trim("Иван\x07ов"), "Иван\x07ов");
}

TEST(ControlCharacters, AreBlanksOneForEachCharacter) {
  EXPECT_EQ(tx::ControlsAsBlanks("a\tb\r\nc"), "a b  c");
  EXPECT_EQ(tx::ControlsAsBlanks("a\x7f" "\xc2\x85" "b"), "a  b");
  // Cyrillic letters whose second byte lies in 80..A0 are no controls and no spaces.
  EXPECT_EQ(tx::ControlsAsBlanks("\u0410\u0451\u0420\u0440\u045f"), "\u0410\u0451\u0420\u0440\u045f");
  EXPECT_EQ(tx::ControlsAsBlanks(""), "");
  for (char32_t c : {U'\t', U'\x7f', U'\x85', U'\xa0', U'\xad', U'\x200b', U'\xfeff'}) EXPECT_TRUE(tx::IsUnseenChar(c)) << int(c);
  for (char32_t c : {U' ', U'a', U'Ж', U'№'}) EXPECT_FALSE(tx::IsUnseenChar(c)) << int(c);
}

// A space other than the blank, as a document or a DOS table brings it into a name, is one
// blank in every file and print, and trimming takes it off the ends; the characters near
// them in UTF-8 are kept.
TEST(OtherSpaces, AreBlanksOneForEachCharacterAndTrimmedOffTheEnds) {
  struct Case {
    const char* what;
    char32_t c;
  };
  const Case spaces[] = {{"no-break space", 0xA0},         {"en quad", 0x2000},
                         {"em space", 0x2003},             {"figure space", 0x2007},      {"thin space", 0x2009},
                         {"hair space", 0x200A},           {"line separator", 0x2028},    {"paragraph separator", 0x2029},
                         {"narrow no-break space", 0x202F}, {"medium mathematical space", 0x205F},
                         {"ideographic space", 0x3000}};
  for (const Case& c : spaces) {
    SCOPED_TRACE(c.what);
    std::string sp;
    tx::AppendUtf8(sp, c.c);
    EXPECT_TRUE(tx::IsOtherSpace(c.c));
    EXPECT_TRUE(tx::IsUnseenChar(c.c));
    EXPECT_EQ(tx::ControlsAsBlanks("ЖАН" + sp + "ПОЛЬ"), "ЖАН ПОЛЬ");
    EXPECT_EQ(tx::ControlsAsBlanks(sp + sp), "  ");
    EXPECT_EQ(tx::Trim(sp + " Жан" + sp + "Поль " + sp), "Жан" + sp + "Поль");
    EXPECT_EQ(tx::TrimRight("Ёж" + sp), "Ёж");
    EXPECT_EQ(tx::TrimLeft(sp + "Ёж"), "Ёж");
    EXPECT_EQ(tx::Trim(sp), "");
  }
  // Neighbours that are no spaces: the zero-width space, the soft hyphen, the dashes, the
  // ellipsis, the ideographic comma, the byte-order mark.
  for (char32_t c : {0x1680u, 0x200Bu, 0xADu, 0x2010u, 0x2013u, 0x2026u, 0x2030u, 0x2060u, 0x3001u, 0xFEFFu, 0x180Eu}) {
    std::string ch;
    tx::AppendUtf8(ch, c);
    EXPECT_FALSE(tx::IsOtherSpace(c)) << int(c);
    EXPECT_EQ(tx::ControlsAsBlanks("a" + ch + "b"), "a" + ch + "b") << int(c);
    EXPECT_EQ(tx::Trim(ch), ch) << int(c);
  }
  // A broken sequence at the end is no space and stays.
  EXPECT_EQ(tx::TrimRight("a\xc2"), "a\xc2");
  EXPECT_EQ(tx::TrimRight("a\xe2\x80"), "a\xe2\x80");
  EXPECT_EQ(tx::ControlsAsBlanks("a\xe2\x80"), "a\xe2\x80");
}

TEST(Numbers, ParseIntAndDouble) {
  EXPECT_EQ(tx::ParseInt(" 2024 "), 2024);
  EXPECT_EQ(tx::ParseInt("-3"), -3);
  EXPECT_FALSE(tx::ParseInt(""));
  EXPECT_FALSE(tx::ParseInt("12a"));
  EXPECT_FALSE(tx::ParseInt("99999999999"));
  EXPECT_EQ(tx::ParseIntOr("x", 7), 7);
  EXPECT_DOUBLE_EQ(*tx::ParseDouble("1234,50"), 1234.5);
  EXPECT_FALSE(tx::ParseDouble("nan"));
  EXPECT_FALSE(tx::ParseDouble("1.2.3"));
}

struct FormatCase {
  const char* fmt;
  std::string expected;
};

TEST(Format, WidthsOfTextCountCharacters) {
  EXPECT_EQ(tx::Format("%-40s|", "Петров"), "Петров" + std::string(34, ' ') + "|");
  EXPECT_EQ(tx::Format("%7s", "123"), "    123");
  EXPECT_EQ(tx::Format("%7s", "Ёж"), "     Ёж");
  EXPECT_EQ(tx::Format("%.3s", "Иванов"), "Ива");
  EXPECT_EQ(tx::Format("%-5.2s|", "Иванов"), "Ив   |");
}

TEST(Format, NumbersLikeSnprintf) {
  EXPECT_EQ(tx::Format("Ident==%15.2f", 12.5), "Ident==          12.50");
  EXPECT_EQ(tx::Format("%12.2lf", 1234.567), "     1234.57");
  EXPECT_EQ(tx::Format("%   i / %i", 12, 3), " 12 / 3");
  EXPECT_EQ(tx::Format("%02d.%02d.%04d", 1, 2, 2024), "01.02.2024");
  EXPECT_EQ(tx::Format("%5.1f", 3.14159), "  3.1");
  EXPECT_EQ(tx::Format("%d%%", 5), "5%");
  EXPECT_EQ(tx::Format("%*d", 4, 7), "   7");
}

std::string Snprintf(const std::string& fmt, auto v) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, fmt.c_str(), v);
  return buf;
}

TEST(Format, NumbersPrintExactlyAsSnprintfDoes) {
  const std::vector<std::string> intFormats = {
      "%d", "%i", "%5d", "%-5d|", "%05d", "%2.2i", "%4.4i", "%3.3i", "%02d", "%.0d", "%.3d", "%8.3d",
      "%-8.3d|", "%08.3d", "%+d", "% d", "%+05d", "% 6i", "%-06d|", "%1d", "%0d", "%-+4d|", "%.0i|"};
  const std::vector<long long> ints = {0, 1, -1, 7, 42, -42, 2024, 99999, -100000, 123456789012LL,
                                       LLONG_MAX, LLONG_MIN};
  for (const std::string& f : intFormats) {
    std::string wide = f;
    wide.insert(wide.find_first_of("di"), "ll");
    for (long long v : ints) EXPECT_EQ(tx::Format(f, v), Snprintf(wide, v)) << f << " " << v;
  }
  const std::vector<std::string> doubleFormats = {
      "%f", "%.2f", "%0.2f", "%15.2f", "%-12.2f|", "%12.2lf", "%7.2f", "%3.2f", "%.0f", "%5.1f", "%015.2f",
      "%+.2f", "% .3f", "%-+9.1f|", "%1.2f", "%.10f", "%.17f", "%20.40f", "%F", "%#.0f", "%.2e"};
  const std::vector<double> doubles = {0.0, -0.0, 0.125, 0.375, 2.675, 1.005, 0.5, 1.5, 2.5, -0.5, -0.001,
                                       -2.675, 12.5, 1234.567, 999.995, 0.045, 1e15 + 0.3, -123456789.125,
                                       4.35, 1e300, -DBL_MAX, DBL_MIN, 5e-324, 1e22, 9.5e18,
                                       INFINITY, -INFINITY, NAN};
  for (const std::string& f : doubleFormats)
    for (double v : doubles) EXPECT_EQ(tx::Format(f, v), Snprintf(f, v)) << f << " " << v;
  // Numbers of the other kind are converted first.
  EXPECT_EQ(tx::Format("%05d|%.2f", -7.9, 3), "-0007|3.00");
  EXPECT_EQ(tx::Format("%s|%s|%5s|%.2s", -12, 2.5, 7, 12345), "-12|2.5|    7|12");
}

// Amounts, ties of every precision, products and sums that fall a hair off a half, and the
// edges of the short way (9e15 units, 15 decimals), against the general conversion.
TEST(Format, FixedDigitsAreTheGeneralConversions) {
  std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 2.675, 1.005, 0.045, 999.995,
                                1e15 + 0.3, 8999999999999999.0, 9e15, 9.5e18, 1e300, DBL_MIN, 5e-324,
                                -DBL_MAX, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 123456.785, 4.35, 0.0049999999999999};
  std::uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed >> 11;
  };
  for (int k = 0; k < 20000; ++k) {
    const double cents = static_cast<double>(next() % 100000000) / 100;
    values.push_back(cents);
    values.push_back(-cents * 0.13);                                     // a tax of it
    values.push_back(static_cast<double>(next() % 2000000) / 1000 + 0.0005);  // a half of the third decimal
    values.push_back(static_cast<double>(next() % 100000) + 0.5);
    values.push_back(std::ldexp(static_cast<double>(next() % (1ULL << 52)), -static_cast<int>(next() % 60)));
  }
  for (int precision = 0; precision <= 18; ++precision)
    for (double v : values) {
      char want[400], got[400];
      const auto w = std::to_chars(want, want + sizeof want, v, std::chars_format::fixed, precision);
      const auto g = tx::FixedChars(got, got + sizeof got, v, precision);
      ASSERT_EQ(std::string(got, g.ptr), std::string(want, w.ptr)) << v << " " << precision;
    }
  // Too little room is said as the general conversion says it.
  char small[4];
  EXPECT_EQ(tx::FixedChars(small, small + sizeof small, 12.5, 2).ec, std::errc::value_too_large);
}

TEST(Format, TextsKeepTheirBytesAndPadByCharacters) {
  const std::string name = "Семёнова-Тян-Шанская O'Brien & <Ко>";
  EXPECT_EQ(tx::Format("<Ф>%s</Ф>", name), "<Ф>" + name + "</Ф>");
  EXPECT_EQ(tx::Format("%-10s|%10s|", "Ёж", "Ёж"), "Ёж        |        Ёж|");
  EXPECT_EQ(tx::Format("%3s|%-1s|%.0s|", "Иванов", "Иванов", "Иванов"), "Иванов|Иванов||");
  EXPECT_EQ(tx::Format("%s%i%s", std::string_view("строка "), 3, std::string()), "строка 3");
  EXPECT_EQ(tx::Format("%c%c|%3c", "Жук", 0x451, 'x'), "Жё|  x");
}

TEST(Format, WrongOrMissingArgumentsNeverCrash) {
  EXPECT_EQ(tx::Format("%d", "text"), "0");
  EXPECT_EQ(tx::Format("%s", 12), "12");
  EXPECT_EQ(tx::Format("%s|%d|%f"), "|0|0.000000");
  EXPECT_EQ(tx::Format("%n%y", 1), "%n%y");
  EXPECT_EQ(tx::Format("50%"), "50%");
  EXPECT_EQ(tx::Format("%99999s", "a").size(), 4096u);
}

// Blanks are found and trimmed as a look at one character at a time finds them, whatever
// stands beside them: Cyrillic letters (whose bytes look like those of other spaces), signs,
// controls, the other spaces, a sequence cut short.
TEST(Blanks, AnyMixIsTrimmedAndBlankedAsCharacterByCharacter) {
  const std::vector<std::string> pieces = {"a", " ", "\t", "\x7f", "Ж", "ё", "Я", "р", "\u00a0", "\u0085", "\u2009",
                                           "\u3000", "\u2026", "\u0100", "€", "\xD0", "\xE2\x80", "7"};
  // The same texts as code points, and what a blank is among them.
  auto blank = [](char32_t c) { return c == ' ' || tx::IsControlChar(c) || tx::IsOtherSpace(c); };
  std::uint32_t seed = 99;
  for (int n = 0; n < 5000; ++n) {
    std::string text;
    for (int k = n % 12; k > 0; --k) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % pieces.size()];
    }
    std::vector<std::pair<std::size_t, std::size_t>> chars;  // byte ranges of the characters
    std::vector<bool> isBlank;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t at = pos;
      const char32_t c = tx::NextCodePoint(text, pos);
      chars.emplace_back(at, pos);
      // A broken byte is no character the files write as a blank.
      isBlank.push_back(blank(c) && tx::IsValidUtf8(std::string_view(text).substr(at, pos - at)));
    }
    std::size_t first = 0, last = chars.size();
    while (first < last && isBlank[first]) ++first;
    while (last > first && isBlank[last - 1]) --last;
    const std::string trimmed = first == last ? "" : text.substr(chars[first].first, chars[last - 1].second - chars[first].first);
    std::string blanked;
    for (std::size_t k = 0; k < chars.size(); ++k) {
      const bool space = isBlank[k] && text[chars[k].first] != ' ';
      blanked += space ? std::string(" ") : text.substr(chars[k].first, chars[k].second - chars[k].first);
    }
    ASSERT_EQ(tx::Trim(text), trimmed) << n;
    ASSERT_EQ(tx::ControlsAsBlanks(text), blanked) << n;
  }
}

}  // namespace
