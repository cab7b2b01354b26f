#pragma once
// Drives the program's real Qt windows as a person does: a command opens a window modally,
// and while its modal loop runs, the step given for that window types and clicks through
// QTest, then closes it with one of its buttons. Message boxes are answered when a test
// expects them; any other box or window fails the test (and is closed, so nothing hangs).
//
//   QtDriver d;
//   d.OnForm("FormNal", [&](vcl::Form& f) { ...QTest on the widgets...; d.Click(f, "CloseButton"); });
//   d.OnBox("Данные сохранены!", "OK");
//   d.Run([&] { Spisok_ls->N69->UserClick(); });
//   EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Spisok_ls.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/form.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/qt/qt_backend.h"
#include "platform/vcl/qt/qt_internal.h"
#include "support/tempdir.h"

namespace qtdrive {

// Chooses an item of the main window's menu.
inline void Menu(const char* path) {
  vcl::MenuItem* item = MainWindow->MainMenu1->FindItem(path);
  ASSERT_NE(item, nullptr) << path;
  item->UserClick();
}

// Chooses an item of a window's own menu bar with the mouse's action.
inline void MenuOf(vcl::Form& f, const QString& caption) {
  QWidget* w = vcl::qt::WidgetOf(f);
  ASSERT_NE(w, nullptr);
  for (QAction* a : w->findChildren<QAction*>()) {
    if (a->text() == caption) {
      a->trigger();
      return;
    }
  }
  FAIL() << f.Name() << " has no menu item " << caption.toStdString();
}

// Makes the Qt application of a test process (the first call makes it, later ones keep it),
// on the given platform argument when there is one.
inline void InstallQt(const std::string& platform = {}) {
  static std::string arg = platform;
  static char name[] = "tolmarix";
  static char flag[] = "-platform";
  static char* argv[] = {name, flag, arg.data(), nullptr};
  static int argc = arg.empty() ? 1 : 3;
  if (arg.empty()) argv[1] = nullptr;
  vcl::qt::InstallQtBackend(argc, argv);
}

// The platform argument of a laptop screen of 1366×768 for the offscreen platform; with a
// taskbar of `taskbar` pixels the windows have that much less height (the offscreen screen
// is then that much lower, as it knows no taskbar). Tests run in parallel processes that
// all lay out the same file, so it is written beside its name and renamed: a process
// reading it never sees it half written.
inline std::string LaptopScreenPlatform(int taskbar = 0) {
  namespace fs = std::filesystem;
  const int height = 768 - taskbar;
  const fs::path f = fs::path(TX_BINARY_DIR) / "test-artifacts" / ("screen-1366x" + std::to_string(height) + ".json");
  fs::create_directories(f.parent_path());
  const fs::path tmp = f.string() + "." + std::to_string(::getpid()) + ".tmp";
  testsupport::WriteFileBytes(tmp, R"({"screens":[{"name":"laptop","x":0,"y":0,"width":1366,"height":)" +
                                       std::to_string(height) + R"(,"logicalDpi":96,"dpr":1}]})");
  fs::rename(tmp, f);
  return "offscreen:configfile=" + f.string();
}

// The form a window stands for; null for a window of no form.
inline vcl::Form* FormOf(QWidget* w) {
  QVariant v = w ? w->property("vclComponent") : QVariant();
  return v.isValid() ? dynamic_cast<vcl::Form*>(reinterpret_cast<vcl::Component*>(v.value<quintptr>())) : nullptr;
}

// Types as a person does: each key goes where the focus is at that moment (QTest's own
// keyClicks knows Latin-1 only; a Cyrillic key carries its letter).
inline void Type(const QString& text) {
  for (QChar ch : text) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << "no widget has the focus to type into";
    const auto key = static_cast<Qt::Key>(ch.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Press, w, key, QString(ch), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, key, QString(ch), Qt::NoModifier);
  }
}

// A key pressed where the focus is. A window under a dialog that just closed gets the
// focus back first, as the window manager gives it (the offscreen platform does not).
inline void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  if (!QApplication::focusWidget() && QApplication::activeModalWidget()) {
    QApplication::setActiveWindow(QApplication::activeModalWidget());
    QCoreApplication::processEvents();
  }
  QWidget* w = QApplication::focusWidget();
  ASSERT_NE(w, nullptr) << "no widget has the focus for the key";
  QTest::keyClick(w, key, mods);
  QCoreApplication::processEvents();
}

