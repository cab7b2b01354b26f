#include "platform/text/codepage.h"
#include "platform/text/strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

namespace {

using tx::CodePage;

class AllBytes : public ::testing::TestWithParam<CodePage> {};

TEST_P(AllBytes, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string utf8 = tx::Decode(all, GetParam());
  EXPECT_EQ(tx::CharCount(utf8), 256u);
  EXPECT_EQ(tx::Encode(utf8, GetParam()), all);
}

INSTANTIATE_TEST_SUITE_P(CodePages, AllBytes, ::testing::Values(CodePage::Cp866, CodePage::Cp1251));

TEST(CodePage, KnownLetters) {
  // "Ёж" in cp866: Ё = 0xF0, ж = 0xA6; in windows-1251: Ё = 0xA8, ж = 0xE6.
  EXPECT_EQ(tx::ToCp866("Ёж"), "\xF0\xA6");
  EXPECT_EQ(tx::ToCp1251("Ёж"), "\xA8\xE6");
  EXPECT_EQ(tx::FromCp866("\x8F\xE4\xE0"), "Пфр");
  EXPECT_EQ(tx::FromCp1251("\xCF\xD4\xD0"), "ПФР");
  EXPECT_EQ(tx::ToCp1251("№"), "\xB9");
}

// The lines of a tax-office file: appended, each line break as CR LF, every character as
// ToCp1251 gives it (a broken sequence before a break too).
TEST(CodePage, LinesAreAppendedWithCarriageReturns) {
  std::string out = "<?xml?>\r\n";
  tx::AppendCp1251Lines(out, "<ФИО Фамилия=\"Ёлкина\"/>\n\n№ 5 \xD0\na漢b");
  EXPECT_EQ(out, "<?xml?>\r\n" + tx::ToCp1251("<ФИО Фамилия=\"Ёлкина\"/>") + "\r\n\r\n" + tx::ToCp1251("№ 5 ") +
                     "?\r\na?b");
  tx::AppendCp1251Lines(out, "");
  tx::AppendCp1251Lines(out, "\n");
  EXPECT_EQ(out.substr(out.size() - 5), "a?b\r\n");
}

TEST(CodePage, UnmappableBecomesQuestionMarkWithoutCutting) {
  EXPECT_EQ(tx::ToCp866("a€b"), "a?b");     // no euro sign in cp866
  EXPECT_EQ(tx::ToCp1251("a漢b"), "a?b");
  EXPECT_EQ(tx::ToCp1251(std::string("x\xC3y", 3)), "x?y");  // broken UTF-8
  EXPECT_EQ(tx::ToCp866(std::string("\xE2\x82", 2)), "??");  // truncated sequence
  // Two-byte letters either side of the Cyrillic block, and one cut at the end.
  EXPECT_EQ(tx::ToCp1251("ЀёӿԀ"), "?\xB8??");
  EXPECT_EQ(tx::ToCp1251(std::string("ж\xD0", 3)), "\xE6?");
  EXPECT_EQ(tx::ToCp1251(std::string("\xD0ж", 3)), "?\xE6");
}

// A Latin letter with an accent, or a typographic quote or dash, that the code page lacks is
// written as the nearest letter or sign it has: a name or a post kept in a DOS table reads
// "Muller", "\"ПТО\"", not "M?LLER", "?ПТО?".
TEST(CodePage, LettersAndSignsTheCodePageLacksTakeTheNearestOne) {
  EXPECT_EQ(tx::FromCp866(tx::ToCp866("Müller Łukasz Ðorđević-Ñúñez")), "Muller Lukasz Dordevic-Nunez");
  EXPECT_EQ(tx::FromCp866(tx::ToCp866("ИНЖЕНЕР «ПТО» — ГЛАВНЫЙ №1 „а“ ‘б’ −2")), "ИНЖЕНЕР \"ПТО\" - ГЛАВНЫЙ №1 \"а\" 'б' -2");
  // What the code page has stays itself: cp1251 holds the guillemets and the dashes.
  EXPECT_EQ(tx::FromCp1251(tx::ToCp1251("«ПТО» — Müller")), "«ПТО» — Muller");
  // No letter near: still a sign.
  EXPECT_EQ(tx::ToCp866("þ÷"), "??");
}

// A full name's parts as the files split it: two blanks are one, none at the ends.
TEST(NameParts, RunsOfBlanksAreOne) {
  EXPECT_EQ(tx::NameParts("  Салтыков-Щедрин  Михаил\u00a0 Евграфович "), "Салтыков-Щедрин Михаил Евграфович");
  EXPECT_EQ(tx::NameParts("Ли"), "Ли");
  EXPECT_EQ(tx::NameParts(" \t "), "");
}

// The no-break space is a byte of both code pages (DOS tables hold it as FF); a space the
// code page lacks is written as a blank rather than as a sign no reader expects.
TEST(CodePage, SpacesTheCodePageLacksAreBlanks) {
  EXPECT_EQ(tx::ToCp866("а\u00a0б"), "\xa0\xff\xa1");
  EXPECT_EQ(tx::ToCp1251("а\u00a0б"), "\xe0\xa0\xe1");
  EXPECT_EQ(tx::FromCp866("\xff"), "\u00a0");
  for (const char* sp : {"\u2007", "\u2009", "\u202f", "\u205f", "\u3000", "\u2028"}) {
    EXPECT_EQ(tx::ToCp866(std::string("a") + sp + "b"), "a b") << sp;
    EXPECT_EQ(tx::ToCp1251(std::string("a") + sp + "b"), "a b") << sp;
  }
  // Not a space: still a sign.
  EXPECT_EQ(tx::ToCp866("a\u200bb"), "a?b");
}

// Text of any mix, read and written as one character at a time would: long ASCII runs with
// line breaks in them, letters, signs, a run cut at any length.
TEST(CodePage, MixedTextGoesAsCharacterByCharacter) {
  const char* const pieces[] = {"a", "Z", "7", " ", "\n", "=\"", "ж", "Ё", "№", "\t", "ПФР", "0123456789"};
  std::uint32_t seed = 4242;
  for (int n = 0; n < 3000; ++n) {
    std::string text, lines, cp866, cp1251;
    for (int k = n % 40; k > 0; --k) {
      seed = seed * 1103515245u + 12345u;
      const std::string piece = pieces[(seed >> 16) % std::size(pieces)];
      text += piece;
      cp866 += tx::ToCp866(piece);
      cp1251 += tx::ToCp1251(piece);
      lines += piece == "\n" ? std::string("\r\n") : tx::ToCp1251(piece);
    }
    ASSERT_EQ(tx::ToCp866(text), cp866) << n;
    ASSERT_EQ(tx::ToCp1251(text), cp1251) << n;
    ASSERT_EQ(tx::FromCp866(cp866), text) << n;
    ASSERT_EQ(tx::FromCp1251(cp1251), text) << n;
    std::string out = "<";
    tx::AppendCp1251Lines(out, text);
    ASSERT_EQ(out, "<" + lines) << n;
  }
}

TEST(CodePage, CharCountsAndPrefixes) {
  EXPECT_EQ(tx::CharCount("Иванов"), 6u);
  EXPECT_EQ(tx::LeftChars("Иванов", 3), "Ива");
  EXPECT_EQ(tx::LeftChars("ab", 5), "ab");
}

TEST(CodePage, ValidUtf8IsToldFromBrokenBytes) {
  EXPECT_TRUE(tx::IsValidUtf8(""));
  EXPECT_TRUE(tx::IsValidUtf8("sps_ls.dbf"));
  EXPECT_TRUE(tx::IsValidUtf8("Отчёт €漢\xF0\x9F\x98\x80"));
  EXPECT_FALSE(tx::IsValidUtf8("\xC3"));              // cut sequence
  EXPECT_FALSE(tx::IsValidUtf8("a\x80" "b"));         // stray continuation byte
  EXPECT_FALSE(tx::IsValidUtf8("\xC0\xAF"));          // overlong "/"
  EXPECT_FALSE(tx::IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(tx::IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(tx::IsValidUtf8(tx::ToCp1251("Отчет")));
}

}  // namespace
