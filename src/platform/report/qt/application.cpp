#include "platform/report/qt/application.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>

#include <clocale>
#include <filesystem>

#include "platform/report/value.h"

namespace report::qt {

namespace {

void RegisterFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  const QStringList families = QFontDatabase::families();
  if (families.contains("DejaVu Sans") && families.contains("DejaVu Serif") && families.contains("DejaVu Sans Mono")) return;
  const char* const files[] = {"DejaVuSans.ttf",  "DejaVuSans-Bold.ttf",  "DejaVuSerif.ttf",
                               "DejaVuSerif-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"};
  for (const char* f : files) {
    std::filesystem::path p = std::filesystem::path("/usr/share/fonts/truetype/dejavu") / f;
    if (std::filesystem::exists(p)) QFontDatabase::addApplicationFont(QString::fromStdString(p.string()));
  }
}

}  // namespace

void EnsureApplication() {
  if (!QCoreApplication::instance()) {
    static int argc = 3;
    static char arg0[] = "tolmarix";
    static char arg1[] = "-platform";
    static char arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    new QApplication(argc, argv);  // lives to the end of the process
  } else if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    throw Error("Для печати и вывода в PDF нужно графическое приложение Qt");
  }
  std::setlocale(LC_NUMERIC, "C");
  RegisterFonts();
}

}  // namespace report::qt
