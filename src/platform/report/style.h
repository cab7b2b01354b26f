#pragma once
// Appearance shared by templates and prepared pages: fonts, alignment, frames, band kinds.
// Every length in the report engine is in millimetres; font sizes are in points.
#include <string>

namespace report {

struct FontSpec {
  std::string family = "DejaVu Sans";  // as the template names it; see font_metrics.h
  double size = 9;                     // points
  bool bold = false;
  bool italic = false;
  bool underline = false;

  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// Edges of a text object that are drawn as lines, and the line width.
struct Frame {
  bool left = false;
  bool top = false;
  bool right = false;
  bool bottom = false;
  double width = 0.2;  // mm

  bool Any() const { return left || top || right || bottom; }
  friend bool operator==(const Frame&, const Frame&) = default;
};

enum class BandKind {
  ReportTitle,
  PageHeader,
  ColumnHeader,
  GroupHeader,
  MasterData,
  DetailData,
  GroupFooter,
  PageFooter,
  ReportSummary,
};

// The name of a kind as templates and prepared files write it ("MasterData"), and back.
const char* BandKindName(BandKind kind);
bool ParseBandKind(const std::string& name, BandKind& kind);

}  // namespace report
