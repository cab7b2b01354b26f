#pragma once
// Inside of the Qt backend, for the backend's own files and its tests (this one includes
// Qt; the program uses qt_backend.h).
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/vcl/backend.h"
#include "platform/vcl/form.h"

class QLabel;

namespace vcl::qt {

// The widget standing for a control or a form; null before the form got its window.
QWidget* WidgetOf(const Component& c);

// --- where windows go (qt_placement.cpp) ---
// A window's place is its frame's top left corner (what QWidget::move takes and pos()
// gives) and the size of its inside; `frame` is what the window manager draws around the
// inside (title bar included), `area` the screen's available area.

// The frame's top left corner moved, as little as it takes, so that the whole frame lies on
// `area`; a frame larger than the area keeps its top left corner (title bar) on it.
QPoint KeepOnArea(const QRect& area, const QMargins& frame, QPoint frameTopLeft, QSize inside);
// The frame's top left corner that centres the window over `over` (the frame of the window
// it was opened from; an invalid rectangle: the area), kept on `area`.
QPoint CentredOver(const QRect& area, const QMargins& frame, const QRect& over, QSize inside);
// The largest inside whose frame `area` holds.
QSize InsideOfArea(const QRect& area, const QMargins& frame);
// True once the window manager framed the shown window `w` (Qt then knows its frame).
bool FrameKnown(const QWidget* w);
// The frame of `w` when known; else the frame last seen on any window of the program; else
// a guess of what the common window managers draw.
QMargins FrameMargins(const QWidget* w);
// The available area of the screen `w` is on (the primary screen's for null).
QRect AvailableArea(const QWidget* w);

// The width a window needs for its title bar to show `caption` whole: the text in bold
// title type and room for the title bar's buttons.
int CaptionWidth(const QString& caption);

// Asks for a file to open or save, or a folder, with the program's own file dialog (Qt's
// widgets in Russian, never the desktop's dialog; its columns as wide as what they show).
// `start` is a folder or a file; `filter` as QFileDialog takes it ("Отчет (*.frp)").
// Returns the path chosen, or an empty text when the user cancelled.
enum class FileChoice { Open, Save, Folder };
QString ChooseFile(QWidget* parent, FileChoice kind, const QString& title, const QString& start,
                   const QString& filter = {});

class QtBackend : public Backend {
 public:
  QtBackend();
  ~QtBackend() override;
  std::string Name() const override { return "qt"; }

  void ShowForm(Form& form) override;
  void HideForm(Form& form) override;
  void ComponentAdded(Component& c) override;
  void FormDestroyed(Form& form) override;
  void RunModal(Form& form) override;
  void EndModal(Form& form) override;
  int ShowMessageBox(const MessageBoxInfo& box) override;
  bool ExecuteDialog(CommonDialog& dialog) override;
  void SplashChanged(const std::vector<std::string>& stack) override;
  // Shows the count in the wait panel and repaints the windows (RepaintWhileBusy).
  void SplashProgress(std::int64_t done, std::int64_t total) override;
  void StepAside(bool aside) override;
  // Starts xdg-open and watches it from the message loop: `failed` runs when it ends with
  // an error (no browser), so the user is told.
  void ShellOpen(const std::string& target, std::function<void()> failed) override;
  void Beep() override;
  void ProcessMessages() override;
  void Run() override;
  void Quit() override;

  // Builds the widgets of a form and everything in it (once).
  void Realize(Form& form);
  // True under the offscreen platform, where nobody can answer a box.
  bool Unattended() const { return unattended_; }
  // Tests that answer boxes and dialogs themselves (with a timer) let them be shown.
  void SetUnattended(bool on) { unattended_ = on; }
  // The wait panel ("Подождите!..."), null before the first one: its text, and below it
  // the count of long work ("SplashCount") with a bar ("SplashBar") once there is one.
  QWidget* SplashWindow() const;
  // Long work lets the windows repaint (a box that closed over them leaves no picture of
  // itself behind): the events waiting are handled, but keys, clicks and requests to close
  // a window are dropped, so that they neither act in the middle of the work nor reach the
  // window that comes after it.
  void RepaintWhileBusy();
  // True while RepaintWhileBusy handles events, but for a box or window that comes up
  // meanwhile (SplashAside), which the person answers.
  bool Busy() const { return busy_ > 0; }

 private:
  friend class SplashAside;
  void MakeSplash();
  std::map<Form*, QPointer<QEventLoop>> loops_;
  QPointer<QWidget> splash_;
  QPointer<QLabel> splashText_, splashCount_;
  QPointer<QWidget> splashBar_;
  // Whether the wait panel is to be seen: a box or window open over it (SplashAside) hides
  // it, but for the work of that window (a splash made after it came).
  bool SplashInSight() const;
  std::vector<std::size_t> asideAt_;  // the splashes active when each box or window came over them
  std::size_t splashDepth_ = 0;       // the splashes active at the last change
  int busy_ = 0;
  std::vector<int> heldBusy_;  // busy_ outside each box or window open over the splash
  bool unattended_ = false;
  std::unique_ptr<QObject> filter_;
};

}  // namespace vcl::qt
