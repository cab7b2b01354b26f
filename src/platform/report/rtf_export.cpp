#include "platform/report/rtf_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/report/font_metrics.h"
#include "platform/os/atomic_file.h"
#include "platform/report/sheet_grid.h"
#include "platform/report/temp_store.h"
#include "platform/report/value.h"
#include "platform/text/codepage.h"

namespace report {

namespace {

long Tw(double mm) { return std::lround(mm * 1440 / 25.4); }
int HalfPoints(double pt) { return std::max(2, static_cast<int>(std::lround(pt * 2))); }

// Text for RTF: control words for the characters RTF reserves, Unicode escapes with a
// windows-1251 fallback for everything beyond ASCII.
std::string Escape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 16);
  std::size_t pos = 0;
  auto unicode = [&](long v) {
    if (v > 32767) v -= 65536;
    out += "\\u" + std::to_string(v);
  };
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    char32_t c = tx::NextCodePoint(utf8, pos);
    if (c == '\\' || c == '{' || c == '}') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out += "\\line ";
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c < 0x20) {
      // other control characters carry nothing printable
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      if (c > 0xFFFF) {
        char32_t v = c - 0x10000;
        unicode(0xD800 + static_cast<long>(v >> 10));
        out.push_back('?');
        unicode(0xDC00 + static_cast<long>(v & 0x3FF));
        out.push_back('?');
        continue;
      }
      unicode(static_cast<long>(c));
      std::string b = tx::ToCp1251(utf8.substr(start, pos - start));
      if (b.size() == 1 && b[0] != '?') {
        static const char hex[] = "0123456789abcdef";
        const auto u = static_cast<unsigned char>(b[0]);
        out += "\\'";
        out.push_back(hex[u >> 4]);
        out.push_back(hex[u & 15]);
      } else {
        out.push_back('?');
      }
    }
  }
  return out;
}

std::string BorderWord(const char* side, double widthMm) {
  if (widthMm <= 0) return "";
  long w = std::clamp<long>(Tw(widthMm), 1, 75);
  return std::string("\\") + side + "\\brdrs\\brdrw" + std::to_string(w);
}

class Document {
 public:
  Document(const PreparedReport& r, const RtfOptions& o) : report_(r), options_(o) { fonts_.push_back("DejaVu Sans"); }

