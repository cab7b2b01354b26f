// Where windows go on the screen, and how wide a box must be for its caption.
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <optional>

#include "platform/vcl/qt/qt_internal.h"

namespace vcl::qt {

namespace {

// The frame a window manager drew around a window of this program, once one was seen:
// every window of one program gets the same one.
std::optional<QMargins>& SeenFrame() {
  static std::optional<QMargins> seen;
  return seen;
}

}  // namespace

QPoint KeepOnArea(const QRect& area, const QMargins& frame, QPoint frameTopLeft, QSize inside) {
  const int width = inside.width() + frame.left() + frame.right();
  const int height = inside.height() + frame.top() + frame.bottom();
  // Too large a window keeps its top left corner (the title bar, the window menu) in sight.
  const int x = std::clamp(frameTopLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - width));
  const int y = std::clamp(frameTopLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height));
  return QPoint(x, y);
}

QPoint CentredOver(const QRect& area, const QMargins& frame, const QRect& over, QSize inside) {
  const QRect target = over.isValid() ? over : area;
  const int width = inside.width() + frame.left() + frame.right();
  const int height = inside.height() + frame.top() + frame.bottom();
  const QPoint topLeft(target.left() + (target.width() - width) / 2, target.top() + (target.height() - height) / 2);
  return KeepOnArea(area, frame, topLeft, inside);
}

QSize InsideOfArea(const QRect& area, const QMargins& frame) {
  return QSize(std::max(1, area.width() - frame.left() - frame.right()),
               std::max(1, area.height() - frame.top() - frame.bottom()));
}

bool FrameKnown(const QWidget* w) {
  return w && w->isVisible() && w->frameGeometry() != w->geometry();
}

QMargins FrameMargins(const QWidget* w) {
  if (FrameKnown(w)) {
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    const QMargins m(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                     frame.bottom() - inner.bottom());
    SeenFrame() = m;
    return m;
  }
  if (SeenFrame()) return *SeenFrame();
  return QMargins(8, 32, 8, 8);  // about what the common window managers draw
}

QRect AvailableArea(const QWidget* w) {
  QScreen* s = w ? w->screen() : nullptr;
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

int CaptionWidth(const QString& caption) {
  // Title bars draw in bold, often larger than the program's own type.
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  const QFont program = QApplication::font();
  if (program.pointSizeF() > font.pointSizeF()) font.setPointSizeF(program.pointSizeF());
  font.setBold(true);
  // The window menu at the left; minimise, maximise and close at the right; the frame's
  // ends and the space about the text.
  constexpr int kButtons = 4 * 32, kEnds = 2 * 16;
  return QFontMetrics(font).horizontalAdvance(caption) + kButtons + kEnds;
}

}  // namespace vcl::qt
