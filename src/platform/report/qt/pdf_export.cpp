#include "platform/report/qt/pdf_export.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "platform/report/output_file.h"
#include "platform/report/qt/application.h"
#include "platform/report/qt/painter.h"
#include "platform/report/value.h"

#ifdef TX_REPORT_PRINT
#include <QPrinter>
#endif

namespace report::qt {

namespace {

QPageLayout LayoutOf(const Page& p) {
  const bool landscape = p.width > p.height;
  QSizeF portrait(std::min(p.width, p.height), std::max(p.width, p.height));
  return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

}  // namespace

void ExportPdf(const PreparedReport& report, const std::filesystem::path& path) {
  if (report.Empty()) throw Error("В отчете нет страниц");
  EnsureApplication();
  const std::string failure = "Не удалось записать файл " + path.string();
  const std::filesystem::path tmp = TempOutput(path);
  {
    QPdfWriter writer(QString::fromStdString(tmp.string()));
    writer.setCreator("Tolmarix");
    writer.setTitle(QString::fromStdString(report.title.empty() ? report.templateName : report.title));
    writer.setResolution(1200);
    writer.setPageLayout(LayoutOf(report.PageAt(0)));
    QPainter painter;
    if (!painter.begin(&writer)) throw Error(failure);
    const double dpmm = writer.resolution() / 25.4;
    try {
      report.ForEachPage([&](int i, const Page& p) {
        if (i > 0) {
          writer.setPageLayout(LayoutOf(p));
          writer.newPage();
        }
        PaintPage(painter, p, QRectF(0, 0, p.width * dpmm, p.height * dpmm));
      });
    } catch (...) {
      painter.end();
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      throw;
    }
    painter.end();
  }
  std::error_code ec;
  if (!std::filesystem::exists(tmp, ec) || std::filesystem::file_size(tmp, ec) == 0) {
    std::filesystem::remove(tmp, ec);
    throw Error(failure);
  }
  CommitOutput(path, failure);
}

#ifdef TX_REPORT_PRINT
void PrintReport(const PreparedReport& report, QPrinter& printer) {
  if (report.Empty()) throw Error("В отчете нет страниц");
  EnsureApplication();
  int from = printer.fromPage(), to = printer.toPage();
  if (from <= 0) from = 1;
  if (to <= 0 || to > report.PageCount()) to = report.PageCount();
  if (from > to) return;
  printer.setFullPage(true);
  printer.setPageLayout(LayoutOf(report.PageAt(from - 1)));
  QPainter painter;
  if (!painter.begin(&printer)) throw Error("Не удалось начать печать");
  try {
    report.ForEachPage(from - 1, to, [&](int i, const Page& p) {
      if (i > from - 1) {
        printer.setPageLayout(LayoutOf(p));
        printer.newPage();
      }
      const double dpmm = printer.resolution() / 25.4;
      PaintPage(painter, p, QRectF(0, 0, p.width * dpmm, p.height * dpmm));
    });
  } catch (...) {
    painter.end();
    throw;
  }
  painter.end();
}
#endif

}  // namespace report::qt
