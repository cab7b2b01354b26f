#pragma once
// A program folder whose windows are real Qt windows, for the tests that drive them with
// QtDriver. A fixture asks for a laptop screen of 1366×768 where the places of windows
// matter; a derived SetUp returns at once when IsSkipped() after this one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_internal.h"
#include "qt_driver.h"
#include "support_app/program_fixture.h"

namespace qtdrive {

class QtProgram : public testsupport::ProgramFixture {
 protected:
  enum class Screen { Any, Laptop };
  explicit QtProgram(Screen screen = Screen::Any) : screen_(screen) {}

  void SetUp() override {
    ProgramFixture::SetUp();
    if (screen_ == Screen::Any) {
      InstallQt();
      return;
    }
    // ctest runs every test in a process of its own; the screen is the one of the test
    // that made the application.
    InstallQt(LaptopScreenPlatform());
    if (QGuiApplication::primaryScreen()->availableGeometry().size() != QSize(1366, 768))
      GTEST_SKIP() << "the application of this process was made with another screen; run this test alone";
  }
  void TearDown() override {
    vcl::App().DestroyForms();
    ProgramFixture::TearDown();
    vcl::App().UseHeadless();
  }
  // Starts the program and opens the year in its main window, the active window as after a start.
  void OpenInQt(int year) {
    CreateStartForms();
    Period->Show();
    OpenYear(year);
    ASSERT_NE(Spisok_ls, nullptr);
    QApplication::setActiveWindow(vcl::qt::WidgetOf(*Spisok_ls));
    QCoreApplication::processEvents();
  }

 private:
  Screen screen_;
};

}  // namespace qtdrive
