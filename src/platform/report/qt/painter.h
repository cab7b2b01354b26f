#pragma once
// Drawing of prepared pages with QPainter: the one routine behind the preview, the PDF
// export and printing, so all three show the same thing.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include "platform/report/prepared.h"

namespace report::qt {

// Draws `page` into `target` (device coordinates of the painter), scaled so the sheet's
// width fills the target's width. Paints the white sheet first. Texts are drawn line by
// line where the layout put them, clipped to their boxes only when they overflow.
// `highlight` (an index into page.items, or -1) is marked as a find result.
void PaintPage(QPainter& painter, const Page& page, const QRectF& target, int highlight = -1);

// The Qt font of a template font at `pixelsPerMm` on a device of `dpiY` logical dots per
// inch: the DejaVu face the layout measured with, without hinting or kerning.
QFont MakeFont(const FontSpec& font, double pixelsPerMm, double dpiY);

// The page as an image at `dpi` (a screenshot, a JPEG export).
QImage RenderPage(const Page& page, double dpi);

}  // namespace report::qt
