// Message boxes in the real Qt windows: a box takes Enter (its default button) and Esc (its
// cancel, or its last button), whatever window it stands over, and no key pressed on a box
// reaches the window beneath; a box is as wide as its caption.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/form.h"
#include "platform/vcl/qt/qt_backend.h"
#include "platform/vcl/qt/qt_internal.h"
#include "qt_driver.h"
#include "qt_program.h"
#include "support_app/program_fixture.h"
#include "tax/FormNal.h"

namespace {

using qtdrive::Menu;
using qtdrive::Press;
using qtdrive::QtDriver;

class QtBoxes : public qtdrive::QtProgram {};

// A person without income rows: the income grid of "Суммы для НДФЛ" is read-only, and every
// key on it shows "Добавьте доход!Правая клавиша мыши!" from inside the grid's key handler.
// The box takes Enter and Esc itself; neither reaches the grid, nor presses the window's
// default button "Продолжить" (which saves and says "Данные сохранены!"), nor closes the window.
TEST_F(QtBoxes, ABoxOverTheIncomeTaxWindowTakesEnterAndEscAndTheWindowGetsNoKey) {
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Account("ЁЛКИНА", "      7", 0.01, {{"IMA", std::string("АННА")}, {"REZ", true}}),
              Account("ПЕТРОВ-ВОДКИН", "      8", 0.02, {{"IMA", std::string("КУЗЬМА")}, {"REZ", true}})});
  WriteTable(YearFolder(2024), "NAL_SUM.DBF",
             {{{"IDENT", 0.02}, {"PRZ", 0.0}, {"MES", 1.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 10000.0}}});
  CreateStartForms();
  Period->Show();
  OpenYear(2024);
  ASSERT_NE(Spisok_ls, nullptr);

  const char* hint = "Добавьте доход!Правая клавиша мыши!";
  int gridKeys = 0;
  QtDriver d;
  d.OnForm("FormNal", [&](vcl::Form& f) {
    ASSERT_TRUE(FormNal->GridDoh->ReadOnly());
    auto handler = FormNal->GridDoh->OnKeyDown;
    FormNal->GridDoh->OnKeyDown = [&, handler](vcl::Word& key, vcl::ShiftState shift) {
      ++gridKeys;
      handler(key, shift);
    };
    auto* view = qobject_cast<QTableView*>(vcl::qt::WidgetOf(*FormNal->GridDoh));
    ASSERT_NE(view, nullptr);
    view->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), view);
    Press(Qt::Key_Down);  // the box comes and is answered with Enter
    EXPECT_EQ(gridKeys, 1) << "a key pressed on the box reached the grid";
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(f.GetModalResult(), vcl::mrNone) << "Enter on the box closed the window beneath";
    view->setFocus(Qt::MouseFocusReason);
    Press(Qt::Key_Down);  // again, answered with Esc
    EXPECT_EQ(gridKeys, 2) << "a key pressed on the box reached the grid";
    EXPECT_EQ(f.GetModalResult(), vcl::mrNone) << "Esc on the box closed the window beneath";
    QtDriver::Click(f, "CloseButton");
  });
  d.OnBoxKey(hint, Qt::Key_Return, "OK");
  d.OnBoxKey(hint, Qt::Key_Escape, "OK");
  d.OnBoxKey("Данные сохранены!", Qt::Key_Return, "OK");
  d.Run([] { Menu("Лицевой счет/Суммы/Суммы НДФЛ"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(d.Boxes(), (std::vector<std::string>{hint, hint, "Данные сохранены!"}));
  EXPECT_FALSE(FormNal->Visible());
}

// A window with a default and a cancel button of its own, as the program's dialogs have.
class TAskForm : public vcl::Form {
 public:
  TAskForm() : Form("FormAsk", "Настройка") {
    auto* ok = Add<vcl::Button>("Button1", "Продолжить");
    ok->SetDefault(true);
    ok->OnClick = [this] { ++defaultClicks; };
    auto* cancel = Add<vcl::Button>("Button2", "Отказаться");
    cancel->SetCancel(true);
    cancel->OnClick = [this] { ++cancelClicks; };
  }
  int defaultClicks = 0;
  int cancelClicks = 0;
};

// Every kind of box over such a window: Enter presses the box's default button, Esc its
// cancel button (No, or OK, when it has none); the window's own buttons are never pressed.
TEST_F(QtBoxes, EnterPressesTheDefaultButtonOfEveryBoxAndEscItsCancel) {
  auto* backend = dynamic_cast<vcl::qt::QtBackend*>(&vcl::App().GetBackend());
  ASSERT_NE(backend, nullptr);
  backend->SetUnattended(false);
  TAskForm form;
  form.Show();
  QApplication::setActiveWindow(vcl::qt::WidgetOf(form));
  QCoreApplication::processEvents();
  struct Case {
    int flags;
    int onEnter;
    int onEsc;
  };
  const Case cases[] = {
      {vcl::MB_OK, vcl::IDOK, vcl::IDOK},
      {vcl::MB_OK | vcl::MB_ICONERROR, vcl::IDOK, vcl::IDOK},
      {vcl::MB_OKCANCEL, vcl::IDOK, vcl::IDCANCEL},
      {vcl::MB_YESNO | vcl::MB_ICONQUESTION, vcl::IDYES, vcl::IDNO},
      {vcl::MB_YESNO | vcl::MB_DEFBUTTON2, vcl::IDNO, vcl::IDNO},
      {vcl::MB_YESNOCANCEL, vcl::IDYES, vcl::IDCANCEL},
      {vcl::MB_YESNOCANCEL | vcl::MB_DEFBUTTON2, vcl::IDNO, vcl::IDCANCEL},
      {vcl::MB_RETRYCANCEL, vcl::IDRETRY, vcl::IDCANCEL},
  };
  for (const Case& c : cases) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      SCOPED_TRACE("flags " + std::to_string(c.flags) + ", key " + QKeySequence(key).toString().toStdString());
      bool focused = false, closed = false;
      QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        QApplication::setActiveWindow(box);
        QCoreApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        focused = focus && focus->window() == box;
        QTest::keyClick(focused ? focus : box, key);
        closed = !box->isVisible();
        if (!closed) box->reject();
      });
      const int answer = vcl::MessageBox("Сохранить изменения?", "Подтверждение", c.flags);
      EXPECT_TRUE(focused) << "the box had not the focus";
      EXPECT_TRUE(closed) << "the box did not close on the key";
      EXPECT_EQ(answer, key == Qt::Key_Escape ? c.onEsc : c.onEnter);
      EXPECT_EQ(form.defaultClicks, 0) << "the key pressed the window's default button";
      EXPECT_EQ(form.cancelClicks, 0) << "the key pressed the window's cancel button";
    }
  }
  form.Hide();
  backend->SetUnattended(true);
}