class QtDriver {
 public:
  QtDriver() {
    backend_ = dynamic_cast<vcl::qt::QtBackend*>(&vcl::App().GetBackend());
    if (backend_) {
      wasUnattended_ = backend_->Unattended();
      backend_->SetUnattended(false);
    }
  }
  ~QtDriver() {
    running_ = false;
    if (backend_) backend_->SetUnattended(wasUnattended_);
  }
  QtDriver(const QtDriver&) = delete;
  QtDriver& operator=(const QtDriver&) = delete;

  // The next showing of the named form runs `step` (in order of the calls).
  void OnForm(std::string name, std::function<void(vcl::Form&)> step) {
    forms_.push_back({std::move(name), std::move(step)});
  }
  // The next box holding `text` is answered with the button captioned `button`, after
  // `look` (when given) has examined the box as it is shown.
  void OnBox(std::string text, std::string button = "OK", std::function<void(QMessageBox&)> look = {}) {
    boxes_.push_back({std::move(text), std::move(button), Qt::Key_unknown, std::move(look)});
  }
  // The next box holding `text` is answered by pressing `key` where its focus is, as a person
  // does; `button` is the button that key must have pressed. A box the key leaves open is a
  // problem (and is closed).
  void OnBoxKey(std::string text, Qt::Key key, std::string button) {
    boxes_.push_back({std::move(text), std::move(button), key, {}});
  }

  // Runs a command (a menu click ...) with the windows driven; returns when it ended.
  // Qt's own warnings meanwhile (a cell editor closed by a view it does not belong to ...)
  // count as problems too.
  void Run(const std::function<void()>& command) {
    clock_.start();
    running_ = true;
    Next();
    Warnings().clear();
    QtMessageHandler previous = qInstallMessageHandler(&QtDriver::Record);
    command();
    qInstallMessageHandler(previous);
    for (const auto& w : Warnings()) problems_.push_back("Qt says: " + w);
    running_ = false;
    QCoreApplication::processEvents();
    for (const auto& f : forms_) problems_.push_back("the window " + f.name + " was never shown");
    for (const auto& b : boxes_) problems_.push_back("no box said \"" + b.text + "\"");
    forms_.clear();
    boxes_.clear();
  }

  const std::vector<std::string>& Problems() const { return problems_; }
  std::string ProblemText() const {
    std::string all;
    for (const auto& p : problems_) all += p + "\n";
    return all;
  }
  std::vector<std::string> Boxes() const { return seenBoxes_; }

  // Clicks a button of a form with the mouse.
  static void Click(vcl::Form& f, const std::string& button) {
    vcl::Component* c = f.FindComponent(button);
    QWidget* w = c ? vcl::qt::WidgetOf(*c) : nullptr;
    ASSERT_NE(w, nullptr) << f.Name() << " has no button " << button;
    QTest::mouseClick(w, Qt::LeftButton);
  }

 private:
  static std::vector<std::string>& Warnings() {
    static std::vector<std::string> seen;
    return seen;
  }
  static void Record(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // The offscreen platform's notes on what it cannot do are no fault of the program.
    if (type == QtDebugMsg || type == QtInfoMsg || text.startsWith("This plugin does not support")) return;
    Warnings().push_back(text.toStdString());
  }
  struct FormStep {
    std::string name;
    std::function<void(vcl::Form&)> step;
  };
  struct BoxStep {
    std::string text;
    std::string button;
    Qt::Key key = Qt::Key_unknown;  // answered by this key instead of a click
    std::function<void(QMessageBox&)> look;
  };

  // A single-shot timer per look, set before a step runs: a box that the step brings up
  // spins a loop of its own, where the next look must come (a repeating timer would not
  // fire again while its own look is still running).
  void Next() {
    if (running_) QTimer::singleShot(10, &context_, [this] { Poll(); });
  }

