#include "platform/report/qt/painter.h"

#include <QFontMetricsF>
#include <QPen>

#include <cmath>

#include "platform/report/font_metrics.h"

namespace report::qt {

QFont MakeFont(const FontSpec& spec, double pixelsPerMm, double dpiY) {
  QFont f(QString::fromUtf8(ConcreteFamily(ResolveFamily(spec.family))));
  const double pixels = spec.size * 25.4 / 72.0 * pixelsPerMm;
  f.setPointSizeF(pixels * 72.0 / dpiY);
  f.setBold(spec.bold);
  f.setItalic(spec.italic);
  f.setUnderline(spec.underline);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferOutline);
  return f;
}

void PaintPage(QPainter& painter, const Page& page, const QRectF& target, int highlight) {
  const double s = target.width() / page.width;  // device pixels per mm
  const double ox = target.left(), oy = target.top();
  auto pt = [&](double x, double y) { return QPointF(ox + x * s, oy + y * s); };
  const double dpiY = painter.device() ? painter.device()->logicalDpiY() : 96;

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.fillRect(QRectF(ox, oy, page.width * s, page.height * s), Qt::white);

  for (std::size_t i = 0; i < page.items.size(); ++i) {
    const PageItem& it = page.items[i];
    if (it.kind == PageItem::Kind::Line) {
      QPen pen(Qt::black, std::max(it.lineWidth * s, 0.5));
      pen.setCapStyle(Qt::SquareCap);
      painter.setPen(pen);
      painter.drawLine(pt(it.x, it.y), pt(it.x + it.w, it.y + it.h));
      continue;
    }
    const QRectF box(pt(it.x, it.y), QSizeF(it.w * s, it.h * s));
    if (static_cast<int>(i) == highlight) painter.fillRect(box, QColor(255, 230, 0, 160));
    if (it.frame.Any()) {
      QPen pen(Qt::black, std::max(it.frame.width * s, 0.5));
      pen.setCapStyle(Qt::SquareCap);
      painter.setPen(pen);
      if (it.frame.left) painter.drawLine(box.topLeft(), box.bottomLeft());
      if (it.frame.top) painter.drawLine(box.topLeft(), box.topRight());
      if (it.frame.right) painter.drawLine(box.topRight(), box.bottomRight());
      if (it.frame.bottom) painter.drawLine(box.bottomLeft(), box.bottomRight());
    }
    if (it.lines.empty()) continue;
    bool overflow = false;
    const double descent = DescentMm(it.font), ascent = AscentMm(it.font);
    for (const TextLine& l : it.lines) {
      double w = TextWidthMm(it.font, l.text);
      if (l.x < it.x - 1e-6 || l.x + w > it.x + it.w + 1e-6 || l.baseline - ascent < it.y - 1e-6 ||
          l.baseline + descent > it.y + it.h + 1e-6)
        overflow = true;
    }
    if (overflow) {
      painter.save();
      painter.setClipRect(box, Qt::IntersectClip);
    }
    const QFont font = MakeFont(it.font, s, dpiY);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Qt rounds the glyph advances at the device's size (a line at 9 points comes out up
    // to 4 % wider at 100 dpi); each line is drawn to the width the layout measured, so a
    // right-aligned value keeps its distance from the border and nothing is cut.
    const QFontMetricsF metrics(font, painter.device());
    for (const TextLine& l : it.lines) {
      const QString text = QString::fromStdString(l.text);
      const double drawn = metrics.horizontalAdvance(text);
      const double wanted = TextWidthMm(it.font, l.text) * s;
      if (drawn <= 0 || std::abs(drawn - wanted) < 0.01) {
        painter.drawText(pt(l.x, l.baseline), text);
        continue;
      }
      painter.save();
      painter.translate(pt(l.x, l.baseline));
      painter.scale(wanted / drawn, 1.0);
      painter.drawText(QPointF(0, 0), text);
      painter.restore();
    }
    if (overflow) painter.restore();
  }
  painter.restore();
}

QImage RenderPage(const Page& page, double dpi) {
  const double s = dpi / 25.4;
  QImage img(static_cast<int>(page.width * s + 0.5), static_cast<int>(page.height * s + 0.5), QImage::Format_RGB32);
  const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  img.fill(Qt::white);
  QPainter p(&img);
  PaintPage(p, page, QRectF(0, 0, page.width * s, page.height * s));
  p.end();
  return img;
}

}  // namespace report::qt
