#include "platform/report/font_metrics.h"

#include <array>
#include <cstddef>

#include "platform/text/codepage.h"
#include "platform/text/strings.h"

namespace report {

namespace {

struct CharRange {
  char32_t lo, hi;
};

struct FaceData {
  int unitsPerEm;
  int ascent;
  int descent;
  int lineGap;
  const short* widths;
};

#include "platform/report/font_metrics_data.inc"

constexpr double kMmPerPoint = 25.4 / 72.0;

// Templates use one or two family names; remembering the last one keeps measuring cheap.
FaceFamily CachedFamily(const std::string& name) {
  thread_local std::string lastName;
  thread_local FaceFamily last = FaceFamily::Sans;
  thread_local bool valid = false;
  if (!valid || name != lastName) {
    last = ResolveFamily(name);
    lastName = name;
    valid = true;
  }
  return last;
}

const FaceData& Face(const FontSpec& f) {
  switch (CachedFamily(f.family)) {
    case FaceFamily::Serif: return f.bold ? kSerifBold : kSerif;
    case FaceFamily::Mono: return f.bold ? kMonoBold : kMono;
    case FaceFamily::Sans: break;
  }
  return f.bold ? kSansBold : kSans;
}

int AdvanceUnits(const FaceData& face, char32_t c) {
  std::size_t base = 0;
  for (const CharRange& r : kRanges) {
    if (c >= r.lo && c <= r.hi) {
      int w = face.widths[base + (c - r.lo)];
      if (w >= 0) return w;
      break;
    }
    base += r.hi - r.lo + 1;
  }
  if (c == '\t') return AdvanceUnits(face, ' ') * 4;
  return face.widths['n' - 0x20];
}

// The advances of the first code points (Latin, Latin-1, Cyrillic), looked up straight.
constexpr char32_t kFlat = 0x460;
using FlatWidths = std::array<int, kFlat>;

const FlatWidths& FlatOf(const FaceData& face) {
  static const auto make = [](const FaceData& f) {
    FlatWidths w{};
    for (char32_t c = 0; c < kFlat; ++c) w[c] = AdvanceUnits(f, c);
    return w;
  };
  static const FlatWidths sans = make(kSans), sansBold = make(kSansBold), serif = make(kSerif),
                          serifBold = make(kSerifBold), mono = make(kMono), monoBold = make(kMonoBold);
  if (&face == &kSansBold) return sansBold;
  if (&face == &kSerif) return serif;
  if (&face == &kSerifBold) return serifBold;
  if (&face == &kMono) return mono;
  if (&face == &kMonoBold) return monoBold;
  return sans;
}

bool Contains(std::string_view hay, std::string_view needle) {
  return tx::Upper(hay).find(tx::Upper(needle)) != std::string::npos;
}

}  // namespace

FaceFamily ResolveFamily(std::string_view name) {
  if (Contains(name, "Courier") || Contains(name, "Mono") || Contains(name, "Console")) return FaceFamily::Mono;
  if (Contains(name, "Sans")) return FaceFamily::Sans;
  if (Contains(name, "Times") || Contains(name, "Serif") || Contains(name, "Georgia")) return FaceFamily::Serif;
  return FaceFamily::Sans;
}

const char* ConcreteFamily(FaceFamily family) {
  switch (family) {
    case FaceFamily::Serif: return "DejaVu Serif";
    case FaceFamily::Mono: return "DejaVu Sans Mono";
    case FaceFamily::Sans: break;
  }
  return "DejaVu Sans";
}

double TextWidthMm(const FontSpec& font, std::string_view utf8) {
  const FaceData& face = Face(font);
  const FlatWidths& flat = FlatOf(face);
  long units = 0;
  std::size_t pos = 0;
  const std::size_t n = utf8.size();
  while (pos < n) {
    // One- and two-byte sequences decoded here as tx::NextCodePoint decodes them.
    const auto c = static_cast<unsigned char>(utf8[pos]);
    char32_t cp;
    if (c < 0x80) {
      cp = c;
      ++pos;
    } else if ((c & 0xE0) == 0xC0 && pos + 1 < n && (static_cast<unsigned char>(utf8[pos + 1]) & 0xC0) == 0x80) {
      cp = (static_cast<char32_t>(c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[pos + 1]) & 0x3F);
      pos += 2;
    } else {
      cp = tx::NextCodePoint(utf8, pos);
    }
    units += cp < kFlat ? flat[cp] : AdvanceUnits(face, cp);
  }
  return static_cast<double>(units) * font.size * kMmPerPoint / face.unitsPerEm;
}

double AscentMm(const FontSpec& font) {
  const FaceData& face = Face(font);
  return face.ascent * font.size * kMmPerPoint / face.unitsPerEm;
}

double DescentMm(const FontSpec& font) {
  const FaceData& face = Face(font);
  return face.descent * font.size * kMmPerPoint / face.unitsPerEm;
}

double LineHeightMm(const FontSpec& font) { return AscentMm(font) + DescentMm(font); }

std::vector<std::string> BreakLines(const FontSpec& font, std::string_view text, double widthMm, bool wrap) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    if (!wrap || TextWidthMm(font, para) <= widthMm) {
      out.emplace_back(para);
    } else {
      // Greedy fill: a line takes words while they fit; a word wider than the box is cut.
      std::string line;
      double lineW = 0;
      const double spaceW = TextWidthMm(font, " ");
      std::size_t i = 0;
      while (i < para.size()) {
        while (i < para.size() && para[i] == ' ') ++i;
        if (i >= para.size()) break;
        std::size_t j = para.find(' ', i);
        if (j == std::string_view::npos) j = para.size();
        std::string_view word = para.substr(i, j - i);
        i = j;
        double wordW = TextWidthMm(font, word);
        if (!line.empty() && lineW + spaceW + wordW <= widthMm) {
          line += ' ';
          line += word;
          lineW += spaceW + wordW;
          continue;
        }
        if (!line.empty()) {
          out.push_back(std::move(line));
          line.clear();
          lineW = 0;
        }
        if (wordW <= widthMm) {
          line = std::string(word);
          lineW = wordW;
          continue;
        }
        std::size_t p = 0;
        while (p < word.size()) {
          std::size_t q = p;
          std::string chunk;
          double pw = 0;
          while (q < word.size()) {
            std::size_t next = q;
            tx::NextCodePoint(word, next);
            double cw = TextWidthMm(font, word.substr(q, next - q));
            if (!chunk.empty() && pw + cw > widthMm) break;
            chunk.append(word.substr(q, next - q));
            pw += cw;
            q = next;
          }
          p = q;
          if (p < word.size()) {
            out.push_back(std::move(chunk));
          } else {
            line = std::move(chunk);
            lineW = pw;
          }
        }
      }
      out.push_back(std::move(line));
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace report