  void Poll() {
    if (!running_) return;
    Next();
    QWidget* w = QApplication::activeModalWidget();
    if (clock_.elapsed() > 30000) {
      problems_.push_back("the windows were still open after 30 s");
      CloseAll();
      return;
    }
    if (!w || busy_.contains(w)) return;
    if (auto* box = qobject_cast<QMessageBox*>(w)) return AnswerBox(box);
    vcl::Form* f = FormOf(w);
    if (f && f->GetModalResult() != vcl::mrNone) return;  // closing now
    if (!f) {
      problems_.push_back(std::string("an unexpected window: ") + w->metaObject()->className() + " " +
                          w->windowTitle().toStdString());
      w->close();
      return;
    }
    if (forms_.empty() || forms_.front().name != f->Name()) {
      problems_.push_back("an unexpected window: " + f->Name());
      f->SetModalResult(vcl::mrCancel);
      return;
    }
    FormStep s = std::move(forms_.front());
    forms_.pop_front();
    busy_.push_back(w);
    QPointer<QWidget> guard = w;
    QApplication::setActiveWindow(w);
    QCoreApplication::processEvents();
    s.step(*f);
    busy_.removeAll(w);
    // A step that failed half way leaves its window open: close it, so the command ends.
    if (guard && guard->isVisible() && f->Modal() && f->GetModalResult() == vcl::mrNone) {
      problems_.push_back("the window " + f->Name() + " was left open by its step");
      f->SetModalResult(vcl::mrCancel);
    }
  }

  void AnswerBox(QMessageBox* box) {
    // A long box shows its list apart and keeps its whole text aside.
    const QVariant whole = box->property("wholeText");
    const std::string text = (whole.isValid() ? whole.toString() : box->text()).toStdString();
    seenBoxes_.push_back(text);
    QAbstractButton* answer = nullptr;
    Qt::Key key = Qt::Key_unknown;
    if (!boxes_.empty() && text.find(boxes_.front().text) != std::string::npos) {
      if (boxes_.front().look) boxes_.front().look(*box);
      for (QAbstractButton* b : box->buttons())
        if (b->text().toStdString() == boxes_.front().button) answer = b;
      if (!answer) problems_.push_back("the box \"" + text + "\" has no button " + boxes_.front().button);
      key = boxes_.front().key;
      boxes_.pop_front();
    } else {
      problems_.push_back("an unexpected box: " + text);
    }
    if (answer && key != Qt::Key_unknown) return PressOnBox(box, key, answer);
    if (answer) {
      answer->click();
    } else {
      box->reject();
    }
  }

  // The key goes where the box's focus is (the window manager gives a new box the focus;
  // the offscreen platform is told to).
  void PressOnBox(QMessageBox* box, Qt::Key key, QAbstractButton* expected) {
    const std::string text = box->text().toStdString();
    QPointer<QMessageBox> guard = box;
    QAbstractButton* pressed = nullptr;
    QObject::connect(box, &QMessageBox::buttonClicked, &context_, [&](QAbstractButton* b) { pressed = b; });
    QApplication::setActiveWindow(box);
    QCoreApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != box) {
      problems_.push_back("the box \"" + text + "\" has not got the focus");
      box->reject();
      return;
    }
    QTest::keyClick(focus, key);
    if (guard && guard->isVisible()) {
      problems_.push_back("the box \"" + text + "\" did not close on " +
                          QKeySequence(key).toString().toStdString());
      guard->reject();
      return;
    }
    if (guard) QObject::disconnect(guard, &QMessageBox::buttonClicked, &context_, nullptr);
    if (pressed != expected)
      problems_.push_back("the key on the box \"" + text + "\" pressed " +
                          (pressed ? pressed->text().toStdString() : std::string("no button")));
  }

  void CloseAll() {
    running_ = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->reject();
      if (vcl::Form* f = FormOf(w); f && f->Modal()) f->SetModalResult(vcl::mrCancel);
    }
  }

  vcl::qt::QtBackend* backend_ = nullptr;
  bool wasUnattended_ = true;
  QObject context_;
  bool running_ = false;
  QElapsedTimer clock_;
  std::deque<FormStep> forms_;
  std::deque<BoxStep> boxes_;
  QList<QWidget*> busy_;
  std::vector<std::string> problems_;
  std::vector<std::string> seenBoxes_;
};

}  // namespace qtdrive