// The title bar shows the whole caption: the box is at least as wide as the caption in the
// title bar's bold type plus room for the title bar's buttons, however short its text; a
// caption wider than the screen leaves the box no wider than the screen.
TEST_F(QtBoxes, ABoxIsAsWideAsItsCaption) {
  auto* backend = dynamic_cast<vcl::qt::QtBackend*>(&vcl::App().GetBackend());
  ASSERT_NE(backend, nullptr);
  backend->SetUnattended(false);
  const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
  const std::string longCaption(300, 'W');
  for (const std::string& caption : {std::string("Подтверждение"), std::string("Подтверждение удаления"),
                                     std::string("Ошибка"), std::string("Сохранение данных о стаже «Ёж & Ко»"),
                                     longCaption}) {
    SCOPED_TRACE(caption);
    int width = 0, need = 0;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      QTest::qWait(100);  // Qt's own later sizing (a layout request) has run
      QFont bold = QApplication::font();
      bold.setBold(true);
      // Close, maximise and minimise buttons of about 32 pixels, and the frame's ends.
      need = QFontMetrics(bold).horizontalAdvance(QString::fromStdString(caption)) + 3 * 32;
      width = box->frameGeometry().width();
      box->accept();
    });
    vcl::MessageBox("OK", caption, vcl::MB_OK);
    ASSERT_GT(need, 0) << "no box was shown";
    EXPECT_GE(width, std::min(need, screen));
    EXPECT_LE(width, screen);
  }
  backend->SetUnattended(true);
}

}  // namespace