  // Hands the document to `put` in pieces. The pages are read once: each page's body is
  // kept aside (in a temporary file when large) until the font table that heads the
  // document is known.
  void Write(const std::function<void(std::string_view)>& put) {
    TempStore body;
    std::string page;
    double firstWidth = 0, firstHeight = 0;
    report_.ForEachPage([&](int i, const Page& p) {
      if (i == 0) firstWidth = p.width, firstHeight = p.height;
      // A page's fonts are numbered before it is written, in the order they come, so the
      // numbers are those of a font table gathered over all pages first.
      for (const PageItem& it : p.items)
        if (it.kind == PageItem::Kind::Text) FontIndex(it.font.family);
      page.clear();
      if (i > 0) page += "\\sect";
      if (options_.layout == RtfLayout::Frames) FramesPage(page, p);
      else TablePage(page, p);
      body.Append(page);
    });
    std::string out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl";
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
      const char* kind = "\\fswiss";
      FaceFamily f = ResolveFamily(fonts_[i]);
      if (f == FaceFamily::Serif) kind = "\\froman";
      else if (f == FaceFamily::Mono) kind = "\\fmodern";
      out += "{\\f" + std::to_string(i) + kind + "\\fcharset204\\fprq2 " + Escape(fonts_[i]) + ";}";
    }
    out += "}\n{\\colortbl;\\red0\\green0\\blue0;}\n";
    const std::string title = report_.title.empty() ? report_.templateName : report_.title;
    out += "{\\info{\\title " + Escape(title) + "}{\\author Tolmarix}}\n";
    out += "\\paperw" + std::to_string(Tw(firstWidth)) + "\\paperh" + std::to_string(Tw(firstHeight));
    out += "\\margl0\\margr0\\margt0\\margb0\\viewkind1\n";
    put(out);
    constexpr std::size_t kChunk = 1u << 20;
    for (std::uint64_t at = 0; at < body.Size(); at += kChunk) {
      page.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, body.Size() - at)));
      body.Read(at, page.size(), page.data());
      put(page);
    }
    put("}\n");
  }

 private:
  int FontIndex(const std::string& family) {
    auto it = std::find(fonts_.begin(), fonts_.end(), family);
    if (it != fonts_.end()) return static_cast<int>(it - fonts_.begin());
    fonts_.push_back(family);
    return static_cast<int>(fonts_.size() - 1);
  }

  // Character formatting of a text, set for the whole paragraph so that its mark does
  // not make the last line taller than the text.
  std::string Props(const PageItem& it) {
    std::string s = "\\f" + std::to_string(FontIndex(it.font.family)) + "\\fs" + std::to_string(HalfPoints(it.font.size));
    if (it.font.bold) s += "\\b";
    if (it.font.italic) s += "\\i";
    if (it.font.underline) s += "\\ul";
    return s;
  }

  static const char* Align(const PageItem& it) {
    return it.align == HAlign::Center ? "\\qc" : it.align == HAlign::Right ? "\\qr" : "\\ql";
  }

  void Section(std::string& out, const Page& p, double left, double right, double top, double bottom) {
    out += "\\sectd\\sbkpage\\pgwsxn" + std::to_string(Tw(p.width)) + "\\pghsxn" + std::to_string(Tw(p.height));
    if (p.width > p.height) out += "\\lndscpsxn";
    out += "\\marglsxn" + std::to_string(Tw(left)) + "\\margrsxn" + std::to_string(Tw(right)) + "\\margtsxn" +
           std::to_string(Tw(top)) + "\\margbsxn" + std::to_string(Tw(bottom)) + "\n";
  }

  // --- frames ------------------------------------------------------------------------------

  void FramesPage(std::string& out, const Page& p) {
    Section(out, p, 10, 10, 10, 10);
    int shape = 0;
    std::string shapes;
    for (const PageItem& it : p.items) {
      if (it.kind == PageItem::Kind::Line) {
        Line(shapes, it, shape++);
        continue;
      }
      if (it.w <= 0 || it.h <= 0) continue;
      out += "\\pard\\plain\\pvpg\\phpg\\posx" + std::to_string(Tw(it.x)) + "\\posy" + std::to_string(Tw(it.y)) +
             "\\absw" + std::to_string(Tw(it.w)) + "\\absh-" + std::to_string(Tw(it.h)) +
             "\\dfrmtxtx0\\dfrmtxty0\\nowrap";
      out += BorderWord("brdrt", it.frame.top ? it.frame.width : 0);
      out += BorderWord("brdrl", it.frame.left ? it.frame.width : 0);
      out += BorderWord("brdrb", it.frame.bottom ? it.frame.width : 0);
      out += BorderWord("brdrr", it.frame.right ? it.frame.width : 0);
      out += Align(it);
      if (!it.lines.empty()) {
        // The first line where the layout put it, the others at the layout's line pitch.
        double first = it.lines.front().baseline - AscentMm(it.font) - it.y;
        out += "\\sb" + std::to_string(std::max(0L, Tw(first)));
        out += "\\sl-" + std::to_string(Tw(LineHeightMm(it.font))) + "\\slmult0";
        std::string text;
        for (std::size_t i = 0; i < it.lines.size(); ++i) {
          if (i > 0) text += "\n";
          text += it.lines[i].text;
        }
        out += Props(it) + " " + Escape(text);
      }
      out += "\\par\n";
    }
    if (!shapes.empty()) out += "\\pard\\plain\\fs2 " + shapes + "\\par\n";
    if (shape == 0 && p.items.empty()) out += "\\pard\\plain\\par\n";
  }

  void Line(std::string& out, const PageItem& it, int n) {
    const double x1 = std::min(it.x, it.x + it.w), x2 = std::max(it.x, it.x + it.w);
    const double y1 = std::min(it.y, it.y + it.h), y2 = std::max(it.y, it.y + it.h);
    const bool flip = (it.w < 0) != (it.h < 0);
    out += "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(Tw(x1)) + "\\shptop" + std::to_string(Tw(y1)) +
           "\\shpright" + std::to_string(Tw(x2)) + "\\shpbottom" + std::to_string(Tw(y2)) +
           "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpz" +
           std::to_string(n) + "\\shplid" + std::to_string(1025 + n);
    out += "{\\sp{\\sn shapeType}{\\sv 20}}";
    out += std::string("{\\sp{\\sn fFlipH}{\\sv ") + (flip ? "1" : "0") + "}}";
    out += "{\\sp{\\sn lineWidth}{\\sv " + std::to_string(std::lround(it.lineWidth * 36000)) + "}}";
    out += "{\\sp{\\sn fLine}{\\sv 1}}}}";
  }

  // --- table -------------------------------------------------------------------------------

  void TablePage(std::string& out, const Page& p) {
    GridOptions go;
    go.pageBands = options_.pageBands;
    const SheetGrid g = BuildSheetGrid({&p}, go);
    double top = p.height;
    for (const PageItem& it : p.items)
      if (go.pageBands || (it.band != BandKind::PageHeader && it.band != BandKind::PageFooter))
        top = std::min({top, it.y, it.y + it.h});
    if (g.Rows() == 0) {
      Section(out, p, 10, 10, 10, 10);
      out += "\\pard\\plain\\par\n";
      return;
    }
    const double left = g.colEdges.front();
    const double right = std::max(0.0, p.width - g.colEdges.back());
    const double bottom = std::clamp(p.height - top - g.rowEdges.back(), 0.0, 5.0);
    Section(out, p, left, right, std::max(0.0, top), bottom);
    for (int r = 0; r < g.Rows(); ++r) Row(out, g, r);
    out += "\\pard\\plain\\fs2\\par\n";
  }

  void Row(std::string& out, const SheetGrid& g, int r) {
    struct Cell {
      int c0, c1;  // columns [c0, c1]
      int text;    // index into g.texts, -1 empty
    };
    std::vector<Cell> cells;
    for (int c = 0; c < g.Cols();) {
      int o = g.OwnerOf(r, c);
      if (o >= 0) {
        const GridText& t = g.texts[static_cast<std::size_t>(o)];
        cells.push_back({c, t.col + t.cols - 1, o});
        c = t.col + t.cols;
        continue;
      }
      // Empty cells run together while no border parts them.
      int e = c;
      while (e + 1 < g.Cols() && g.OwnerOf(r, e + 1) < 0 && g.Borders(r, e).right <= 0 && g.Borders(r, e + 1).left <= 0 &&
             g.Borders(r, e + 1).top == g.Borders(r, c).top && g.Borders(r, e + 1).bottom == g.Borders(r, c).bottom)
        ++e;
      cells.push_back({c, e, -1});
      c = e + 1;
    }
    out += "\\trowd\\trgaph28\\trleft0\\trpaddl28\\trpaddr28\\trpaddfl3\\trpaddfr3\\trrh" + std::to_string(Tw(g.RowHeight(r)));
    for (const Cell& cell : cells) {
      if (cell.text >= 0) {
        const GridText& t = g.texts[static_cast<std::size_t>(cell.text)];
        if (t.rows > 1) out += t.row == r ? "\\clvmgf" : "\\clvmrg";
        out += t.item->valign == VAlign::Center ? "\\clvertalc" : t.item->valign == VAlign::Bottom ? "\\clvertalb" : "\\clvertalt";
      }
      out += BorderWord("clbrdrt", g.Borders(r, cell.c0).top);
      out += BorderWord("clbrdrl", g.Borders(r, cell.c0).left);
      out += BorderWord("clbrdrb", g.Borders(r, cell.c0).bottom);
      out += BorderWord("clbrdrr", g.Borders(r, cell.c1).right);
      out += "\\cellx" + std::to_string(Tw(g.colEdges[static_cast<std::size_t>(cell.c1) + 1] - g.colEdges.front()));
    }
    out += "\n";
    // An empty cell's paragraph is no taller than its row.
    const double emptyPt = std::clamp(g.RowHeight(r) * 72 / 25.4 / 1.25, 1.0, 9.0);
    for (const Cell& cell : cells) {
      const GridText* t = cell.text >= 0 ? &g.texts[static_cast<std::size_t>(cell.text)] : nullptr;
      if (t && t->row == r && !t->text.empty()) {
        out += "\\pard\\plain\\intbl";
        out += Align(*t->item);
        out += Props(*t->item) + " " + Escape(t->text);
      } else {
        out += "\\pard\\plain\\intbl\\fs" + std::to_string(HalfPoints(emptyPt)) + " ";
      }
      out += "\\cell\n";
    }
    out += "\\row\n";
  }

  const PreparedReport& report_;
  const RtfOptions& options_;
  std::vector<std::string> fonts_;
};

}  // namespace

std::string RtfText(const PreparedReport& report, const RtfOptions& options) {
  if (report.Empty()) throw Error("В отчете нет страниц");
  std::string out;
  Document(report, options).Write([&out](std::string_view piece) { out += piece; });
  return out;
}

void ExportRtf(const PreparedReport& report, const std::filesystem::path& path, const RtfOptions& options) {
  if (report.Empty()) throw Error("В отчете нет страниц");
  const std::string failure = "Не удалось записать файл " + path.string();
  os::AtomicOutputFile file(path);
  if (!file.is_open()) throw Error(failure);
  Document(report, options).Write([&file](std::string_view piece) {
    file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
  file.close();
  if (file.fail()) throw Error(failure);
}

}  // namespace report
