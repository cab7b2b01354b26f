#include "platform/report/qt/image_export.h"

#include <QImageWriter>

#include <algorithm>
#include <string>

#include "platform/report/output_file.h"
#include "platform/report/qt/application.h"
#include "platform/report/qt/painter.h"
#include "platform/report/value.h"

namespace report::qt {

std::filesystem::path PageImagePath(const std::filesystem::path& chosen, int page, int pageCount) {
  if (pageCount <= 1) return chosen;
  std::string number = std::to_string(page);
  const std::size_t width = std::to_string(pageCount).size();
  if (number.size() < width) number.insert(0, width - number.size(), '0');
  std::filesystem::path p = chosen;
  p.replace_filename(chosen.stem().string() + "_" + number + chosen.extension().string());
  return p;
}

std::vector<std::filesystem::path> ExportImages(const PreparedReport& report, const std::filesystem::path& path,
                                                const ImageOptions& options) {
  if (report.Empty()) throw Error("В отчете нет страниц");
  if (options.dpi < kMinImageDpi || options.dpi > kMaxImageDpi)
    throw Error("Разрешение рисунка должно быть от " + std::to_string(kMinImageDpi) + " до " +
                std::to_string(kMaxImageDpi) + " точек на дюйм");
  const int from = options.fromPage > 0 ? options.fromPage : 1;
  const int to = options.toPage > 0 ? std::min(options.toPage, report.PageCount()) : report.PageCount();
  if (from > to) throw Error("Нет страниц для вывода в рисунки");
  EnsureApplication();
  const char* format = options.format == ImageFormat::Jpeg ? "jpeg" : "png";
  std::vector<std::filesystem::path> written;
  const int count = to - from + 1;
  report.ForEachPage(from - 1, to, [&](int index, const Page& page) {
    const int n = index + 1;
    const std::filesystem::path target = PageImagePath(path, count == 1 ? 1 : n, count == 1 ? 1 : report.PageCount());
    const std::string failure = "Не удалось записать файл " + target.string();
    const QImage image = RenderPage(page, options.dpi);
    if (image.isNull()) throw Error("Не хватает памяти для рисунка страницы " + std::to_string(n));
    const std::filesystem::path tmp = TempOutput(target);
    QImageWriter writer(QString::fromStdString(tmp.string()), format);
    if (options.format == ImageFormat::Jpeg) writer.setQuality(std::clamp(options.quality, 1, 100));
    if (!writer.write(image)) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      throw Error(failure);
    }
    CommitOutput(target, failure);
    written.push_back(target);
  });
  return written;
}

}  // namespace report::qt
