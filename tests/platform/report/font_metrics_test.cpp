/*
 * Checks the measuring of text and the breaking of lines against known glyph widths. A width in
 * font units becomes millimetres as units / 2048 * point size * 25.4 / 72, so 1298 units at 10 pt
 * give about 2.236 mm. The tests use this both ways: forwards for single values, backwards to
 * compare whole strings in exact units. Line breaking is tested against a width that is itself
 * measured.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/report/font_metrics.h"

namespace {

TEST(ReportFontMetrics, MeasuresTheDejaVuFaces) {
  report::FontSpec sans;
  sans.size = 10;
  // DejaVu Sans: "n" is 1298 units of 2048 per em.
  EXPECT_NEAR(report::TextWidthMm(sans, "n"), 1298.0 / 2048 * 10 * 25.4 / 72, 1e-9);
  EXPECT_GT(report::TextWidthMm(sans, "Ж"), report::TextWidthMm(sans, "г"));
  report::FontSpec bold = sans;
  bold.bold = true;
  EXPECT_GT(report::TextWidthMm(bold, "Иванов"), report::TextWidthMm(sans, "Иванов"));
  report::FontSpec mono = sans;
  mono.family = "Courier New";
  // The Cyrillic text has twice the bytes of the Latin one, so equal widths also show that
  // characters are measured, not bytes.
  EXPECT_DOUBLE_EQ(report::TextWidthMm(mono, "iiii"), report::TextWidthMm(mono, "ШШШШ"));
  EXPECT_EQ(report::ResolveFamily("Times New Roman"), report::FaceFamily::Serif);
  // The name contains "Serif" yet must resolve to Sans, so a bare search for that word would
  // choose wrongly.
  EXPECT_EQ(report::ResolveFamily("MS Sans Serif"), report::FaceFamily::Sans);
  EXPECT_EQ(report::ResolveFamily("Arial"), report::FaceFamily::Sans);
  EXPECT_NEAR(report::LineHeightMm(sans), (1901.0 + 483) / 2048 * 10 * 25.4 / 72, 1e-9);
}

TEST(ReportFontMetrics, BreaksLinesToTheWidth) {
  report::FontSpec f;
  // Measured, not written as a number, so the expected breaks follow the default font whatever its
  // size.
  const double w = report::TextWidthMm(f, "один два");
  struct Case {
    const char* text;
    bool wrap;
    std::vector<std::string> want;
  } cases[] = {
      {"", true, {""}},
      {"один два три", false, {"один два три"}},
      {"один два три", true, {"один два", "три"}},
      {"один   два    три  ", true, {"один два", "три"}},
      {"один\nдва три\r\n", true, {"один", "два три", ""}},
      {"одиндватричетыре", true, {"одиндва", "тричеты", "ре"}},
  };
  // The tiny allowance lets a line exactly as wide as the limit fit despite rounding. Wrapping
  // squeezes runs of blanks, a final line end leaves an empty last line, and a word too long for
  // the line is split between letters.
  for (const auto& c : cases) EXPECT_EQ(report::BreakLines(f, c.text, w + 1e-9, c.wrap), c.want) << c.text;
}

// Widths in font units (2048 per em at 10 pt), as the faces measure them character by
// character: ASCII, Latin-1, Cyrillic with ё, signs beyond, a tab, and broken or overlong
// byte sequences (each measures as "n").
TEST(ReportFontMetrics, MeasuresEveryKindOfCharacter) {
  struct Case {
    const char* family;
    bool bold;
    const char* text;
    long units;
  };
  // The Courier rows show the counting, at 1233 units a character: "a\tb" is 7398, six characters,
  // so a tab measures as four. "\xD0" is a separate literal because the A after it is a hex digit
  // and would join the escape.
  const Case cases[] = {
      {"Arial", false, "Иванов-Петров Ёлкин ё", 25357},
      {"Arial", false, "O'Connor & <Co> \"x\"", 22310},
      {"Arial", false, "café ×÷ «»", 11602},
      {"Arial", false, "№ 5 — 12 ₽ …", 14693},
      {"Arial", false, "a\tb", 5159},
      {"Arial", false, "Ѣ ѣ Ґ ґ", 7145},
      {"Arial", false, "\xD0", 1298},
      {"Arial", false, "\xD0" "A\xC0" "\x80" "z", 5072},
      {"Arial", false, "\xE2" "\x82" "\xAC" "\xF0" "\x9F" "\x98" "\x80" "\xFF" "\xC3", 5192},
      {"Times New Roman", true, "Иванов-Петров Ёлкин ё", 28781},
      {"Times New Roman", true, "O'Connor & <Co> \"x\"", 24601},
      {"Times New Roman", true, "café ×÷ «»", 12176},
      {"Times New Roman", true, "№ 5 — 12 ₽ …", 15587},
      {"Times New Roman", true, "a\tb", 5611},
      {"Times New Roman", true, "Ѣ ѣ Ґ ґ", 8095},
      {"Times New Roman", true, "\xD0", 1489},
      {"Times New Roman", true, "\xD0" "A\xC0" "\x80" "z", 5730},
      {"Times New Roman", true, "\xE2" "\x82" "\xAC" "\xF0" "\x9F" "\x98" "\x80" "\xFF" "\xC3", 5956},
      {"Courier New", false, "Иванов-Петров Ёлкин ё", 25893},
      {"Courier New", false, "O'Connor & <Co> \"x\"", 23427},
      {"Courier New", false, "café ×÷ «»", 12330},
      {"Courier New", false, "№ 5 — 12 ₽ …", 14796},
      {"Courier New", false, "a\tb", 7398},
      {"Courier New", false, "Ѣ ѣ Ґ ґ", 8631},
      {"Courier New", false, "\xD0", 1233},
      {"Courier New", false, "\xD0" "A\xC0" "\x80" "z", 4932},
      {"Courier New", false, "\xE2" "\x82" "\xAC" "\xF0" "\x9F" "\x98" "\x80" "\xFF" "\xC3", 4932},
  };
  for (const Case& c : cases) {
    report::FontSpec f;
    f.family = c.family;
    f.bold = c.bold;
    // Must equal the 10 divided out below, or the units come out scaled.
    f.size = 10;
    // Turns millimetres back into font units; rounding removes the floating-point error so that
    // whole units compare exactly.
    EXPECT_EQ(std::lround(report::TextWidthMm(f, c.text) * 2048 / 10 / (25.4 / 72)), c.units) << c.family << " " << c.text;
  }
}

}  // namespace
