// Where the program's windows open on a laptop screen of 1366×768: a window comes back on
// the screen whatever the settings file says, in the same place each time (nothing drifts),
// and a window without a place of its own opens centred over the window it was opened from.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "platform/vcl/application.h"
#include "platform/vcl/ini.h"
#include "platform/vcl/qt/qt_backend.h"
#include "platform/vcl/qt/qt_internal.h"
#include "qt_driver.h"
#include "qt_program.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using qtdrive::Menu;
using qtdrive::QtDriver;

class QtPlacement : public qtdrive::QtProgram {
 protected:
  QtPlacement() : QtProgram(Screen::Laptop) {}
  void SetUp() override {
    QtProgram::SetUp();
    if (IsSkipped()) return;
    WriteTable(YearFolder(2024), "sps_ls.dbf",
               {Account("ЁЛКИНА", "      7", 0.01, {{"IMA", std::string("АННА")}, {"REZ", true}}),
                Account("О'НИЛ", "      8", 0.02, {{"IMA", std::string("Sean")}})});
  }
  void Open() { OpenInQt(2024); }
  // Ends the program as the user does, so that the next Open() is a new start.
  void Quit() {
    Spisok_ls->Close();
    vcl::App().DestroyForms();
    fs::current_path(Dir());
  }
  static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
  // The frame of a shown form's window, once it took its place.
  static QRect FrameOf(vcl::Form& f) {
    QWidget* w = vcl::qt::WidgetOf(f);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return w ? w->frameGeometry() : QRect();
  }
  // Opens "Суммы для НДФЛ" and closes it with its close button; the frame it had.
  QRect OpenIncomeTaxSums() {
    QRect frame;
    QtDriver d;
    d.OnForm("FormNal", [&](vcl::Form& f) {
      frame = FrameOf(f);
      QtDriver::Click(f, "CloseButton");  // "Продолжить"
    });
    d.OnBox("Данные сохранены!");
    d.Run([] { Menu("Лицевой счет/Суммы/Суммы НДФЛ"); });
    EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
    return frame;
  }
};

// The settings file holds places off the screen (as a window manager once left them, or
// another screen did): the window opens with its whole frame on the screen, title bar
// included; the file then keeps that place, and the window comes back there each time, in
// this run and the next (nothing drifts by a pixel).
TEST_F(QtPlacement, AWindowComesBackOnTheScreenWhateverTheSettingsFileSays) {
  struct Case {
    const char* what;
    const char* left;
    const char* top;
    const char* width;
    const char* height;
  };
  const Case cases[] = {
      {"title bar above the screen", "181", "-20", "1002", "711"},
      {"far off, larger than the screen", "-5000", "-5000", "3000", "2000"},
      {"below and right of the screen", "1300", "900", "640", "420"},
      {"not numbers", "левее", "", "", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vcl::IniFile ini;
    ini.Write("FormNal", "Left", c.left);
    ini.Write("FormNal", "Top", c.top);
    ini.Write("FormNal", "Width", c.width);
    ini.Write("FormNal", "Height", c.height);
    ini.Save(Dir() / "Tolmarix.ini");
    std::vector<QRect> frames;
    for (int run = 0; run < 2; ++run) {
      Open();
      for (int time = 0; time < 2; ++time) frames.push_back(OpenIncomeTaxSums());
      Quit();
    }
    const QRect first = frames.front();
    EXPECT_TRUE(Area().contains(first)) << "frame " << first.x() << "," << first.y() << " " << first.width() << "x"
                                        << first.height();
    for (const QRect& f : frames) EXPECT_EQ(f, first);
    vcl::IniFile kept = vcl::IniFile::Load(Dir() / "Tolmarix.ini");
    EXPECT_EQ(kept.Read("FormNal", "Left").value_or(""), std::to_string(first.x()));
    EXPECT_EQ(kept.Read("FormNal", "Top").value_or(""), std::to_string(first.y()));
  }
}

// "Суммы ПФ" and "Стаж" have no place of their own at first: each opens centred over the
// main window (or as near as the screen allows), with its title bar on the screen.
TEST_F(QtPlacement, AWindowWithoutAPlaceOpensCentredOverTheMainWindow) {
  Open();
  QWidget* main = vcl::qt::WidgetOf(*Spisok_ls);
  main->move(40, 30);  // the user put the main window there
  QCoreApplication::processEvents();
  const QRect owner = main->frameGeometry();
  struct Case {
    const char* menu;
    const char* form;
    const char* box;  // what the command asks first, with this button
    const char* answer;
  };
  for (const Case& c : {Case{"Лицевой счет/Суммы/Суммы ПФ", "Pens2017", "Суммы по ЛС отсутсвуют!", "OK"},
                        Case{"Лицевой счет/Стаж", "FrmStg1", "Список стажа пуст! Добавить запись?", "Отмена"}}) {
    SCOPED_TRACE(c.menu);
    QRect frame;
    QtDriver d;
    d.OnBox(c.box, c.answer);
    d.OnForm(c.form, [&](vcl::Form& f) {
      frame = FrameOf(f);
      f.SetModalResult(vcl::mrCancel);
    });
    d.Run([&] { Menu(c.menu); });
    EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
    ASSERT_TRUE(frame.isValid()) << c.form << " was not shown";
    EXPECT_TRUE(Area().contains(frame));
    // Centred over the main window, horizontally always; vertically as far as the screen
    // lets a tall window.
    EXPECT_LE(std::abs(frame.center().x() - owner.center().x()), 1);
    if (frame.height() + 2 * std::abs(owner.center().y() - Area().center().y()) <= Area().height()) {
      EXPECT_LE(std::abs(frame.center().y() - owner.center().y()), 1);
    }
  }
}

}  // namespace
