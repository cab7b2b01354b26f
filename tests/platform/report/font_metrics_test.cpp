#include <gtest/gtest.h>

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
  EXPECT_DOUBLE_EQ(report::TextWidthMm(mono, "iiii"), report::TextWidthMm(mono, "ШШШШ"));
  EXPECT_EQ(report::ResolveFamily("Times New Roman"), report::FaceFamily::Serif);
  EXPECT_EQ(report::ResolveFamily("MS Sans Serif"), report::FaceFamily::Sans);
  EXPECT_EQ(report::ResolveFamily("Arial"), report::FaceFamily::Sans);
  EXPECT_NEAR(report::LineHeightMm(sans), (1901.0 + 483) / 2048 * 10 * 25.4 / 72, 1e-9);
}

TEST(ReportFontMetrics, BreaksLinesToTheWidth) {
  report::FontSpec f;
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
  for (const auto& c : cases) EXPECT_EQ(report::BreakLines(f, c.text, w + 1e-9, c.wrap), c.want) << c.text;
}

}  // namespace
