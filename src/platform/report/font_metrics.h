#pragma once
// Text measurement for page layout, without a window system.
//
// The engine lays out every text itself (line breaks, alignment, baselines) so that a
// prepared report looks the same in the preview, in the PDF and on paper, and so that it
// can be prepared headless. It measures with the advance widths of the DejaVu faces
// compiled into the program; the Qt painter draws with the same faces.
//
// Template font names map to three families: names with "Courier", "Mono" or "Console"
// to DejaVu Sans Mono, names with "Times", "Serif" (but not "Sans Serif") or "Georgia" to
// DejaVu Serif, everything else (Arial, Tahoma, MS Sans Serif, DejaVu Sans ...) to
// DejaVu Sans. Italic measures like the upright face. A character the faces lack
// measures as the letter "n".
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/style.h"

namespace report {

enum class FaceFamily { Sans, Serif, Mono };

FaceFamily ResolveFamily(std::string_view templateFamily);
// "DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono".
const char* ConcreteFamily(FaceFamily family);

double TextWidthMm(const FontSpec& font, std::string_view utf8);
// Distance from the top of a line to its baseline, from the baseline to the bottom, and
// the height of one line (ascent + descent).
double AscentMm(const FontSpec& font);
double DescentMm(const FontSpec& font);
double LineHeightMm(const FontSpec& font);

// Splits a text into the lines it prints as in a box `widthMm` wide: always at line
// breaks ("\n", "\r\n"); when `wrap` is set also between words, and inside a word that
// is wider than the box. Blanks at a wrap point are dropped. An empty text is one
// empty line.
std::vector<std::string> BreakLines(const FontSpec& font, std::string_view utf8, double widthMm, bool wrap);

}  // namespace report
