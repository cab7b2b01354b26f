#include "platform/text/strings.h"
#include "platform/text/format.h"

#include <gtest/gtest.h>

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

TEST(Format, WrongOrMissingArgumentsNeverCrash) {
  EXPECT_EQ(tx::Format("%d", "text"), "0");
  EXPECT_EQ(tx::Format("%s", 12), "12");
  EXPECT_EQ(tx::Format("%s|%d|%f"), "|0|0.000000");
  EXPECT_EQ(tx::Format("%n%y", 1), "%n%y");
  EXPECT_EQ(tx::Format("50%"), "50%");
  EXPECT_EQ(tx::Format("%99999s", "a").size(), 4096u);
}

}  // namespace
