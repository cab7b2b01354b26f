#include "platform/vcl/qt/qt_backend.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QAbstractSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/os/process.h"
#include "platform/text/strings.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/data.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/qt/qt_internal.h"

namespace vcl::qt {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string S(const QString& s) {
  QByteArray b = s.toUtf8();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Calls from Qt's event handlers into the window layer: nothing may escape into Qt.
void Safe(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    try {
      App().ShowException(e);
    } catch (...) {
      // No box can be shown (offscreen); the event is dropped.
    }
  } catch (...) {
  }
}

QtBackend* Backend() { return dynamic_cast<QtBackend*>(&App().GetBackend()); }

const char* const kTag = "vclComponent";

void TagWidget(QWidget* w, Component* c) {
  w->setProperty(kTag, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(c)));
}

// The control (or form) a widget stands for or lies in, looked up through its parents up
// to its own window. A window of its own that no form owns (a message box, a file dialog,
// a pop-up, all children of a form's window in Qt's terms) is nobody's control: its keys
// and focus are its own, never the form's beneath it.
Component* ComponentOfObject(QObject* o) {
  for (; o; o = o->parent()) {
    QVariant v = o->property(kTag);
    if (v.isValid()) return reinterpret_cast<Component*>(v.value<quintptr>());
    if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) return nullptr;
  }
  return nullptr;
}

QColor ToQColor(Color c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

ShiftState ShiftOf(Qt::KeyboardModifiers m) {
  ShiftState s = ssNone;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  return s;
}

void CenterOnScreen(QWidget* w) {
  const QMargins frame = w->windowFlags() & Qt::FramelessWindowHint ? QMargins() : FrameMargins(w);
  w->move(CentredOver(AvailableArea(w), frame, QRect(), w->size()));
}

// The largest window (without its frame) the screen's free area holds.
QSize AvailableSize(QWidget* w) { return InsideOfArea(AvailableArea(w), FrameMargins(w)); }

// Where a window whose frame's top left corner was asked at `topLeft` goes so that it lies
// wholly on the screen's free area.
QPoint OntoScreen(QWidget* w, QPoint topLeft, QSize size) {
  return KeepOnArea(AvailableArea(w), FrameMargins(w), topLeft, size);
}

// Refills a combo box only when its list differs (refilling resets what it shows).
void SetComboItems(QComboBox* cb, const std::vector<std::string>& items) {
  QStringList want;
  for (const auto& s : items) want << Q(s);
  QStringList have;
  for (int i = 0; i < cb->count(); ++i) have << cb->itemText(i);
  if (have != want) {
    cb->clear();
    cb->addItems(want);
  }
}

// A control of a shown form came into sight: the window grows to hold it when it must.
void FormNeedsRoom(Control& c);
// A control made new widgets: Tab takes them in their place (once the form has a window).
void FormNeedsTabOrder(Control& c);

// --- peers ---------------------------------------------------------------------------------------

class WidgetPeer : public Peer {
 public:
  explicit WidgetPeer(Control& c) : c_(c) {}
  ~WidgetPeer() override { delete widget_.data(); }
  QWidget* Widget() const { return widget_.data(); }
  // Where child controls go (containers).
  virtual QWidget* Host() const { return widget_.data(); }
  virtual void Build(QWidget* parent) = 0;
  virtual void Relayout() {}
  void Changed(Change what) override {
    if (!widget_) return;
    bool was = syncing_;
    syncing_ = true;
    try {
      if (what == Change::Focus) {
        if (QWidget* f = widget_->focusProxy() ? widget_->focusProxy() : widget_.data()) {
          f->setFocus(Qt::OtherFocusReason);
          // As when a window opens: the text is selected, and what is typed next replaces
          // it from its first place (also in a date's mask).
          if (auto* le = qobject_cast<QLineEdit*>(f)) le->selectAll();
        }
      } else {
        SyncCommon();
        Sync(what);
      }
    } catch (...) {
      // Reading the table for display failed; the widget keeps what it showed.
    }
    syncing_ = was;
  }

 protected:
  virtual void Sync(Change what) {}
  virtual bool OwnVisibility() const { return false; }
  void Finish(QWidget* w) {
    widget_ = w;
    TagWidget(w, &c_);
    if (c_.GetPopupMenu()) {
      w->setContextMenuPolicy(Qt::CustomContextMenu);
      QObject::connect(w, &QWidget::customContextMenuRequested, w,
                       [this](const QPoint& pos) { Popup(pos); });
    }
  }
  void Popup(const QPoint& pos);
  void SyncCommon() {
    if (!OwnVisibility() && widget_->isHidden() == c_.Visible()) {
      widget_->setVisible(c_.Visible());
      if (c_.Visible()) FormNeedsRoom(c_);
    }
    widget_->setEnabled(c_.Enabled());
    widget_->setToolTip(Q(c_.Hint()));
    const Font& f = c_.GetFont();
    QFont qf = widget_->font();
    qf.setBold(f.bold);
    qf.setItalic(f.italic);
    if (f.size > 0) qf.setPointSize(f.size);
    if (!f.name.empty()) qf.setFamily(Q(f.name));
    widget_->setFont(qf);
    QPalette pal = widget_->palette();
    if (f.color != clDefault) {
      pal.setColor(QPalette::WindowText, ToQColor(f.color));
      pal.setColor(QPalette::Text, ToQColor(f.color));
      pal.setColor(QPalette::ButtonText, ToQColor(f.color));
    }
    if (c_.GetColor() != clDefault) {
      pal.setColor(QPalette::Window, ToQColor(c_.GetColor()));
      pal.setColor(QPalette::Base, ToQColor(c_.GetColor()));
      widget_->setAutoFillBackground(true);
    }
    widget_->setPalette(pal);
  }
  Control& c_;
  QPointer<QWidget> widget_;
  bool syncing_ = false;
};

WidgetPeer* PeerOf(const Component& c) { return dynamic_cast<WidgetPeer*>(c.GetPeer()); }
QWidget* W(const Control* c) {
  WidgetPeer* p = PeerOf(*c);
  return p ? p->Widget() : nullptr;
}

void FillMenu(QMenu* menu, MenuItem* item);
void CommitPendingEdit(QWidget* window);

void WidgetPeer::Popup(const QPoint& pos) {
  PopupMenu* pm = c_.GetPopupMenu();
  if (!pm || !widget_) return;
  QPointer<QWidget> w = widget_;
  Safe([&] { c_.UserMouseDown(MouseButton::Right, ssNone); });
  Safe([&] {
    if (pm->OnPopup) Guarded([pm] { Fire(pm->OnPopup); });
  });
  if (!w) return;
  QMenu menu(w);
  FillMenu(&menu, pm->Root());
  QWidget* origin = qobject_cast<QAbstractScrollArea*>(w) ? qobject_cast<QAbstractScrollArea*>(w)->viewport() : w.data();
  menu.exec(origin->mapToGlobal(pos));
}

// --- menus ---------------------------------------------------------------------------------------------

void AddMenuItem(QMenu* menu, QMenuBar* bar, MenuItem* it) {
  if (!it->Visible()) return;
  if (it->IsSeparator()) {
    if (menu) menu->addSeparator();
    return;
  }
  QString text = Q(it->Caption());
  if (!it->Items().empty()) {
    QMenu* sub = bar ? bar->addMenu(text) : menu->addMenu(text);
    sub->setEnabled(it->Enabled());
    FillMenu(sub, it);
    return;
  }
  if (menu && !it->GetShortCut().empty()) text += "\t" + Q(ShortCutText(it->GetShortCut()));
  QAction* a = bar ? bar->addAction(text) : menu->addAction(text);
  a->setEnabled(it->Enabled());
  if (it->Checked()) {
    a->setCheckable(true);
    a->setChecked(true);
  }
  if (!it->Hint().empty()) a->setToolTip(Q(it->Hint()));
  // A menu takes no focus: what was typed in the window is handed over before the command.
  QObject::connect(a, &QAction::triggered, [it] {
    if (Form* f = it->OwnerForm()) Safe([f] { CommitPendingEdit(WidgetOf(*f)); });
    Safe([it] { it->UserClick(); });
  });
}

void FillMenu(QMenu* menu, MenuItem* item) {
  for (MenuItem* it : item->Items()) AddMenuItem(menu, nullptr, it);
}

class FormPeer;

// Menus and their items have no widget of their own; a change rebuilds the form's menu bar.
class MenuPeer : public Peer {
 public:
  explicit MenuPeer(Form& f) : form_(f) {}
  void Changed(Change) override;

 private:
  Form& form_;
};

// --- the form window -------------------------------------------------------------------------------

class FormWindow : public QWidget {
 public:
  explicit FormWindow(Form& f) : QWidget(nullptr, Qt::Window), form_(f) {}
  bool applying = false;
  std::function<void()> firstShown;  // once, before the window is first painted
  // Shown, and the window manager has not framed it yet: until then Qt takes the window's
  // inside for its frame, so its position is neither recorded nor changed.
  bool framePending = false;
  std::function<void()> framed;  // the frame became known (or will never be: no manager)

 protected:
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    if (auto fn = std::move(firstShown)) {
      firstShown = nullptr;
      fn();
    }
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    // The close button takes no focus either; a window that saves on close saves what was typed.
    Safe([this] { CommitPendingEdit(this); });
    Safe([this] { form_.UserClose(); });
  }

 public:
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    FrameCheck();
    Record();
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    FrameCheck();
    Record();
  }
  // Once the window manager framed the shown window (Qt then knows the frame), or when none
  // frames it (`giveUp`: no window manager), the window takes its final place.
  void FrameCheck(bool giveUp = false) {
    if (!framePending || !isVisible() || (!giveUp && !FrameKnown(this))) return;
    framePending = false;
    if (framed) Safe(framed);
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::WindowActivate) Safe([this] { form_.UserActivate(); });
    return QWidget::event(e);
  }
  // Tab and Shift+Tab go round the form's stops (ChainFocus): from the last to the first and
  // back. Qt's own chain keeps the widgets of containers (a page control's tab bar, a button
  // edit's line) after the last stop, and from there would never come back to the first.
  bool focusNextPrevChild(bool next) override { return StepFocus(next) || QWidget::focusNextPrevChild(next); }

 public:
  std::vector<QPointer<QWidget>> stops;
  // The focus to the next (previous) stop that can take it; false when the focus is on none.
  bool StepFocus(bool next) {
    QWidget* focus = QApplication::focusWidget();
    const int n = static_cast<int>(stops.size());
    int at = -1;
    for (int i = 0; i < n && focus; ++i)
      if (stops[i] && (stops[i] == focus || stops[i]->isAncestorOf(focus))) at = i;
    if (at < 0) return false;
    for (int k = 1; k < n; ++k) {
      QWidget* w = stops[(at + (next ? k : n - k)) % n];
      if (w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
      }
    }
    return true;
  }

 public:
  // The form's Left and Top are where the window's frame is (what move() takes and pos()
  // gives, whatever frame the window manager draws), Width and Height the inside: read
  // and applied with the same notion, a kept position comes back where it was.
  void Record() {
    if (applying || !isVisible()) return;
    const QPoint p = framePending ? QPoint(form_.Left(), form_.Top()) : pos();
    applying = true;
    placed = QRect(framePending ? placed.topLeft() : p, size());
    form_.SetBounds(p.x(), p.y(), width(), height());
    applying = false;
  }
  // The place (frame's top left corner, inside's size) last given to the window or read
  // from it: the form's bounds differ from it only when the program moved the form.
  QRect placed;
  Form& form_;
};

// Lays out the children of `cont` in `host`. Bottom-aligned bands of buttons go to `footer`
// instead when one is given (the form's button rows, kept out of its scroll area).
void LayoutChildren(Container& cont, QWidget* host, QLayout* extraTop = nullptr, QWidget* footer = nullptr);

class ContainerPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Relayout() override {
    if (QWidget* h = Host()) LayoutChildren(static_cast<Container&>(c_), h);
  }
};

// A form's window: the menu bar, the controls in a scroll area (a form taller or wider than
// the screen scrolls instead of running off it), and below it the rows of buttons (the
// bottom-aligned bands of buttons), which stay in sight whatever the scroll area shows.
class FormPeer : public ContainerPeer {
 public:
  explicit FormPeer(Form& f) : ContainerPeer(f), form_(f) {}
  QWidget* Host() const override { return host_.data(); }
  void Build(QWidget*) override {
    auto* win = new FormWindow(form_);
    auto* root = new QVBoxLayout(win);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    bar_ = new QMenuBar(win);
    root->setMenuBar(bar_);
    scroll_ = new QScrollArea(win);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls, not to their frame
    scroll_->setWidgetResizable(true);
    host_ = new QWidget();
    scroll_->setWidget(host_);
    root->addWidget(scroll_, 1);
    footer_ = new QWidget(win);
    root->addWidget(footer_);
    Finish(win);
    win->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  void Relayout() override {
    if (!host_) return;
    LayoutChildren(form_, host_, nullptr, footer_);
    footer_->setVisible(footer_->layout() && footer_->layout()->count() > 0);
  }
  void MenusDirty() {
    if (pending_ || !widget_) return;
    pending_ = true;
    QTimer::singleShot(0, widget_.data(), [this] { RebuildMenus(); });
  }
  void RebuildMenus() {
    pending_ = false;
    if (!bar_) return;
    bar_->clear();
    MainMenu* m = form_.Menu();
    bar_->setVisible(m != nullptr);
    if (!m) return;
    for (MenuItem* it : m->Items()) AddMenuItem(nullptr, bar_, it);
  }
  // The size the form asks for, grown to what its controls need, and both cut to the
  // screen's free area (the scroll area takes the rest).
  QSize FittedSize(QSize asked) const {
    auto* win = widget_.data();
    // Sizes as the style will draw them.
    win->ensurePolished();
    QSize need = host_->minimumSizeHint().expandedTo(host_->minimumSize());
    // The title bar shows the whole caption ("Номер страницы для печати", not "Номер с…печати").
    need.setWidth(std::max(need.width(), CaptionWidth(win->windowTitle())));
    QSize hint = host_->sizeHint().expandedTo(need);
    int extra = 0;
    if (!bar_->isHidden()) extra += bar_->sizeHint().height();
    if (!footer_->isHidden()) {
      extra += footer_->sizeHint().height();
      need.setWidth(std::max(need.width(), footer_->minimumSizeHint().width()));
    }
    QSize want = asked.isValid() && !asked.isEmpty() ? asked.expandedTo(need + QSize(0, extra)) : hint + QSize(0, extra);
    const QSize avail = AvailableSize(win);
    if (want.height() > avail.height()) want.rwidth() += scroll_->verticalScrollBar()->sizeHint().width();
    if (want.width() > avail.width()) want.rheight() += scroll_->horizontalScrollBar()->sizeHint().height();
    return want.boundedTo(avail);
  }
  // A new window: its size grows to what its controls need once they know it (a tab bar's
  // tabs do only when shown), within the screen.
  void ApplyGeometry() {
    auto* win = static_cast<FormWindow*>(widget_.data());
    win->firstShown = [this] {
      auto* w = widget_.data();
      const QSize want = FittedSize(QSize(form_.Width(), form_.Height())).expandedTo(w->size()).boundedTo(AvailableSize(w));
      if (want != w->size()) {
        auto* fw = static_cast<FormWindow*>(w);
        fw->applying = true;
        fw->resize(want);  // the place follows once the frame is known
        fw->applying = false;
      }
    };
    win->framed = [this] { Settle(); };
  }
  // Before every showing (Qt's memory of a hidden window's place is not to be trusted: a
  // window manager may bring it back elsewhere): the form's place, from the program or the
  // settings file, kept on the screen with its frame; a form without a place (Left and Top
  // 0) is centred over the window it is opened from (`owner`), or the screen.
  void PlaceForShow(QWidget* owner) {
    auto* win = static_cast<FormWindow*>(widget_.data());
    if (!win || win->isVisible()) return;
    centred_ = form_.Left() == 0 && form_.Top() == 0;
    owner_ = owner && owner != win && owner->isVisible() ? owner : nullptr;
    win->applying = true;
    win->resize(FittedSize(QSize(form_.Width(), form_.Height())));
    const QRect area = AvailableArea(win);
    const QMargins frame = FrameMargins(win);
    const QPoint at = centred_ ? CentredOver(area, frame, OwnerFrame(), win->size())
                               : KeepOnArea(area, frame, QPoint(form_.Left(), form_.Top()), win->size());
    win->move(at);  // a hidden window: Qt places its frame there
    win->applying = false;
    win->placed = QRect(at, win->size());
    form_.SetBounds(at.x(), at.y(), win->width(), win->height());
  }
  // After showing: waits for the window manager's frame (or for none to come), then settles.
  void WatchFrame() {
    auto* win = static_cast<FormWindow*>(widget_.data());
    if (!win || !win->isVisible()) return;
    win->framePending = true;
    frameLooks_ = 0;
    LookForFrame();
  }
  // The frame is known now: the window goes where it was meant to go, kept on the screen
  // with its real frame (or centred again with it), whatever the window manager made of
  // the place asked, and its place is recorded.
  void Settle() {
    auto* win = static_cast<FormWindow*>(widget_.data());
    if (!win || !win->isVisible()) return;
    const QRect area = AvailableArea(win);
    const QMargins frame = FrameMargins(win);
    const QSize size = win->size().boundedTo(InsideOfArea(area, frame));
    // The program may have moved the form meanwhile.
    const QPoint asked(form_.Left(), form_.Top());
    if (asked != win->placed.topLeft()) centred_ = false;
    const QPoint at = centred_ ? CentredOver(area, frame, OwnerFrame(), size) : KeepOnArea(area, frame, asked, size);
    if (size != win->size() || at != win->pos()) {
      win->applying = true;
      win->resize(size);
      win->move(at);
      win->applying = false;
    }
    centred_ = false;  // the user may move it from here
    win->Record();
  }
  // Grows a shown window whose controls need more room than it has (a control came into
  // sight), within the screen; it never shrinks a window the user made larger.
  void RefitSoon() {
    if (refitPending_ || !widget_ || !widget_->isVisible()) return;
    refitPending_ = true;
    QTimer::singleShot(0, widget_.data(), [this] {
      refitPending_ = false;
      auto* win = static_cast<FormWindow*>(widget_.data());
      if (!win->isVisible()) return;
      if (host_->layout()) host_->layout()->activate();
      const QSize want = FittedSize(win->size());
      if (want == win->size()) return;
      win->applying = true;
      win->resize(want);
      if (!win->framePending) {
        const QPoint at = OntoScreen(win, win->pos(), want);
        if (at != win->pos()) win->move(at);
      }
      win->applying = false;
      win->Record();
    });
  }

 protected:
  bool OwnVisibility() const override { return true; }
  void Sync(Change what) override {
    const QString title = Q(form_.Caption());
    // A longer caption given to a shown window ("Стаж: " and the person's names) widens it.
    if (title != widget_->windowTitle()) {
      widget_->setWindowTitle(title);
      RefitSoon();
    }
    auto* win = static_cast<FormWindow*>(widget_.data());
    // The program moved or sized a shown form (a caption or any other property changing
    // leaves the window where it is).
    const QRect asked(form_.Left(), form_.Top(), form_.Width(), form_.Height());
    if (!win->applying && win->isVisible() && !win->framePending && asked.width() > 0 && asked.height() > 0 &&
        asked != win->placed) {
      const QSize size = asked.size().boundedTo(AvailableSize(win));
      const QPoint at = OntoScreen(win, asked.topLeft(), size);
      win->applying = true;
      win->resize(size);
      win->move(at);
      win->applying = false;
      win->Record();
    }
    if (what == Change::Items) MenusDirty();
  }

  // The frame of the window this one was opened from; invalid when none (the screen then).
  QRect OwnerFrame() const { return owner_ && owner_->isVisible() ? owner_->frameGeometry() : QRect(); }
  // One look a tick for the frame, for about a second; a window no manager frames by then
  // settles without one.
  void LookForFrame() {
    auto* win = static_cast<FormWindow*>(widget_.data());
    if (!win || !win->framePending) return;
    win->FrameCheck(++frameLooks_ > 40);
    if (win->framePending) QTimer::singleShot(25, win, [this] { LookForFrame(); });
  }

 private:
  Form& form_;
  QPointer<QWidget> host_;
  QPointer<QScrollArea> scroll_;
  QPointer<QWidget> footer_;
  bool centred_ = false;
  QPointer<QWidget> owner_;
  int frameLooks_ = 0;
  QPointer<QMenuBar> bar_;
  bool pending_ = false;
  bool refitPending_ = false;
};

void FormNeedsRoom(Control& c) {
  Form* f = c.OwnerForm();
  if (auto* fp = f && f != &c ? dynamic_cast<FormPeer*>(f->GetPeer()) : nullptr) fp->RefitSoon();
}

void MenuPeer::Changed(Change) {
  if (auto* fp = dynamic_cast<FormPeer*>(form_.GetPeer())) fp->MenusDirty();
}

// --- simple controls -------------------------------------------------------------------------------------

// Where a control of a container that places its children itself goes: its Left, Top,
// Width and Height (its own size where they are 0). A control with a caption grows to show
// it whole, as the labels of the old platform sized themselves to their text (our type is
// wider than the one the places were made for): a label one line as wide as its text (a
// right-aligned one growing to the left) or wrapped lines as tall as they need; a check
// box as wide as its caption; a radio group as large as its buttons; a group box as wide
// as its title; a page control as wide as its tabs.
QRect PlacedGeometry(const Control& k, QWidget* w) {
  const QSize hint = w->sizeHint();
  int left = k.Left();
  int width = k.Width() > 0 ? k.Width() : hint.width();
  int height = k.Height() > 0 ? k.Height() : hint.height();
  if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && dynamic_cast<const Label*>(&k)) {
    if (l->wordWrap()) {
      height = std::max(height, l->heightForWidth(width));
    } else if (hint.width() > width) {
      if (l->alignment() & Qt::AlignRight) left -= hint.width() - width;
      width = hint.width();
    }
  } else if (qobject_cast<QCheckBox*>(w)) {
    width = std::max(width, hint.width());
  } else if (qobject_cast<QTabWidget*>(w)) {
    width = std::max(width, w->minimumSizeHint().width());  // its tabs whole
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    if (dynamic_cast<const RadioGroup*>(&k) && g->layout()) {
      const QSize need = g->minimumSizeHint();
      width = std::max(width, need.width());
      height = std::max(height, need.height());
    }
    if (!g->title().trimmed().isEmpty()) {
      QStyleOptionGroupBox option;
      option.initFrom(g);
      option.text = g->title();
      option.subControls = QStyle::SC_GroupBoxLabel;
      const QRect title = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
      width = std::max(width, 2 * title.x() + g->fontMetrics().horizontalAdvance(g->title().trimmed()));
    }
  }
  return QRect(std::max(0, left), k.Top(), width, height);
}

// A container that places its children itself: a label grown past its place (PlacedGeometry)
// over a control right of that place on its row pushes that control aside, and with it
// every control that stands right of the place, so that columns stay columns (a column of
// titles whose longest title is wider in our type than the places were made for). `edge`:
// the controls whose Left is at or right of it move `by` pixels.
struct PlacedShift {
  int edge = INT_MAX, by = 0;
};
constexpr int kPlacedGap = 6;

bool IsPlainLabel(const Control* c);

PlacedShift ShiftOfPlaced(const std::vector<Control*>& kids, const std::vector<QRect>& at) {
  PlacedShift shift;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    if (!IsPlainLabel(kids[i]) || kids[i]->Width() <= 0 || at[i].isNull()) continue;
    const int place = kids[i]->Left() + kids[i]->Width();
    if (at[i].right() + 1 <= place) continue;
    for (std::size_t j = 0; j < kids.size(); ++j) {
      if (j == i || at[j].isNull() || kids[j]->Left() < place) continue;
      if (at[j].top() > at[i].bottom() || at[j].bottom() < at[i].top()) continue;
      const int over = at[i].right() + 1 + kPlacedGap - at[j].left();
      if (over <= 0) continue;
      shift.by = std::max(shift.by, over);
      shift.edge = std::min(shift.edge, place);
    }
  }
  return shift;
}

// After its caption changed: a control placed by position takes the size its caption needs
// (PlacedGeometry), its container places its children again (ShiftOfPlaced), and the
// containers around it that place their children themselves make room for it (the window
// then grows when it must).
void FitPlaced(Control& c, QWidget* w) {
  Container* parent = c.Parent();
  if (!w || !parent || parent->AutoLayout()) return;
  const QRect at = PlacedGeometry(c, w).translated(w->property("placedShift").toInt(), 0);
  QWidget* inner = w->parentWidget();
  if (at == w->geometry() || !inner) return;
  LayoutChildren(*parent, inner, nullptr, nullptr);
  // On up only through containers that place their children themselves.
  auto onUp = [](QWidget* host) {
    auto* around = dynamic_cast<Container*>(ComponentOfObject(host));
    return around && !around->AutoLayout() && !dynamic_cast<Form*>(around) && around->Parent() &&
           !around->Parent()->AutoLayout();
  };
  for (QWidget* child = inner; onUp(child) && child->parentWidget(); child = child->parentWidget()) {
    QWidget* host = child->parentWidget();
    const QSize need(child->geometry().right() + 1, child->geometry().bottom() + 1);
    if (host->minimumWidth() >= need.width() && host->minimumHeight() >= need.height()) break;
    host->setMinimumSize(host->minimumSize().expandedTo(need));
  }
  FormNeedsRoom(c);
}

class LabelPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override { Finish(new QLabel(parent)); }

 protected:
  void Sync(Change) override {
    auto* l = static_cast<QLabel*>(widget_.data());
    auto& lab = static_cast<Label&>(c_);
    l->setText(Q(tx::ReplaceAll(lab.Caption(), "\r\n", "\n")));
    l->setWordWrap(lab.WordWrap());
    Qt::Alignment a = lab.GetAlignment() == Alignment::Right    ? Qt::AlignRight
                      : lab.GetAlignment() == Alignment::Center ? Qt::AlignHCenter
                                                                : Qt::AlignLeft;
    l->setAlignment(a | Qt::AlignVCenter);
    FitPlaced(c_, l);
  }
};

// Controls of a kind this backend does not know are shown by name.
class PlaceholderPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override {
    Finish(new QLabel(Q(std::string("[") + c_.ClassName() + " " + c_.Name() + "]"), parent));
  }
};

class ButtonPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override {
    auto& b = static_cast<Button&>(c_);
    QAbstractButton* w;
    if (dynamic_cast<SpeedButton*>(&b)) {
      auto* tb = new QToolButton(parent);
      tb->setAutoRaise(true);
      tb->setFocusPolicy(Qt::NoFocus);
      w = tb;
    } else {
      w = new QPushButton(parent);
    }
    QObject::connect(w, &QAbstractButton::clicked, w, [&b] { Safe([&b] { b.UserClick(); }); });
    Finish(w);
  }

 protected:
  void Sync(Change) override {
    auto& b = static_cast<Button&>(c_);
    auto* w = static_cast<QAbstractButton*>(widget_.data());
    w->setText(Q(b.Caption()));
    if (auto* pb = qobject_cast<QPushButton*>(w)) pb->setDefault(b.Default());
  }
};

// A line whose paste is the clipboard's text trimmed and on one line: a number copied from a
// document or a spreadsheet cell comes with blanks and a line break around it, and the
// field's width cut its last characters off instead.
class PasteLineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->matches(QKeySequence::Paste) && !isReadOnly()) {
      QString text = QApplication::clipboard()->text();
      text.replace(QRegularExpression("[\\r\\n\\t]+"), " ");
      insert(text.trimmed());
      return;
    }
    QLineEdit::keyPressEvent(e);
  }
};

class EditPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override { Finish(MakeLine(parent)); }

 protected:
  QLineEdit* MakeLine(QWidget* parent) {
    auto* le = new PasteLineEdit(parent);
    line_ = le;
    auto& e = static_cast<Edit&>(c_);
    QObject::connect(le, &QLineEdit::textEdited, le, [this, &e](const QString& t) {
      if (!syncing_) Safe([&] { e.UserSetText(S(t)); });
    });
    return le;
  }
  void Sync(Change) override {
    auto& e = static_cast<Edit&>(c_);
    QString want = Q(e.Text());
    // Typing stops at the field's width; what the program shows is never cut.
    const int limit = e.MaxChars() > 0 ? std::max<int>(e.MaxChars(), want.size()) : 32767;
    if (line_->maxLength() != limit) line_->setMaxLength(limit);
    if (line_->text() != want) {
      int pos = line_->cursorPosition();
      line_->setText(want);
      line_->setCursorPosition(std::min(pos, static_cast<int>(want.size())));
    }
    line_->setReadOnly(e.ReadOnly());
  }
  QPointer<QLineEdit> line_;
};

class ButtonEditPeer : public EditPeer {
 public:
  using EditPeer::EditPeer;
  void Build(QWidget* parent) override {
    auto* host = new QWidget(parent);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    QLineEdit* le = MakeLine(host);
    auto* btn = new QToolButton(host);
    btn->setText("…");
    btn->setFocusPolicy(Qt::NoFocus);
    auto& be = static_cast<ButtonEdit&>(c_);
    QObject::connect(btn, &QToolButton::clicked, btn,
                     [&be] { Safe([&be] { be.UserButtonClick(); }); });
    row->addWidget(le, 1);
    row->addWidget(btn);
    host->setFocusProxy(le);
    Finish(host);
  }
};

class MemoPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override {
    auto* te = new QPlainTextEdit(parent);
    auto& m = static_cast<Memo&>(c_);
    QObject::connect(te, &QPlainTextEdit::textChanged, te, [this, te, &m] {
      if (!syncing_) Safe([&] { m.UserSetText(S(te->toPlainText())); });
    });
    Finish(te);
  }

 protected:
  void Sync(Change) override {
    auto* te = static_cast<QPlainTextEdit*>(widget_.data());
    auto& m = static_cast<Memo&>(c_);
    if (te->toPlainText() != Q(m.Text())) te->setPlainText(Q(m.Text()));
    te->setReadOnly(m.ReadOnly());
  }
};

class ComboPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override {
    auto* cb = new QComboBox(parent);
    auto& c = static_cast<ComboBox&>(c_);
    QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), cb, [this, &c](int i) {
      if (!syncing_) Safe([&] { c.UserSelect(i); });
    });
    Finish(cb);
    Editable();
  }

 protected:
  void Editable() {
    auto* cb = static_cast<QComboBox*>(widget_.data());
    auto& c = static_cast<ComboBox&>(c_);
    bool editable = c.Style() == ComboStyle::DropDown;
    if (cb->isEditable() == editable) return;
    cb->setEditable(editable);
    if (editable) {
      // What is typed stays as typed: Qt's completion would turn "НР" into the first item
      // beginning with it ("НРИВ").
      cb->setCompleter(nullptr);
      QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, cb, [this, &c](const QString& t) {
        if (!syncing_) Safe([&] { c.UserSetText(S(t)); });
      });
    }
  }
  void Sync(Change) override {
    Editable();
    auto* cb = static_cast<QComboBox*>(widget_.data());
    auto& c = static_cast<ComboBox&>(c_);
    SetComboItems(cb, c.Items());
    cb->setCurrentIndex(c.ItemIndex());
    if (cb->isEditable()) {
      const QString want = Q(c.Text());
      const int limit = c.MaxChars() > 0 ? std::max<int>(c.MaxChars(), want.size()) : 32767;
      if (cb->lineEdit()->maxLength() != limit) cb->lineEdit()->setMaxLength(limit);
      if (cb->currentText() != want) cb->setEditText(want);
    }
  }
};

class CheckPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override {
    auto* cb = new QCheckBox(parent);
    auto& c = static_cast<CheckBox&>(c_);
    QObject::connect(cb, &QCheckBox::clicked, cb, [this, &c] {
      if (!syncing_) Safe([&] { c.UserClick(); });
      Changed(Change::Properties);  // the box shows what the control holds
    });
    Finish(cb);
  }

 protected:
  void Sync(Change) override {
    auto* cb = static_cast<QCheckBox*>(widget_.data());
    auto& c = static_cast<CheckBox&>(c_);
    cb->setText(Q(c.Caption()));
    cb->setChecked(c.Checked());
    FitPlaced(c_, cb);
  }
};

class RadioPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override { Finish(new QGroupBox(parent)); }

 protected:
  void Sync(Change) override {
    auto* box = static_cast<QGroupBox*>(widget_.data());
    auto& rg = static_cast<RadioGroup&>(c_);
    box->setTitle(Q(rg.Caption()));
    if (static_cast<int>(buttons_.size()) != static_cast<int>(rg.Items().size()) ||
        columns_ != rg.Columns()) {
      for (auto& b : buttons_) delete b.data();
      buttons_.clear();
      delete box->layout();
      auto* grid = new QGridLayout(box);
      columns_ = rg.Columns();
      int n = static_cast<int>(rg.Items().size());
      int rows = (n + columns_ - 1) / std::max(1, columns_);
      for (int i = 0; i < n; ++i) {
        auto* b = new QRadioButton(box);
        QObject::connect(b, &QRadioButton::clicked, b, [this, &rg, i] {
          if (!syncing_) Safe([&] { rg.UserSelect(i); });
          Changed(Change::Properties);
        });
        grid->addWidget(b, rows ? i % rows : i, rows ? i / rows : 0);
        buttons_.push_back(b);
      }
      FormNeedsTabOrder(c_);
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      buttons_[i]->setText(Q(rg.Items()[i]));
      buttons_[i]->setAutoExclusive(false);
      buttons_[i]->setChecked(static_cast<int>(i) == rg.ItemIndex());
      buttons_[i]->setAutoExclusive(true);
    }
    FitPlaced(c_, box);
  }

 private:
  std::vector<QPointer<QRadioButton>> buttons_;
  int columns_ = 1;
};

class ListPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override {
    auto* lw = new QListWidget(parent);
    auto& lb = static_cast<ListBox&>(c_);
    QObject::connect(lw, &QListWidget::currentRowChanged, lw, [this, &lb](int r) {
      if (!syncing_ && r >= 0 && r != lb.ItemIndex()) Safe([&] { lb.UserSelect(r); });
    });
    QObject::connect(lw, &QListWidget::itemDoubleClicked, lw,
                     [&lb](QListWidgetItem*) { Safe([&] { lb.UserDblClick(); }); });
    Finish(lw);
  }

 protected:
  void Sync(Change) override {
    auto* lw = static_cast<QListWidget*>(widget_.data());
    auto& lb = static_cast<ListBox&>(c_);
    QStringList items;
    for (const auto& s : lb.Items()) items << Q(s);
    bool same = lw->count() == items.size();
    for (int i = 0; same && i < lw->count(); ++i) same = lw->item(i)->text() == items[i];
    if (!same) {
      lw->clear();
      lw->addItems(items);
    }
    lw->setCurrentRow(lb.ItemIndex());
  }
};

class SpinPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override {
    auto* sb = new QSpinBox(parent);
    auto& s = static_cast<SpinEdit&>(c_);
    QObject::connect(sb, QOverload<int>::of(&QSpinBox::valueChanged), sb, [this, &s](int v) {
      if (!syncing_) Safe([&] { s.UserSetValue(v); });
    });
    Finish(sb);
  }

 protected:
  void Sync(Change) override {
    auto* sb = static_cast<QSpinBox*>(widget_.data());
    auto& s = static_cast<SpinEdit&>(c_);
    auto clampInt = [](long long v) {
      return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    };
    if (s.MinValue() == 0 && s.MaxValue() == 0) {
      sb->setRange(INT_MIN, INT_MAX);
    } else {
      sb->setRange(clampInt(s.MinValue()), clampInt(s.MaxValue()));
    }
    sb->setSingleStep(clampInt(s.Increment()));
    sb->setValue(clampInt(s.Value()));
  }
};

// A masked edit with nothing typed in it takes the first key at its first blank, wherever its
// cursor stands: Qt leaves the cursor where the last setText put it, after the mask (a
// window coming back, a selection lost, a click right of the text), where the mask takes no
// more typing and the user's keys would be lost.
class LeaveLineEdit : public QLineEdit {
 public:
  explicit LeaveLineEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::editingFinished, this, [this] { ++finishes_; });
    connect(this, &QLineEdit::textChanged, this, [this] { refused_ = false; });
  }
  // Hands what was typed to the control as leaving the edit does, for a command that runs
  // with the focus still here; nothing when nothing was typed.
  void Commit() {
    if (isModified()) emit editingFinished();
  }
  // The text shown was refused (the user was told) and is kept to be mended.
  void SetRefused() { refused_ = true; }

 protected:
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    if (e->reason() != Qt::MouseFocusReason) ToFirstBlank();
  }
  // Qt ends the editing only of a text edited since it last did; a refused text left again
  // unmended is refused again, else the control's old value would go on unseen.
  void focusOutEvent(QFocusEvent* e) override {
    const int before = finishes_;
    const bool refused = refused_;
    QLineEdit::focusOutEvent(e);
    if (refused && refused_ && finishes_ == before && e->reason() != Qt::ActiveWindowFocusReason &&
        e->reason() != Qt::PopupFocusReason)
      emit editingFinished();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!e->text().isEmpty() && e->text().front().isPrint()) ToFirstBlank();
    QLineEdit::keyPressEvent(e);
  }

 private:
  void ToFirstBlank() {
    if (inputMask().isEmpty() || hasSelectedText() || isReadOnly()) return;
    if (!text().contains(QRegularExpression("[0-9]"))) setCursorPosition(0);
  }

  int finishes_ = 0;
  bool refused_ = false;
};

// Date and calculator edits are line edits whose text is read when the user leaves them:
// Ctl::ParseTyped reads it and UserSet hands a valid value to the control; the edit then
// shows what the control holds.
template <class Ctl, auto UserSet>
class LeaveEditPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override {
    auto* le = new LeaveLineEdit(parent);
    Shape(le);
    auto& ctl = static_cast<Ctl&>(c_);
    QObject::connect(le, &QLineEdit::editingFinished, le, [this, le, &ctl] {
      if (syncing_) return;
      auto v = Ctl::ParseTyped(S(le->text()));
      if (v) {
        Safe([&] { (ctl.*UserSet)(*v); });
      } else if (Refused(le)) {
        return;  // the text stays as typed, to be mended
      }
      Changed(Change::Properties);
    });
    Finish(le);
  }

 protected:
  virtual void Shape(QLineEdit* le) = 0;
  // A text ParseTyped cannot read: true when the user was told and the edit keeps it.
  virtual bool Refused(QLineEdit*) { return false; }
  void Sync(Change) override {
    auto* le = static_cast<QLineEdit*>(widget_.data());
    auto& ctl = static_cast<Ctl&>(c_);
    // Shown anew only when it shows something else: setting the text puts the cursor after
    // it, where a date's mask takes no more typing.
    const QString want = Q(ctl.Text());
    if (Shown(*le) != want) {
      le->setText(want);
      if (le->window()->focusWidget() == le) le->selectAll();
    }
    le->setReadOnly(ctl.ReadOnly());
  }

 private:
  // The text as the control spells it: a mask without a digit typed is no text.
  static QString Shown(const QLineEdit& le) {
    QString t = le.text();
    if (!le.inputMask().isEmpty() && !t.contains(QRegularExpression("[0-9]"))) t.clear();
    return t;
  }
};

// Drops the mouse's button presses and releases until the events now pending are handled: a
// click that took the focus from an edit which refused it (a button's) is not carried out.
class ClickEater : public QObject {
 public:
  static void ForThisTurn() {
    auto* e = new ClickEater(qApp);
    qApp->installEventFilter(e);
    QTimer::singleShot(0, e, [e] { e->deleteLater(); });
  }

 protected:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* e) override {
    const QEvent::Type t = e->type();
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick;
  }
};

class DatePeer : public LeaveEditPeer<DateEdit, &DateEdit::UserSetDate> {
 public:
  using LeaveEditPeer::LeaveEditPeer;

 protected:
  void Shape(QLineEdit* le) override {
    // Digits allowed, not required: a date cleared, or typed short, still ends the editing
    // and reaches the control (which takes an empty one and puts a wrong one back in sight).
    le->setInputMask("00.00.0000;_");
    le->setMaximumWidth(110);
  }
  // A date typed whole that does not exist (31.02) is not dropped unseen: a date of birth
  // or of dismissal would keep its old value. The box says so and the focus comes back.
  bool Refused(QLineEdit* le) override {
    if (le->text().count(QRegularExpression("[0-9]")) < 8) return false;
    if (telling_) return true;  // the box took the focus: the same text again
    QPointer<QLineEdit> edit = le;
    telling_ = true;
    Safe([] { MessageBox("Неверная дата!", "Ошибка", MB_OK | MB_ICONERROR); });
    telling_ = false;
    if (!edit) return true;
    static_cast<LeaveLineEdit*>(edit.data())->SetRefused();
    if (edit->isVisible() && edit->isEnabled()) edit->setFocus(Qt::OtherFocusReason);
    ClickEater::ForThisTurn();
    return true;
  }

 private:
  bool telling_ = false;
};

class CalcPeer : public LeaveEditPeer<CalcEdit, &CalcEdit::UserSetValue> {
 public:
  using LeaveEditPeer::LeaveEditPeer;

 protected:
  void Shape(QLineEdit* le) override { le->setAlignment(Qt::AlignRight); }
};

class LookupPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override {
    auto* cb = new QComboBox(parent);
    auto& lc = static_cast<LookupComboBox&>(c_);
    QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), cb, [this, &lc](int i) {
      if (!syncing_) Safe([&] { lc.UserSelect(i); });
      Changed(Change::Properties);
    });
    Finish(cb);
  }

 protected:
  void Sync(Change) override {
    auto* cb = static_cast<QComboBox*>(widget_.data());
    auto& lc = static_cast<LookupComboBox&>(c_);
    SetComboItems(cb, lc.Items());
    cb->setCurrentIndex(lc.ItemIndex());
    cb->setEnabled(lc.Enabled() && !lc.ReadOnly());
  }
};

class StatusPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override {
    auto* sb = new QStatusBar(parent);
    sb->setSizeGripEnabled(false);
    Finish(sb);
  }

 protected:
  void Sync(Change) override {
    auto* sb = static_cast<QStatusBar*>(widget_.data());
    auto& st = static_cast<StatusBar&>(c_);
    std::size_t want = std::max<std::size_t>(st.Panels().size(), 1);
    if (labels_.size() != want) {
      for (auto& l : labels_) delete l.data();
      labels_.clear();
      for (std::size_t i = 0; i < want; ++i) {
        auto* l = new QLabel(sb);
        bool last = i + 1 == want;
        sb->addWidget(l, last ? 1 : 0);
        labels_.push_back(l);
      }
    }
    if (st.Panels().empty()) {
      labels_[0]->setText(Q(st.SimpleText()));
      return;
    }
    for (std::size_t i = 0; i < labels_.size(); ++i) {
      labels_[i]->setText(Q(st.Panels()[i].text));
      if (st.Panels()[i].width > 0) labels_[i]->setMinimumWidth(st.Panels()[i].width);
      labels_[i]->setFont(widget_->font());
      labels_[i]->setPalette(widget_->palette());
    }
  }

 private:
  std::vector<QPointer<QLabel>> labels_;
};

// --- containers ------------------------------------------------------------------------------------------

class PanelPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;
  void Build(QWidget* parent) override {
    if (dynamic_cast<GroupBox*>(&c_)) {
      Finish(new QGroupBox(parent));
    } else {
      auto* f = new QFrame(parent);
      if (dynamic_cast<Panel*>(&c_)) f->setFrameShape(QFrame::StyledPanel);
      Finish(f);
    }
  }
  void Relayout() override {
    auto* panel = dynamic_cast<Panel*>(&c_);
    QLayout* top = nullptr;
    if (panel && !dynamic_cast<GroupBox*>(&c_) && !panel->Caption().empty()) {
      auto* row = new QHBoxLayout();
      caption_ = new QLabel(Q(panel->Caption()), widget_);
      caption_->setAlignment(Qt::AlignCenter);
      row->addWidget(caption_);
      top = row;
    }
    LayoutChildren(static_cast<Container&>(c_), widget_, top);
  }

 protected:
  void Sync(Change) override {
    auto* panel = dynamic_cast<Panel*>(&c_);
    if (auto* gb = qobject_cast<QGroupBox*>(widget_.data()); gb && panel) {
      gb->setTitle(Q(panel->Caption()));
      FitPlaced(c_, gb);
    } else if (caption_ && panel) {
      caption_->setText(Q(panel->Caption()));
    }
  }

 private:
  QPointer<QLabel> caption_;
};

class ToolBarPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;
  void Build(QWidget* parent) override { Finish(new QFrame(parent)); }
  void Relayout() override {
    delete widget_->layout();
    auto* row = new QHBoxLayout(widget_);
    row->setContentsMargins(2, 2, 2, 2);
    for (Control* k : static_cast<Container&>(c_).Controls()) {
      if (QWidget* w = W(k)) row->addWidget(w);
    }
    row->addStretch(1);
  }
};

void WholeTabs(QTabBar* bar) {
  bar->setUsesScrollButtons(false);
  bar->setElideMode(Qt::ElideNone);
  bar->setExpanding(false);
}

class TabSheetPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;
  void Build(QWidget* parent) override { Finish(new QWidget(parent)); }

 protected:
  bool OwnVisibility() const override { return true; }  // the tab widget shows its pages
  void Sync(Change) override {
    if (TabSheet* ts = dynamic_cast<TabSheet*>(&c_); ts && ts->Owner()) {
      if (Peer* p = ts->Owner()->GetPeer()) p->Changed(Change::Items);
    }
  }
};

class PageControlPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;
  void Build(QWidget* parent) override {
    auto* tw = new QTabWidget(parent);
    // Every tab whole: the row of tabs is as wide as they need (the window grows to it),
    // never cut at scrolling arrows or shortened with "…".
    WholeTabs(tw->tabBar());
    auto& pc = static_cast<PageControl&>(c_);
    QObject::connect(tw, &QTabWidget::currentChanged, tw, [this, &pc](int i) {
      if (syncing_ || i < 0) return;
      Safe([&] { pc.UserSelectPage(i); });
      Changed(Change::Properties);
    });
    Finish(tw);
  }
  void Relayout() override { Changed(Change::Items); }

 protected:
  void Sync(Change) override {
    auto* tw = static_cast<QTabWidget*>(widget_.data());
    auto& pc = static_cast<PageControl&>(c_);
    auto pages = pc.Pages();
    bool same = tw->count() == static_cast<int>(pages.size());
    for (int i = 0; same && i < tw->count(); ++i) same = tw->widget(i) == W(pages[i]);
    if (!same) {
      while (tw->count()) tw->removeTab(0);
      for (TabSheet* p : pages) {
        if (QWidget* w = W(p)) tw->addTab(w, Q(p->Caption()));
      }
    }
    for (int i = 0; i < tw->count() && i < static_cast<int>(pages.size()); ++i) {
      tw->setTabText(i, Q(pages[i]->Caption()));
      tw->setTabVisible(i, pages[i]->TabVisible() && pages[i]->Visible());
    }
    if (pc.ActivePageIndex() >= 0) tw->setCurrentIndex(pc.ActivePageIndex());
  }
};

class TabControlPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;
  QWidget* Host() const override { return host_.data(); }
  void Build(QWidget* parent) override {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    bar_ = new QTabBar(w);
    WholeTabs(bar_);
    host_ = new QFrame(w);
    static_cast<QFrame*>(host_.data())->setFrameShape(QFrame::StyledPanel);
    v->addWidget(bar_);
    v->addWidget(host_, 1);
    w->setFocusProxy(bar_);  // the control focused (ActiveControl, a Tab stop) is its bar
    auto& tc = static_cast<TabControl&>(c_);
    QObject::connect(bar_.data(), &QTabBar::currentChanged, w, [this, &tc](int i) {
      if (syncing_ || i < 0) return;
      Safe([&] { tc.UserSelectTab(i); });
      Changed(Change::Properties);
    });
    Finish(w);
  }

 protected:
  void Sync(Change) override {
    auto& tc = static_cast<TabControl&>(c_);
    if (bar_->count() != static_cast<int>(tc.Tabs().size())) {
      while (bar_->count()) bar_->removeTab(0);
      for (const auto& t : tc.Tabs()) bar_->addTab(Q(t));
    }
    for (int i = 0; i < bar_->count(); ++i) bar_->setTabText(i, Q(tc.Tabs()[i]));
    bar_->setCurrentIndex(tc.TabIndex());
  }

 private:
  QPointer<QTabBar> bar_;
  QPointer<QWidget> host_;
};

// --- the grid --------------------------------------------------------------------------------------------

class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(DBGrid& g) : g_(g) {}
  // Reads the columns and rows again. When the columns and the number of rows stay, the
  // cells are only repainted: a reset would close a cell editor under the user's hands.
  // True when the model was reset.
  bool Reload() {
    std::vector<GridColumn> cols = g_.ShownColumns();
    std::vector<bool> logical(cols.size(), false), numeric(cols.size(), false), dates(cols.size(), false);
    std::vector<int> chars(cols.size(), 0);
    if (dbf::Table* t = g_.Table(); t && t->Active()) {
      for (std::size_t i = 0; i < cols.size(); ++i) {
        if (dbf::Field* f = t->FindField(cols[i].fieldName)) {
          logical[i] = f->Type() == dbf::FieldType::Logical;
          numeric[i] = dbf::IsNumberType(f->Type());
          dates[i] = f->Type() == dbf::FieldType::Date;
          chars[i] = CharacterWidth(f);
        }
      }
    }
    const int rows = static_cast<int>(std::min<std::int64_t>(g_.RowCount(), INT_MAX));
    bool same = rows == rows_ && cols.size() == cols_.size();
    for (std::size_t i = 0; same && i < cols.size(); ++i)
      same = cols[i].fieldName == cols_[i].fieldName && cols[i].title == cols_[i].title;
    if (!same) beginResetModel();
    cols_ = std::move(cols);
    logical_ = std::move(logical);
    numeric_ = std::move(numeric);
    dates_ = std::move(dates);
    chars_ = std::move(chars);
    rows_ = rows;
    if (!same) {
      endResetModel();
      return true;
    }
    if (rows_ > 0 && !cols_.empty()) emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(cols_.size()) - 1));
    return false;
  }
  // Rows appear or go (an insert started or was cancelled) without a data change.
  void CheckRows() {
    int n = static_cast<int>(std::min<std::int64_t>(g_.RowCount(), INT_MAX));
    if (n != rows_) Reload();
  }
  // What a cell editor of a column takes: at most the characters of a character field,
  // a number, or a date.
  int MaxChars(int c) const { return c >= 0 && c < static_cast<int>(chars_.size()) ? chars_[c] : 0; }
  bool Numeric(int c) const { return c >= 0 && c < static_cast<int>(numeric_.size()) && numeric_[c]; }
  bool IsDate(int c) const { return c >= 0 && c < static_cast<int>(dates_.size()) && dates_[c]; }
  const std::vector<GridColumn>& Columns() const { return cols_; }
  int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& p) const override {
    return p.isValid() ? 0 : static_cast<int>(cols_.size());
  }
  QVariant data(const QModelIndex& idx, int role) const override {
    if (!idx.isValid()) return {};
    int r = idx.row(), c = idx.column();
    try {
      switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
          if (logical_[c] && role == Qt::DisplayRole) return {};
          return Q(g_.CellText(r, c));
        case Qt::CheckStateRole:
          if (!logical_[c]) return {};
          return ParseBool(g_.CellText(r, c)).value_or(false) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
          return QVariant::fromValue(
              (numeric_[c] || cols_[c].alignment == Alignment::Right ? Qt::AlignRight
                                                                     : Qt::AlignLeft) |
              Qt::AlignVCenter);
        case Qt::FontRole: {
          if (!Style(r, c).bold) return {};
          QFont f;
          f.setBold(true);
          return f;
        }
        case Qt::BackgroundRole: {
          Color b = Style(r, c).background;
          return b == clDefault ? QVariant() : QVariant(QBrush(ToQColor(b)));
        }
        case Qt::ForegroundRole: {
          Color f = Style(r, c).fontColor;
          return f == clDefault ? QVariant() : QVariant(QBrush(ToQColor(f)));
        }
        default:
          return {};
      }
    } catch (...) {
      return {};
    }
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(cols_.size())) {
      return {};
    }
    // Each level of the title ("A|B") in lines as wide as the column.
    QStringList lines;
    for (const std::string& level : cols_[section].TitleLevels())
      lines << (view_ ? WrapTitle(Q(level), TitleRoom(*view_, section), TitleMetrics(*view_->horizontalHeader()))
                      : Q(level));
    return lines.join('\n');
  }
  // The view whose column widths the titles are wrapped to.
  void SetView(QTableView* v) { view_ = v; }
  // The type a header measures its titles in: bold (as a highlighted title is drawn).
  static QFontMetrics TitleMetrics(const QHeaderView& h) {
    QFont f = h.font();
    f.setBold(true);
    return QFontMetrics(f);
  }
  // What a header section takes beside its text (margins, the style's room for a sort mark).
  static int TitleOverhead(const QHeaderView& h) {
    QStyleOptionHeader opt;
    opt.initFrom(&h);
    opt.fontMetrics = TitleMetrics(h);
    opt.text = "0";
    const QSize size = h.style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), &h);
    return size.width() - opt.fontMetrics.horizontalAdvance(opt.text);
  }
  // The width the title of a column has inside the header's margins.
  static int TitleRoom(const QTableView& v, int section) {
    return v.columnWidth(section) - TitleOverhead(*v.horizontalHeader());
  }
  // The words of `text` in lines no wider than `room` (a word wider than that alone on its line).
  static QString WrapTitle(const QString& text, int room, const QFontMetrics& fm) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
      const QString longer = line.isEmpty() ? word : line + ' ' + word;
      if (!line.isEmpty() && fm.horizontalAdvance(longer) > room) {
        lines << line;
        line = word;
      } else {
        line = longer;
      }
    }
    if (!line.isEmpty() || lines.isEmpty()) lines << line;
    return lines.join('\n');
  }
  // The least width of a column whose title shows each word whole.
  int TitleLeast(int section) const {
    if (!view_ || section < 0 || section >= static_cast<int>(cols_.size())) return 0;
    const QHeaderView* h = view_->horizontalHeader();
    const QFontMetrics fm = TitleMetrics(*h);
    int widest = 0;
    for (const std::string& level : cols_[section].TitleLevels())
      for (const QString& word : Q(level).split(' ', Qt::SkipEmptyParts)) widest = std::max(widest, fm.horizontalAdvance(word));
    return widest + TitleOverhead(*h);
  }
  Qt::ItemFlags flags(const QModelIndex& idx) const override {
    Qt::ItemFlags f = QAbstractTableModel::flags(idx);
    if (idx.isValid() && g_.CellEditable(idx.column()) && !logical_[idx.column()]) {
      f |= Qt::ItemIsEditable;
    }
    return f;
  }
  bool setData(const QModelIndex& idx, const QVariant& v, int role) override {
    if (role != Qt::EditRole || !idx.isValid()) return false;
    const std::string text = S(v.toString());
    bool written = false;
    bool unchanged = false;
    refused_ = QPersistentModelIndex();
    Safe([&] {
      try {
        // An unchanged cell leaves the row as it was (no edit state, nothing to post). The shown
        // value is read here, guarded: a damaged one cannot be shown and simply differs.
        std::optional<std::string> shown;
        try {
          shown = g_.CellText(idx.row(), idx.column());
        } catch (const dbf::DamagedTable&) {
          // shown as blank, and whatever is typed replaces it
        }
        if (shown == text) {
          unchanged = true;
          return;
        }
        written = g_.UserEditCell(idx.row(), idx.column(), text);
      } catch (const PropertyError&) {
        MessageBox("Неверное значение: " + text, "Ошибка", MB_OK | MB_ICONERROR);
      }
    });
    if (unchanged) return true;
    if (!written) refused_ = idx;
    lastRefused_ = !written;
    return written;
  }
  // Whether the last value written was refused (cleared by ForgetRefusal).
  bool LastRefused() const { return lastRefused_; }
  void ForgetRefusal() { lastRefused_ = false; }
  // The cell whose typed value was refused last (invalid once taken): the cursor goes back
  // there and Enter does not go on to the next row.
  QModelIndex TakeRefused() {
    QModelIndex i = refused_;
    refused_ = QPersistentModelIndex();
    return i;
  }

 private:
  // The painting hook runs once per cell and paint, not once per role.
  CellParams Style(int r, int c) const {
    if (r != cacheRow_ || c != cacheCol_) {
      cache_ = g_.CellStyle(r, c);
      cacheRow_ = r;
      cacheCol_ = c;
    }
    return cache_;
  }
  DBGrid& g_;
  std::vector<GridColumn> cols_;
  std::vector<bool> logical_, numeric_, dates_;
  std::vector<int> chars_;
  int rows_ = -1;
  mutable CellParams cache_;
  mutable int cacheRow_ = -1, cacheCol_ = -1;
  QPersistentModelIndex refused_;
  bool lastRefused_ = false;
  QPointer<QTableView> view_;

 public:
  void ForgetStyle() { cacheRow_ = cacheCol_ = -1; }
};

// The editor of a cell: the column's pick list when it has one, else a line that takes
// no more than the field holds (characters of a character field, a number, a date).
class CellDelegate : public QStyledItemDelegate {
 public:
  CellDelegate(GridModel& m, QObject* parent) : QStyledItemDelegate(parent), m_(m) {}
  // Called when a cell's text, in the font it is drawn in (a selected row's bold), needs a
  // wider column than it has: the column and the width it needs.
  std::function<void(int column, int width)> tooNarrow;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& idx) const override {
    QStyledItemDelegate::paint(p, option, idx);
    if (!tooNarrow) return;
    QStyleOptionViewItem o = option;
    initStyleOption(&o, idx);
    if (o.text.isEmpty()) return;
    const QWidget* view = o.widget;
    const int margin = view ? view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1 : 3;
    // Letters take parts of a pixel: Qt elides a text whose exact width passes the room.
    const int need = static_cast<int>(std::ceil(QFontMetricsF(o.font).horizontalAdvance(o.text))) + 2 * margin;
    if (need <= o.rect.width()) return;
    // The cell is drawn inside its column less the grid line.
    const auto* table = qobject_cast<const QTableView*>(view);
    const int line = table ? table->columnWidth(idx.column()) - o.rect.width() : 1;
    tooNarrow(idx.column(), need + std::max(line, 0));
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opt,
                        const QModelIndex& idx) const override {
    const auto& cols = m_.Columns();
    const int c = idx.column();
    QWidget* editor = nullptr;
    QLineEdit* line = nullptr;
    if (c < static_cast<int>(cols.size()) && !cols[c].pickList.empty()) {
      auto* cb = new QComboBox(parent);
      cb->setEditable(true);
      cb->setCompleter(nullptr);  // the cell takes what is typed, never a longer item
      for (const auto& s : cols[c].pickList) cb->addItem(Q(s));
      editor = cb;
      line = cb->lineEdit();
    } else {
      editor = QStyledItemDelegate::createEditor(parent, opt, idx);
      line = qobject_cast<QLineEdit*>(editor);
    }
    if (line) {
      if (m_.MaxChars(c) > 0) line->setMaxLength(m_.MaxChars(c));
      // A pick list's items are what the program offers; only a free line is checked.
      if (editor != line) return editor;
      if (m_.Numeric(c)) {
        // Thousands grouped by blanks, as a copied amount has them ("1 234,56").
        static const QRegularExpression number(R"(^\s*-?[\d \x{00A0}]*([.,]\d*)?\s*$)");
        line->setValidator(new QRegularExpressionValidator(number, line));
      } else if (m_.IsDate(c)) {
        line->setInputMask("00.00.0000;_");
      }
    }
    return editor;
  }

 private:
  GridModel& m_;
};

// Calls a function whenever the watched widget is resized.
class ResizeWatch : public QObject {
 public:
  ResizeWatch(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) fn_();
    return false;
  }

 private:
  std::function<void()> fn_;
};

class GridPeer : public WidgetPeer {
 public:
  using WidgetPeer::WidgetPeer;
  void Build(QWidget* parent) override {
    auto& g = static_cast<DBGrid&>(c_);
    auto* view = new QTableView(parent);
    model_ = new GridModel(g);
    model_->setParent(view);
    model_->SetView(view);
    view->setModel(model_);
    auto* delegate = new CellDelegate(*model_, view);
    delegate->tooNarrow = [this](int c, int need) { Widen(c, need); };
    view->setItemDelegate(delegate);
    // Enter in a cell editor: once the cell is written, the grid takes Enter as on the grid
    // itself (keeps the row and goes down, never presses the form's default button). A
    // refused value keeps the cursor on its cell, whatever key left it.
    QObject::connect(delegate, &QAbstractItemDelegate::closeEditor, view,
                     [this, &g, view](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                       if (QModelIndex bad = model_ ? model_->TakeRefused() : QModelIndex(); bad.isValid()) {
                         QPersistentModelIndex keep = bad;
                         QPointer<QTableView> v = view;
                         // The box took the focus while the editor went: the grid takes it
                         // back, for when its window is active again.
                         QTimer::singleShot(0, view, [v, keep] {
                           if (!v) return;
                           if (keep.isValid()) v->setCurrentIndex(keep);
                           v->setFocus(Qt::OtherFocusReason);
                         });
                         return;
                       }
                       if (hint == QAbstractItemDelegate::SubmitModelCache) Safe([&] { g.UserKey(VK_RETURN, ssNone); });
                     });
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(false);
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view,
                     [&g](int i) { Safe([&] { g.UserTitleClick(i); }); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [this, &g](const QModelIndex& cur, const QModelIndex&) {
                       if (syncing_ || !cur.isValid()) return;
                       if (cur.column() != g.SelectedIndex()) g.SetSelectedIndex(cur.column());
                       if (cur.row() != g.Row()) Safe([&] { g.UserSelectRow(cur.row()); });
                     });
    QObject::connect(view, &QTableView::pressed, view, [this, &g](const QModelIndex& i) {
      if (syncing_) return;
      ShiftState s = ShiftOf(QGuiApplication::keyboardModifiers());
      auto b = QGuiApplication::mouseButtons() & Qt::RightButton ? MouseButton::Right
                                                                  : MouseButton::Left;
      Safe([&] { g.UserClickCell(i.row(), i.column(), b, s); });
    });
    QObject::connect(view, &QTableView::doubleClicked, view, [&g](const QModelIndex& i) {
      Safe([&] { g.UserDblClickCell(i.row(), i.column()); });
    });
    Finish(view);
    view->setMinimumSize(360, 100);  // a header and some rows, also where several grids share a window
    if (g.GetPopupMenu()) view->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    view->installEventFilter(new ResizeWatch(view, [this] { PlaceFrozen(); }));
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, view, [this, view](int c, int, int) {
      // A column the user made narrower stays so; its title takes lines as wide as it is.
      const auto& cols = model_->Columns();
      if (!sizing_ && c >= 0 && c < static_cast<int>(cols.size())) userSized_.insert(cols[c].fieldName);
      emit model_->headerDataChanged(Qt::Horizontal, c, c);
      QMetaObject::invokeMethod(view, "updateGeometries");
      PlaceFrozen();
    });
    sizing_ = true;
    model_->Reload();
    sizing_ = false;
  }

 protected:
  void Sync(Change what) override {
    auto* view = static_cast<QTableView*>(widget_.data());
    auto& g = static_cast<DBGrid&>(c_);
    if (what == Change::Data || what == Change::Items || what == Change::Properties) {
      // Declared widths after a change of the columns, each at least as wide as every word
      // of its title and as the texts its cells needed so far; a user's widths stay otherwise.
      sizing_ = true;
      if (model_->Reload() || what == Change::Items) {
        const auto& cols = model_->Columns();
        for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
          int width = cols[i].width > 0 ? cols[i].width : view->horizontalHeader()->defaultSectionSize();
          width = std::max(width, model_->TitleLeast(i));
          if (auto grown = grown_.find(cols[i].fieldName); grown != grown_.end()) width = std::max(width, grown->second);
          if (cols[i].width > 0 || width != view->columnWidth(i)) view->setColumnWidth(i, width);
        }
      }
      sizing_ = false;
    } else {
      model_->CheckRows();
    }
    model_->ForgetStyle();
    view->setSelectionBehavior(g.RowSelect() ? QAbstractItemView::SelectRows
                                             : QAbstractItemView::SelectItems);
    view->setEditTriggers(g.ReadOnly() ? QAbstractItemView::NoEditTriggers
                                       : QAbstractItemView::DoubleClicked |
                                             QAbstractItemView::EditKeyPressed);
    // A grid of whole rows to look at has no cells to go through: Tab leaves it.
    view->setTabKeyNavigation(!(g.ReadOnly() && g.RowSelect()));
    std::int64_t row = g.Row();
    if (row >= 0 && row < model_->rowCount({})) {
      int col = std::clamp(g.SelectedIndex(), 0, std::max(0, model_->columnCount({}) - 1));
      QModelIndex idx = model_->index(static_cast<int>(row), col);
      view->selectionModel()->setCurrentIndex(
          idx, QItemSelectionModel::ClearAndSelect |
                   (g.RowSelect() ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
      view->scrollTo(idx);
    }
    int rh = view->verticalHeader()->defaultSectionSize();
    if (rh > 0) g.SetPageRows(std::max(1, view->viewport()->height() / rh - 1));
    SyncFrozen();
    view->viewport()->update();
    if (frozen_) frozen_->viewport()->update();
  }

 private:
  // Frozen columns: a second view over the same model and selection, laid over the left
  // part of the grid, scrolling only up and down with it.
  void SyncFrozen() {
    auto* view = static_cast<QTableView*>(widget_.data());
    auto& g = static_cast<DBGrid&>(c_);
    int n = std::min(g.FrozenCols(), model_->columnCount({}));
    if (n <= 0) {
      delete frozen_.data();
      return;
    }
    if (!frozen_) {
      frozen_ = new QTableView(view);
      frozen_->setModel(model_);
      frozen_->setSelectionModel(view->selectionModel());
      auto* frozenCells = new CellDelegate(*model_, frozen_);
      frozenCells->tooNarrow = [this](int c, int need) { Widen(c, need); };
      frozen_->setItemDelegate(frozenCells);
      frozen_->setFocusPolicy(Qt::NoFocus);
      frozen_->verticalHeader()->hide();
      frozen_->verticalHeader()->setDefaultSectionSize(view->verticalHeader()->defaultSectionSize());
      frozen_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
      frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      frozen_->setFrameShape(QFrame::NoFrame);
      frozen_->setWordWrap(false);
      view->viewport()->stackUnder(frozen_);
      QObject::connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged,
                       view->verticalScrollBar(), &QAbstractSlider::setValue);
      QObject::connect(view->verticalScrollBar(), &QAbstractSlider::valueChanged,
                       frozen_->verticalScrollBar(), &QAbstractSlider::setValue);
      QObject::connect(frozen_.data(), &QTableView::pressed, view,
                       [view](const QModelIndex& i) { emit view->pressed(i); });
      QObject::connect(frozen_.data(), &QTableView::doubleClicked, view,
                       [view](const QModelIndex& i) { emit view->doubleClicked(i); });
      frozen_->show();
    }
    frozen_->setSelectionBehavior(view->selectionBehavior());
    frozen_->setEditTriggers(view->editTriggers());
    for (int c = 0; c < model_->columnCount({}); ++c) {
      frozen_->setColumnHidden(c, c >= n);
      if (c < n) frozen_->setColumnWidth(c, view->columnWidth(c));
    }
    PlaceFrozen();
  }
  void PlaceFrozen() {
    auto* view = static_cast<QTableView*>(widget_.data());
    if (!frozen_ || !view) return;
    auto& g = static_cast<DBGrid&>(c_);
    int n = std::min(g.FrozenCols(), model_->columnCount({}));
    int width = 0;
    for (int c = 0; c < n; ++c) {
      width += view->columnWidth(c);
      frozen_->setColumnWidth(c, view->columnWidth(c));
    }
    frozen_->horizontalHeader()->setFixedHeight(view->horizontalHeader()->height());
    frozen_->setGeometry(view->frameWidth(), view->frameWidth(), width,
                         view->viewport()->height() + view->horizontalHeader()->height());
  }

  // A cell's text needs `need` pixels: its column grows to them (soon, not while painting),
  // no wider than the grid shows, unless the user sized that column.
  void Widen(int c, int need) {
    auto* view = static_cast<QTableView*>(widget_.data());
    const auto& cols = model_->Columns();
    if (!view || c < 0 || c >= static_cast<int>(cols.size()) || userSized_.count(cols[c].fieldName)) return;
    need = std::min(need, std::max(view->viewport()->width() - 8, 60));
    if (need <= view->columnWidth(c)) return;
    int& grown = grown_[cols[c].fieldName];
    grown = std::max(grown, need);
    if (widenPending_) return;
    widenPending_ = true;
    QTimer::singleShot(0, view, [this, view] {
      widenPending_ = false;
      const auto& shown = model_->Columns();
      sizing_ = true;
      for (int i = 0; i < static_cast<int>(shown.size()); ++i)
        if (auto g = grown_.find(shown[i].fieldName); g != grown_.end() && g->second > view->columnWidth(i))
          view->setColumnWidth(i, g->second);
      sizing_ = false;
    });
  }

  QPointer<GridModel> model_;
  QPointer<QTableView> frozen_;
  bool sizing_ = false, widenPending_ = false;
  std::map<std::string, int> grown_;     // the widths cells needed, by field
  std::set<std::string> userSized_;      // fields whose column the user sized
};

// --- building ---------------------------------------------------------------------------------------------

std::unique_ptr<WidgetPeer> MakePeer(Control& c) {
  if (dynamic_cast<DBGrid*>(&c)) return std::make_unique<GridPeer>(c);
  if (dynamic_cast<LookupComboBox*>(&c)) return std::make_unique<LookupPeer>(c);
  if (dynamic_cast<Memo*>(&c)) return std::make_unique<MemoPeer>(c);
  if (dynamic_cast<ButtonEdit*>(&c)) return std::make_unique<ButtonEditPeer>(c);
  if (dynamic_cast<Edit*>(&c)) return std::make_unique<EditPeer>(c);
  if (dynamic_cast<ComboBox*>(&c)) return std::make_unique<ComboPeer>(c);
  if (dynamic_cast<CheckBox*>(&c)) return std::make_unique<CheckPeer>(c);
  if (dynamic_cast<RadioGroup*>(&c)) return std::make_unique<RadioPeer>(c);
  if (dynamic_cast<ListBox*>(&c)) return std::make_unique<ListPeer>(c);
  if (dynamic_cast<SpinEdit*>(&c)) return std::make_unique<SpinPeer>(c);
  if (dynamic_cast<DateEdit*>(&c)) return std::make_unique<DatePeer>(c);
  if (dynamic_cast<CalcEdit*>(&c)) return std::make_unique<CalcPeer>(c);
  if (dynamic_cast<Button*>(&c)) return std::make_unique<ButtonPeer>(c);
  if (dynamic_cast<Label*>(&c)) return std::make_unique<LabelPeer>(c);
  if (dynamic_cast<StatusBar*>(&c)) return std::make_unique<StatusPeer>(c);
  if (dynamic_cast<PageControl*>(&c)) return std::make_unique<PageControlPeer>(c);
  if (dynamic_cast<TabSheet*>(&c)) return std::make_unique<TabSheetPeer>(c);
  if (dynamic_cast<TabControl*>(&c)) return std::make_unique<TabControlPeer>(c);
  if (dynamic_cast<ToolBar*>(&c)) return std::make_unique<ToolBarPeer>(c);
  if (dynamic_cast<Container*>(&c)) return std::make_unique<PanelPeer>(c);
  return std::make_unique<PlaceholderPeer>(c);
}

// An input that a label before it names (the pair becomes one form row).
bool IsField(const Control* c) {
  return dynamic_cast<const Edit*>(c) || dynamic_cast<const ComboBox*>(c) ||
         dynamic_cast<const DateEdit*>(c) || dynamic_cast<const CalcEdit*>(c) ||
         dynamic_cast<const SpinEdit*>(c) || dynamic_cast<const LookupComboBox*>(c);
}
bool IsPlainLabel(const Control* c) {
  return dynamic_cast<const Label*>(c) && !dynamic_cast<const DBText*>(c);
}
bool IsPushButton(const Control* c) {
  return dynamic_cast<const Button*>(c) && !dynamic_cast<const SpeedButton*>(c);
}
bool Stretchy(const Control* c) {
  return dynamic_cast<const DBGrid*>(c) || dynamic_cast<const Memo*>(c) ||
         dynamic_cast<const ListBox*>(c) || dynamic_cast<const PageControl*>(c) ||
         dynamic_cast<const TabControl*>(c);
}

// A band of buttons: a push button, a status bar, or a panel holding only buttons, labels
// and such panels. Nothing in it is typed into or chosen from a list.
bool ButtonBand(const Control* c) {
  if (IsPushButton(c) || dynamic_cast<const SpeedButton*>(c) || dynamic_cast<const StatusBar*>(c) ||
      dynamic_cast<const Label*>(c))
    return true;
  auto* panel = dynamic_cast<const Panel*>(c);
  if (!panel) return false;
  for (const Control* k : panel->Controls())
    if (!ButtonBand(k)) return false;
  return true;
}

// The children of an auto-laid-out container by their alignment; the first client-aligned
// one takes the client area, further ones join the rows. A form's closing row of buttons
// (the push buttons ending the rows) goes apart, with its bottom-aligned bands of buttons
// (`bottom`); a bottom-aligned control with fields (`bottomFields`) stays with the rest, so
// that it scrolls with them in a window taller than the screen.
struct AlignedControls {
  std::vector<Control*> top, middle, bottom, buttons, left, right, bottomFields;
  Control* client = nullptr;
};

AlignedControls SplitByAlign(const std::vector<Control*>& kids, bool buttonsApart) {
  AlignedControls a;
  for (Control* k : kids) {
    switch (k->GetAlign()) {
      case Align::Top: a.top.push_back(k); break;
      case Align::Bottom: (buttonsApart && !ButtonBand(k) ? a.bottomFields : a.bottom).push_back(k); break;
      case Align::Left: a.left.push_back(k); break;
      case Align::Right: a.right.push_back(k); break;
      case Align::Client:
        if (!a.client) {
          a.client = k;
          break;
        }
        [[fallthrough]];
      default: a.middle.push_back(k); break;
    }
  }
  if (buttonsApart) {
    while (!a.middle.empty() && IsPushButton(a.middle.back())) {
      a.buttons.insert(a.buttons.begin(), a.middle.back());
      a.middle.pop_back();
    }
  }
  return a;
}

void LayoutChildren(Container& cont, QWidget* host, QLayout* extraTop, QWidget* footer) {
  if (!host) return;
  delete host->layout();
  if (footer) delete footer->layout();
  const auto& kids = cont.Controls();
  if (!cont.AutoLayout()) {
    std::vector<QRect> at(kids.size());
    for (std::size_t i = 0; i < kids.size(); ++i)
      if (QWidget* w = W(kids[i])) at[i] = PlacedGeometry(*kids[i], w);
    const PlacedShift shift = ShiftOfPlaced(kids, at);
    int right = 0, bottom = 0;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      QWidget* w = W(kids[i]);
      if (!w) continue;
      const int by = kids[i]->Left() >= shift.edge ? shift.by : 0;
      w->setProperty("placedShift", by);
      w->setGeometry(at[i].translated(by, 0));
      right = std::max(right, at[i].right() + 1 + by);
      bottom = std::max(bottom, at[i].bottom() + 1);
    }
    host->setMinimumSize(right, bottom);
    delete extraTop;
    return;
  }
  auto* v = new QVBoxLayout(host);
  v->setContentsMargins(6, 6, 6, 6);
  if (extraTop) v->addLayout(extraTop);
  auto [top, middle, bottom, buttons, left, right, bottomFields, client] = SplitByAlign(kids, footer != nullptr);
  for (Control* k : top) {
    if (QWidget* w = W(k)) v->addWidget(w);
  }
  bool stretched = client != nullptr;
  for (std::size_t i = 0; i < middle.size();) {
    Control* k = middle[i];
    if (IsPlainLabel(k) && i + 1 < middle.size() && IsField(middle[i + 1])) {
      auto* form = new QFormLayout();
      while (i + 1 < middle.size() && IsPlainLabel(middle[i]) && IsField(middle[i + 1])) {
        QWidget* lw = W(middle[i]);
        QWidget* fw = W(middle[i + 1]);
        if (lw && fw) form->addRow(lw, fw);
        i += 2;
      }
      v->addLayout(form);
      continue;
    }
    if (IsPushButton(k)) {
      auto* row = new QHBoxLayout();
      row->addStretch(1);
      while (i < middle.size() && IsPushButton(middle[i])) {
        if (QWidget* w = W(middle[i])) row->addWidget(w);
        ++i;
      }
      v->addLayout(row);
      continue;
    }
    if (QWidget* w = W(k)) {
      bool s = Stretchy(k) && !stretched;
      v->addWidget(w, s ? 1 : 0);
      stretched = stretched || s;
    }
    ++i;
  }
  if (!left.empty() || !right.empty()) {
    // Left- and right-aligned panels stand side by side with the client area between them.
    auto* row = new QHBoxLayout();
    for (Control* k : left) {
      if (QWidget* w = W(k)) {
        if (k->Width() > 0) w->setMinimumWidth(k->Width());
        row->addWidget(w, 0);
      }
    }
    if (QWidget* w = client ? W(client) : nullptr) row->addWidget(w, 1);
    else row->addStretch(1);
    for (Control* k : right) {
      if (QWidget* w = W(k)) {
        if (k->Width() > 0) w->setMinimumWidth(k->Width());
        row->addWidget(w, 0);
      }
    }
    v->addLayout(row, client ? 1 : 0);
    if (!client && !stretched) v->addStretch(1);
  } else if (client) {
    if (QWidget* w = W(client)) v->addWidget(w, 1);
  } else if (!stretched) {
    v->addStretch(1);
  }
  for (Control* k : bottomFields) {
    if (QWidget* w = W(k)) v->addWidget(w);
  }
  QBoxLayout* below = v;
  if (footer) {
    below = new QVBoxLayout(footer);
    below->setContentsMargins(6, 0, 6, 6);
    if (!buttons.empty()) {
      auto* row = new QHBoxLayout();
      row->addStretch(1);
      for (Control* k : buttons)
        if (QWidget* w = W(k)) row->addWidget(w);
      below->addLayout(row);
    }
  }
  for (Control* k : bottom) {
    if (QWidget* w = W(k)) below->addWidget(w);
  }
}

void BuildChildren(Container& cont, QWidget* host);

// Gives the control its widget inside `host`, and its children theirs.
void BuildPeer(Control& c, QWidget* host) {
  auto peer = MakePeer(c);
  WidgetPeer* raw = peer.get();
  raw->Build(host);
  c.SetPeer(std::move(peer));
  if (auto* sub = dynamic_cast<Container*>(&c)) BuildChildren(*sub, raw->Host());
}

void BuildChildren(Container& cont, QWidget* host) {
  for (Control* k : cont.Controls()) BuildPeer(*k, host);
  if (auto* p = PeerOf(cont)) p->Relayout();
}

// Every component once: widgets show the control's state.
void SyncAll(Form& form) {
  for (Component* c : form.Components()) {
    if (c->GetPeer()) {
      c->Changed(Change::Items);
      c->Changed(Change::Properties);
    }
  }
  form.Changed(Change::Properties);
}

// --- focus ------------------------------------------------------------------------------------------------

// The controls of a container in the order the layout shows them (LayoutChildren): the
// top band, the rows in declared order, the client area, the bottom controls with fields,
// the closing buttons, the bottom bands of buttons; a container placing its children itself, by their position (rows, then columns).
std::vector<Control*> VisualOrder(Container& cont, bool form) {
  std::vector<Control*> kids = cont.Controls();
  if (!cont.AutoLayout()) {
    std::stable_sort(kids.begin(), kids.end(), [](const Control* a, const Control* b) {
      return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
    });
    return kids;
  }
  auto [top, middle, bottom, buttons, left, right, bottomFields, client] = SplitByAlign(kids, form);
  std::vector<Control*> out = top;
  out.insert(out.end(), middle.begin(), middle.end());
  out.insert(out.end(), left.begin(), left.end());
  if (client) out.push_back(client);
  out.insert(out.end(), right.begin(), right.end());
  out.insert(out.end(), bottomFields.begin(), bottomFields.end());
  out.insert(out.end(), buttons.begin(), buttons.end());
  out.insert(out.end(), bottom.begin(), bottom.end());
  return out;
}

bool TakesTab(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy(); }

// The widgets of one control that take the Tab key, in the order they sit in it (a radio
// group's buttons, an edit with a button's line ...).
void TabStops(QWidget* w, std::vector<QWidget*>& out) {
  if (TakesTab(w)) out.push_back(w);
  if (qobject_cast<QAbstractItemView*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) return;
  for (QObject* o : w->children()) {
    if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow()) TabStops(c, out);
  }
}

void CollectTabStops(Container& cont, bool form, std::vector<QWidget*>& out) {
  for (Control* k : VisualOrder(cont, form)) {
    QWidget* w = W(k);
    if (!w) continue;
    if (auto* sub = dynamic_cast<Container*>(k)) {
      // A page control's tabs, a tab control's bar, then what their pages hold.
      if (auto* tw = qobject_cast<QTabWidget*>(w)) {
        if (QTabBar* bar = tw->tabBar(); bar && TakesTab(bar)) out.push_back(bar);
      } else if (auto* bar = w->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly); bar && TakesTab(bar)) {
        out.push_back(bar);
      }
      CollectTabStops(*sub, false, out);
    } else {
      TabStops(w, out);
    }
  }
}

// Tab goes through a form's controls in the order they are seen.
void ChainFocus(Form& form) {
  std::vector<QWidget*> stops;
  CollectTabStops(form, true, stops);
  for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
  if (auto* win = dynamic_cast<FormWindow*>(WidgetOf(form))) win->stops.assign(stops.begin(), stops.end());
}

void FormNeedsTabOrder(Control& c) {
  Form* f = c.OwnerForm();
  if (f && f->GetPeer() && WidgetOf(*f)) ChainFocus(*f);
}

// A window shown with no focus gets it on the control the form names (ActiveControl), else
// on its first control that takes Tab: the first key typed must not be lost.
bool IsTabOrButton(const QWidget* w) {
  return qobject_cast<const QTabBar*>(w) || qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w);
}

void FocusFirst(Form& form) {
  QWidget* win = WidgetOf(form);
  if (!win || !win->isVisible()) return;
  // A field that has the focus keeps it (the form's OnShow put it there, or the window had
  // it before); a tab bar or a button got it only by being first when the window came up.
  if (QWidget* had = win->focusWidget(); had && had->isVisible() && had->isEnabled() && !IsTabOrButton(had)) return;
  if (Control* a = form.ActiveControl(); a && a != &form) {
    QWidget* aw = W(a);
    if (aw && aw->focusProxy()) aw = aw->focusProxy();
    if (aw && aw->isVisible() && aw->isEnabled() && !IsTabOrButton(aw) && !dynamic_cast<Container*>(a)) {
      aw->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  // The first field to type or choose in; tabs and buttons only when there is none.
  QWidget* first = nullptr;
  for (QWidget* n = win->nextInFocusChain(); n && n != win; n = n->nextInFocusChain()) {
    if (!win->isAncestorOf(n) || !TakesTab(n) || !n->isVisible() || !n->isEnabled()) continue;
    if (!first) first = n;
    if (!IsTabOrButton(n)) {
      first = n;
      break;
    }
  }
  // A window of buttons only: its default button, so that Enter does what it shows.
  if (first && IsTabOrButton(first)) {
    if (Button* b = form.DefaultButton(); b && W(b) && W(b)->isVisible()) first = W(b);
  }
  if (!first) return;
  first->setFocus(Qt::TabFocusReason);
  // As the edits of the program's old platform did (AutoSelect): the field's text is
  // selected, so what is typed first replaces it.
  if (auto* le = qobject_cast<QLineEdit*>(first)) le->selectAll();
  if (auto* cb = qobject_cast<QComboBox*>(first); cb && cb->lineEdit()) cb->lineEdit()->selectAll();
}

// --- keys ---------------------------------------------------------------------------------------------------

Word VirtualKey(const QKeyEvent* k) {
  int key = k->key();
  bool keypad = k->modifiers() & Qt::KeypadModifier;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<Word>(VK_F1 + (key - Qt::Key_F1));
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<Word>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9 && !keypad) return static_cast<Word>('0' + (key - Qt::Key_0));
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Plus: return keypad ? VK_ADD : 0;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : 0;
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : 0;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : 0;
    default: return 0;
  }
}

// The cell editor that `o` is or lies in, with its item view; {null, null} for anything
// else (the view itself included).
std::pair<QAbstractItemView*, QWidget*> CellEditorOf(QObject* o) {
  for (QObject* w = o; w && w->isWidgetType() && w->parent(); w = w->parent()) {
    QObject* port = w->parent();
    if (auto* view = qobject_cast<QAbstractItemView*>(port->parent()); view && port == view->viewport())
      return {view, static_cast<QWidget*>(w)};
    if (qobject_cast<QAbstractItemView*>(w)) break;
  }
  return {nullptr, nullptr};
}

// Ends an open cell edit, keeping what was typed.
void CommitEditor(QAbstractItemView* view, QWidget* editor) {
  QAbstractItemDelegate* d = view->itemDelegateForIndex(view->currentIndex());
  if (!d || !editor) return;
  emit d->commitData(editor);
  emit d->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// The line an editor types into (a line edit, or the line of an editable combo box).
QLineEdit* LineOf(QWidget* editor) {
  if (auto* le = qobject_cast<QLineEdit*>(editor)) return le;
  if (auto* cb = qobject_cast<QComboBox*>(editor)) return cb->lineEdit();
  return nullptr;
}

// A value typed into `window` and not yet handed over, because the focus has not left its
// line or cell: Enter and Esc, the close button and the menu bar run their commands with the
// focus where it is. The line is read as when it is left; an open cell keeps its text.
void CommitPendingEdit(QWidget* window) {
  QWidget* focus = window ? window->focusWidget() : nullptr;
  if (!focus || focus->window() != window) return;
  if (auto* line = dynamic_cast<LeaveLineEdit*>(focus)) return line->Commit();
  if (auto [view, editor] = CellEditorOf(focus); view) {
    QPointer<QAbstractItemView> guard = view;
    CommitEditor(view, editor);
    if (guard) view->setFocus(Qt::OtherFocusReason);
  }
}

// What a person does to a window: dropped while long work repaints.
bool IsUserAction(QObject* o, QEvent::Type t) {
  switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    case QEvent::Close:
      return o->isWidgetType() && static_cast<QWidget*>(o)->isWindow();
    default:
      return false;
  }
}

class EventFilter : public QObject {
 public:
  explicit EventFilter(const QtBackend& backend) : backend_(backend) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (backend_.Busy() && IsUserAction(o, e->type())) {
      e->ignore();
      return true;
    }
    if (e->type() == QEvent::KeyPress) return Key(o, static_cast<QKeyEvent*>(e));
    if (e->type() == QEvent::FocusIn) Focus(o);
    if (e->type() == QEvent::Show) WidenToTitle(o);
    return false;
  }

 private:
  static Control* ControlOf(QObject* o) { return dynamic_cast<Control*>(ComponentOfObject(o)); }

  // A dialog of Qt's or of the report layer (the preview, its export options, the file and
  // print dialogs) as wide as its title, which the title bar would cut ("Сохранить в Ex…");
  // message boxes and the forms' windows see to it themselves.
  static void WidenToTitle(QObject* o) {
    auto* d = qobject_cast<QDialog*>(o);
    if (!d || !d->isWindow() || qobject_cast<QMessageBox*>(d)) return;
    const QRect area = AvailableArea(d);
    const QMargins frame = FrameMargins(d);
    const int want = std::min(CaptionWidth(d->windowTitle()), InsideOfArea(area, frame).width());
    if (d->width() >= want) return;
    const int grow = want - d->width();
    d->resize(want, d->height());
    const int outer = want + frame.left() + frame.right();
    d->move(std::clamp(d->x() - grow / 2, area.left(), std::max(area.left(), area.right() + 1 - outer)), d->y());
  }

  // A key that may run a command of the window rather than edit the text: Enter (the default
  // button), Esc (the cancel button), a function key, a menu's shortcut.
  static bool RunsCommand(Control& ctl, Form& form, Word vk, ShiftState shift) {
    if (vk == VK_RETURN || vk == VK_ESCAPE || (vk >= VK_F1 && vk <= VK_F12)) return true;
    const ShortCut sc{vk, shift};
    for (Control* c = &ctl; c; c = c->Parent())
      if (PopupMenu* pm = c->GetPopupMenu(); pm && pm->FindShortCut(sc)) return true;
    return form.Menu() && form.Menu()->FindShortCut(sc);
  }

  // A combo box, lookup box or list box that takes no text of its own.
  static bool PicksByTyping(const Control* ctl) {
    if (auto* cb = dynamic_cast<const ComboBox*>(ctl)) return cb->Style() == ComboStyle::DropDownList;
    return dynamic_cast<const LookupComboBox*>(ctl) || dynamic_cast<const ListBox*>(ctl);
  }

  // A character typed into the open list of such a box moves the list's cursor by the same
  // rule; Enter (or a click) then picks, as Qt does.
  bool PopupKey(QObject* o, QWidget* popup, QKeyEvent* k) {
    auto* combo = qobject_cast<QComboBox*>(popup->parentWidget());
    if (!combo || combo->isEditable() || o != combo->view() || !PicksByTyping(ControlOf(combo))) return false;
    const QString text = k->text();
    if (text.isEmpty() || !(text[0].isPrint() || text[0] == QChar('\b')) ||
        (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
      return false;
    const auto ucs = text.toUcs4();
    const std::string want = popupTyped_.Next(ucs.isEmpty() ? 0 : static_cast<char32_t>(ucs[0]));
    QAbstractItemModel* m = combo->model();
    const std::int64_t row = TypedItem(m->rowCount(), [&](std::int64_t r) {
      return S(m->index(static_cast<int>(r), combo->modelColumn()).data().toString());
    }, want);
    if (row >= 0) {
      popupTyped_.Found(want);
      combo->view()->setCurrentIndex(m->index(static_cast<int>(row), combo->modelColumn()));
    }
    return true;
  }

  bool Key(QObject* o, QKeyEvent* k) {
    if (!o->isWidgetType()) return false;
    if (QWidget* popup = QApplication::activePopupWidget()) return PopupKey(o, popup, k);
    // A key the focus widget ignores travels up to its parents through this filter again;
    // it is handled once, where it was first delivered: at the focus widget, or (no widget
    // has the focus) at the first widget that got it.
    auto* widget = static_cast<QWidget*>(o);
    if (QWidget* focus = QApplication::focusWidget()) {
      if (o != focus) return false;
    } else if (k == last_ && lastReceiver_ && widget != lastReceiver_ && widget->isAncestorOf(lastReceiver_)) {
      return false;
    }
    last_ = k;
    lastReceiver_ = widget;
    Control* ctl = ControlOf(o);
    if (!ctl) return false;
    Form* form = ctl->OwnerForm();
    if (!form) return false;
    Word vk = VirtualKey(k);
    ShiftState shift = ShiftOf(k->modifiers());
    auto* grid = dynamic_cast<DBGrid*>(ctl);
    if (grid) {
      if (LeavesGrid(k)) return LeaveGrid(o, k);
      if (auto [view, editor] = CellEditorOf(o); view) return EditorKey(o, view, editor, *grid, *form, k);
    }
    if (dynamic_cast<Memo*>(ctl) && vk == VK_RETURN) return false;
    if (vk) {
      if (RunsCommand(*ctl, *form, vk, shift)) Safe([widget] { CommitPendingEdit(widget->window()); });
      bool consumed = false;
      Safe([&] { consumed = ctl->UserKey(vk, shift); });
      if (consumed) return true;
    }
    char32_t ch = 0;
    if (!TypedChar(o, ctl, form, k, ch)) return true;
    if (!ch) return false;
    // A list picked from by typing picks as the window layer does (the item the text
    // equals before one it only begins), not as Qt's own search (the first that begins).
    if (PicksByTyping(ctl)) {
      Safe([&] { Guarded([&] { ctl->DoCharDefault(ch); }); });
      return true;
    }
    // A character typed on a grid's cell starts editing it with that character, as in a
    // spreadsheet; on a grid that cannot be edited there it looks a row up (a code picker).
    if (grid) {
      auto* view = qobject_cast<QAbstractItemView*>(o);
      const QModelIndex cur = view ? view->currentIndex() : QModelIndex();
      if (cur.isValid() && (cur.flags() & Qt::ItemIsEditable)) {
        StartTyping(view, ch);
      } else {
        Safe([&] { Guarded([&] { grid->DoCharDefault(ch); }); });
      }
      return true;
    }
    return false;
  }

  // The program's character handlers for a printable key: false when they swallowed it
  // (or typed another character themselves); else `ch` is the character to type (0 when
  // the key types none).
  bool TypedChar(QObject* o, Control* ctl, Form* form, QKeyEvent* k, char32_t& ch) {
    ch = 0;
    QString text = k->text();
    if (text.isEmpty() || !text[0].isPrint() || (ShiftOf(k->modifiers()) & (ssCtrl | ssAlt))) return true;
    auto ucs = text.toUcs4();
    if (ucs.isEmpty()) return true;
    ch = static_cast<char32_t>(ucs[0]);
    bool handlers = ctl->OnKeyPress || (form->KeyPreview() && form->OnKeyPress);
    if (!handlers) return true;
    char32_t orig = ch;
    Safe([&] {
      Guarded([&] {
        if (form->KeyPreview()) Fire(form->OnKeyPress, ch);
        if (ch) Fire(ctl->OnKeyPress, ch);
      });
    });
    if (ch == 0) return false;
    if (ch != orig) {
      if (auto* le = qobject_cast<QLineEdit*>(o); le && !le->isReadOnly()) {
        uint u = ch;
        le->insert(QString::fromUcs4(reinterpret_cast<const char32_t*>(&u), 1));
        if (auto* e = dynamic_cast<Edit*>(ctl)) Safe([&] { e->UserSetText(S(le->text())); });
        return false;
      }
    }
    return true;
  }

  // A key in a grid's cell editor. The editor keeps what editing needs: characters, moving
  // in the text, Enter (ends the edit; the grid then keeps the row), Esc (drops it), Tab;
  // Up, Down and the page keys go on to the view, which ends the edit and moves. Function
  // keys, Insert and Ctrl+Delete end the edit and then go to the grid (F3 pickers ...).
  bool EditorKey(QObject* o, QAbstractItemView* view, QWidget* editor, DBGrid& grid, Form& form, QKeyEvent* k) {
    const int key = k->key();
    const bool command = (key >= Qt::Key_F1 && key <= Qt::Key_F12) || key == Qt::Key_Insert ||
                         (key == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier));
    // Up and Down in a line (not a pick list's, which steps through its items) leave the
    // cell as on the grid itself: Down on the last row adds one there.
    const bool moving = (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) &&
                        k->modifiers() == Qt::NoModifier && qobject_cast<QLineEdit*>(editor);
    if (command || moving) {
      const Word vk = VirtualKey(k);
      QPointer<QAbstractItemView> guard = view;
      QPointer<GridModel> model = dynamic_cast<GridModel*>(view->model());
      if (model) model->ForgetRefusal();
      CommitEditor(view, editor);
      if (guard) view->setFocus(Qt::OtherFocusReason);
      // A refused value keeps the cursor on its cell (the box has said why).
      if (moving && model && model->LastRefused()) return true;
      Safe([&] { grid.UserKey(vk, ShiftOf(k->modifiers())); });
      return true;
    }
    char32_t ch = 0;
    return !TypedChar(o, &grid, &form, k, ch);
  }

  // Ctrl+Tab and Ctrl+Shift+Tab: Tab goes from cell to cell in a grid, these leave it.
  static bool LeavesGrid(const QKeyEvent* k) {
    return (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (k->modifiers() & Qt::ControlModifier);
  }
  // The cell being typed in is written first; a refused value keeps the cursor on its cell.
  static bool LeaveGrid(QObject* o, QKeyEvent* k) {
    const bool next = k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
    auto [view, editor] = CellEditorOf(o);
    if (!view) view = qobject_cast<QAbstractItemView*>(o);
    if (!view) return false;
    QPointer<QAbstractItemView> guard = view;
    if (editor) {
      QPointer<GridModel> model = dynamic_cast<GridModel*>(view->model());
      if (model) model->ForgetRefusal();
      CommitEditor(view, editor);
      if (!guard) return true;
      view->setFocus(Qt::OtherFocusReason);
      if (model && model->LastRefused()) return true;
    }
    if (auto* win = dynamic_cast<FormWindow*>(view->window())) win->StepFocus(next);
    return true;
  }

  // Opens the editor of the current cell with the typed character in it.
  static void StartTyping(QAbstractItemView* view, char32_t ch) {
    const QModelIndex idx = view->currentIndex();
    if (!idx.isValid() || !(idx.flags() & Qt::ItemIsEditable)) return;
    if (!view->isPersistentEditorOpen(idx) && view->indexWidget(idx) == nullptr) view->edit(idx);
    if (QLineEdit* line = LineOf(view->indexWidget(idx))) {
      // In place of the cell's text, through the editor's own checks (a number takes no
      // letters); a refused character leaves the editor open on the old text.
      uint u = ch;
      line->selectAll();
      line->insert(QString::fromUcs4(reinterpret_cast<const char32_t*>(&u), 1));
    }
  }

  const QtBackend& backend_;
  const QKeyEvent* last_ = nullptr;
  QPointer<QWidget> lastReceiver_;
  TypeAhead popupTyped_;

  void Focus(QObject* o) {
    Control* ctl = ControlOf(o);
    if (!ctl || !ctl->TakesFocus()) return;
    Form* form = ctl->OwnerForm();
    if (!form || form->ActiveControl() == ctl) return;
    Safe([&] { Guarded([&] { form->SetActiveControl(ctl); }); });
  }
};

QMessageBox::StandardButton ToButton(int id) {
  switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    default: return QMessageBox::Ignore;
  }
}

const char* RussianText(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Отмена";
    case IDYES: return "Да";
    case IDNO: return "Нет";
    case IDABORT: return "Прервать";
    case IDRETRY: return "Повторить";
    default: return "Пропустить";
  }
}

// "Файлы XML|*.xml|Все файлы|*.*" → "Файлы XML (*.xml);;Все файлы (*.*)".
QString QtFilter(const std::string& filter) {
  auto parts = tx::Split(filter, '|');
  QStringList out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    out << Q(parts[i]) + " (" + Q(tx::ReplaceAll(parts[i + 1], ";", " ")) + ")";
  }
  return out.join(";;");
}

// A box of more lines than this shows its list in a scrollable area.
constexpr int kLongBoxLines = 20;
// A line longer than this (in characters) would wrap past the screen on its own: a list
// written on one line, items after ", ".
constexpr int kLongLineChars = 1000;
// Lines of the list shown at once.
constexpr int kShownListLines = 15;

// A box that lists many persons (or files, or errors) would grow past the screen and push
// its buttons out of reach. Its first line stays the box's text, the lines after it go into
// a read-only scrollable list (that can also be copied), and a question's last line (what
// "Да" and "Нет" do) stays below the list, where it is seen before a button is pressed. The
// box keeps the whole text in the property "wholeText". The first line is a label of its own
// ("MessageHead"): Qt sizes the box by its own label's line, which it no longer shows whole
// beside the list.
void ShowLongTextAsList(QMessageBox& mb, const std::string& text, bool question) {
  std::vector<std::string> lines;
  for (const std::string& line : tx::Split(text, '\n')) {
    // A list on one line: an item a line, so that it goes into the list like any other.
    if (Q(line).size() <= kLongLineChars) {
      lines.push_back(line);
      continue;
    }
    for (const std::string& item : tx::Split(tx::ReplaceAll(line, ", ", ",\n"), '\n')) lines.push_back(item);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (static_cast<int>(lines.size()) <= kLongBoxLines) return;
  auto* label = mb.findChild<QLabel*>("qt_msgbox_label");
  auto* grid = qobject_cast<QGridLayout*>(mb.layout());
  if (!label || !grid) return;
  const std::string head = lines.front();
  std::string tail;
  if (question) {
    tail = lines.back();
    lines.pop_back();
  }
  QStringList list;
  for (std::size_t i = 1; i < lines.size(); ++i) list << Q(lines[i]);

  auto* body = new QWidget(&mb);
  body->setObjectName("MessageBody");
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  delete grid->replaceWidget(label, body);
  label->setText(Q(head));
  label->hide();
  column->addWidget(label);
  auto* first = new QLabel(Q(head), body);
  first->setObjectName("MessageHead");
  first->setWordWrap(true);
  first->setTextInteractionFlags(label->textInteractionFlags());
  column->addWidget(first);
  auto* view = new QPlainTextEdit(body);
  view->setObjectName("MessageList");
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setPlainText(list.join('\n'));
  const QFontMetrics fm(view->font());
  // As wide as the longest line, the first one too (in one line where the screen allows).
  int widest = first->fontMetrics().horizontalAdvance(Q(head));
  for (const QString& l : list) widest = std::max(widest, fm.horizontalAdvance(l));
  const QScreen* screen = mb.screen() ? mb.screen() : QGuiApplication::primaryScreen();
  const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const int chrome = 2 * view->frameWidth() + 2 * static_cast<int>(view->document()->documentMargin()) +
                     view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  view->setFixedHeight(std::min(kShownListLines * fm.lineSpacing() + chrome, room.height() / 2));
  view->setMinimumWidth(std::clamp(widest + chrome + fm.averageCharWidth(), 300, room.width() * 3 / 5));
  column->addWidget(view);
  if (!tail.empty()) {
    auto* after = new QLabel(Q(tail), body);
    after->setObjectName("MessageTail");
    after->setWordWrap(true);
    column->addWidget(after);
  }
  mb.setProperty("wholeText", Q(text));
}

}  // namespace

QWidget* WidgetOf(const Component& c) {
  auto* p = PeerOf(c);
  return p ? p->Widget() : nullptr;
}

// The wait panel steps aside while a box or a dialog asks the user something: it must
// never cover what it waits for. It comes back when the answer is given.
class SplashAside {
 public:
  explicit SplashAside(QtBackend& b) : b_(b) { b_.StepAside(true); }
  ~SplashAside() { b_.StepAside(false); }
  SplashAside(const SplashAside&) = delete;
  SplashAside& operator=(const SplashAside&) = delete;

 private:
  QtBackend& b_;
};

// The window a box or a dialog belongs to: the active one, never the wait panel, else
// the window of the form last activated.
static QWidget* DialogParent(QWidget* splash) {
  QWidget* w = QApplication::activeModalWidget();
  if (!w || w == splash) w = QApplication::activeWindow();
  if (!w || w == splash) {
    Form* f = ActiveForm();
    w = f ? WidgetOf(*f) : nullptr;
  }
  return w && w->isVisible() && w != splash ? w : nullptr;
}

// --- QtBackend ---------------------------------------------------------------------------------------------

QtBackend::QtBackend() {
  QString platform = QGuiApplication::platformName();
  unattended_ = platform == "offscreen" || platform == "minimal";
  filter_ = std::make_unique<EventFilter>(*this);
  qApp->installEventFilter(filter_.get());
  qApp->setQuitOnLastWindowClosed(false);
}

QtBackend::~QtBackend() {
  if (qApp && filter_) qApp->removeEventFilter(filter_.get());
  delete splash_.data();
}

void QtBackend::Realize(Form& form) {
  if (form.GetPeer()) return;
  auto fp = std::make_unique<FormPeer>(form);
  FormPeer* raw = fp.get();
  raw->Build(nullptr);
  form.SetPeer(std::move(fp));
  BuildChildren(form, raw->Host());
  for (Component* c : form.Components()) {
    if (dynamic_cast<Menu*>(c) || dynamic_cast<MenuItem*>(c)) {
      c->SetPeer(std::make_unique<MenuPeer>(form));
    }
  }
  raw->RebuildMenus();
  SyncAll(form);
  ChainFocus(form);
  raw->ApplyGeometry();
}

void QtBackend::ShowForm(Form& form) {
  Realize(form);
  QWidget* w = WidgetOf(form);
  if (!w) return;
  // The window it is opened from: a window without a place of its own stands over it.
  QWidget* owner = DialogParent(splash_);
  auto* fp = dynamic_cast<FormPeer*>(form.GetPeer());
  const bool showing = !w->isVisible();
  w->setWindowModality(form.Modal() ? Qt::ApplicationModal : Qt::NonModal);
  if (form.Modal() && !w->isVisible()) {
    // A dialog stays above the window that called it, whatever the window manager does
    // with a new window (some put it behind the active one): a dialog window, transient
    // for its caller. It keeps the buttons of a window.
    if (w->windowType() != Qt::Dialog) {
      w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    }
    if (owner && owner != w) {
      w->winId();
      if (QWindow* h = w->windowHandle(); h && owner->windowHandle()) h->setTransientParent(owner->windowHandle());
    }
  }
  // After the window's kind is settled (changing it makes a new native window).
  if (fp && showing) fp->PlaceForShow(owner);
  form.Changed(Change::Properties);
  w->show();
  w->raise();
  w->activateWindow();
  if (fp && showing) fp->WatchFrame();
  // Once the form's OnShow has run (it may name its own first control).
  QTimer::singleShot(0, w, [&form] { FocusFirst(form); });
}

void QtBackend::HideForm(Form& form) {
  if (QWidget* w = WidgetOf(form)) w->hide();
}

void QtBackend::ComponentAdded(Component& c) {
  Form* form = c.OwnerForm();
  if (!form || !form->GetPeer()) return;
  if (dynamic_cast<Menu*>(&c) || dynamic_cast<MenuItem*>(&c)) {
    c.SetPeer(std::make_unique<MenuPeer>(*form));
    c.Changed(Change::Items);
    return;
  }
  auto* ctl = dynamic_cast<Control*>(&c);
  if (!ctl || !ctl->Parent()) return;
  WidgetPeer* parentPeer = PeerOf(*ctl->Parent());
  if (!parentPeer) return;
  BuildPeer(*ctl, parentPeer->Host());
  parentPeer->Relayout();
  ctl->Changed(Change::Items);
  ctl->Changed(Change::Properties);
  ChainFocus(*form);
}

void QtBackend::FormDestroyed(Form& form) {
  auto comps = form.Components();
  for (auto it = comps.rbegin(); it != comps.rend(); ++it) (*it)->SetPeer(nullptr);
  form.SetPeer(nullptr);
  loops_.erase(&form);
}

void QtBackend::RunModal(Form& form) {
  if (form.GetModalResult() != mrNone) return;
  if (unattended_) {
    throw ScriptFailure("dialog " + form.Name() +
                        " was shown modally under the offscreen platform, where nobody can "
                        "answer it");
  }
  Realize(form);
  QWidget* w = WidgetOf(form);
  if (!w) return;
  SplashAside aside(*this);
  if (!w->isVisible()) {
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
  }
  w->raise();
  w->activateWindow();
  QEventLoop loop;
  loops_[&form] = &loop;
  loop.exec();
  loops_.erase(&form);
}

void QtBackend::EndModal(Form& form) {
  auto it = loops_.find(&form);
  if (it != loops_.end() && it->second) it->second->quit();
}


namespace {

// A message box as wide as its caption: Qt sizes a box by its text, and the window manager
// then cuts a longer caption in the title bar ("Под…ние").
class CaptionedBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* e) override {
    QMessageBox::showEvent(e);  // Qt fixes the box's size to its text here
    middle_ = pos().x() + frameGeometry().width() / 2;  // where Qt put it: over its window
    Widen();
  }
  // Qt sizes the box to its text again on every layout request and style or font change.
  bool event(QEvent* e) override {
    const bool done = QMessageBox::event(e);
    if (e->type() == QEvent::LayoutRequest && isVisible()) Widen();
    return done;
  }
  void changeEvent(QEvent* e) override {
    QMessageBox::changeEvent(e);
    if (isVisible() && (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)) Widen();
  }

 private:
  void Widen() {
    const QRect area = AvailableArea(this);
    const QMargins frame = FrameMargins(this);
    const int most = InsideOfArea(area, frame).width();
    const int want = std::min(CaptionWidth(windowTitle()), most);
    if (width() >= want && width() <= most) return;
    const int w = std::max(want, std::min(width(), most));
    const int h = layout() && layout()->hasHeightForWidth() ? std::max(layout()->totalHeightForWidth(w), height())
                                                              : height();
    setFixedSize(w, h);
    // Still centred where Qt put it, and on the screen; only sideways, in Qt's own notion of
    // the place (the window manager may not have framed the box yet).
    const int outer = w + frame.left() + frame.right();
    const int x = std::clamp(middle_ - outer / 2, area.left(), std::max(area.left(), area.right() + 1 - outer));
    if (x != pos().x()) move(x, pos().y());
  }
  int middle_ = 0;
};

}  // namespace

int QtBackend::ShowMessageBox(const MessageBoxInfo& box) {
  if (unattended_) {
    throw ScriptFailure("message box under the offscreen platform: [" + box.caption + "] " +
                        box.text);
  }
  SplashAside aside(*this);
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (box.flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
  }
  CaptionedBox mb(icon, Q(box.caption), Q(box.text), QMessageBox::NoButton, DialogParent(splash_));
  auto answers = AnswersOf(box.flags);
  ShowLongTextAsList(mb, box.text, answers.size() > 1);
  std::vector<QAbstractButton*> buttons;
  for (int id : answers) {
    QAbstractButton* b = mb.addButton(ToButton(id));
    b->setText(QString::fromUtf8(RussianText(id)));
    buttons.push_back(b);
  }
  int def = (box.flags >> 8) & 0x3;
  if (def < static_cast<int>(buttons.size())) {
    mb.setDefaultButton(static_cast<QPushButton*>(buttons[def]));
  }
  bool hasCancel = false;
  for (int id : answers) hasCancel = hasCancel || id == IDCANCEL;
  mb.setEscapeButton(hasCancel ? mb.button(QMessageBox::Cancel) : buttons.back());
  mb.exec();
  QAbstractButton* clicked = mb.clickedButton();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i] == clicked) return answers[i];
  }
  return hasCancel ? IDCANCEL : answers.back();
}

bool QtBackend::ExecuteDialog(CommonDialog& d) {
  if (unattended_) {
    throw ScriptFailure("file dialog " + d.Name() +
                        " was opened under the offscreen platform, where nobody can answer it");
  }
  SplashAside aside(*this);
  QWidget* parent = DialogParent(splash_);
  QString start = Q(d.FileName.empty() ? d.InitialDir : d.FileName);
  const FileChoice kind = d.GetKind() == CommonDialog::Kind::Folder ? FileChoice::Folder
                          : d.GetKind() == CommonDialog::Kind::Open ? FileChoice::Open
                                                                    : FileChoice::Save;
  const QString chosen = ChooseFile(parent, kind, Q(d.Title), start, QtFilter(d.Filter));
  if (chosen.isEmpty()) return false;
  d.FileName = S(chosen);
  return true;
}

// --- the file dialog ---------------------------------------------------------------------------------------

namespace {

// "12 байт", "1,2 КБ", "3,4 МБ": the size column in Russian (Qt's own says "KiB" whatever
// the language).
QString SizeText(qint64 bytes) {
  const QLocale ru(QLocale::Russian, QLocale::Russia);
  if (bytes < 1024) return ru.toString(bytes) + " байт";
  static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
  double v = static_cast<double>(bytes);
  int u = -1;
  do {
    v /= 1024;
    ++u;
  } while (v >= 1024 && u < 3);
  return ru.toString(v, 'f', v < 10 ? 1 : 0) + " " + QString::fromUtf8(units[u]);
}

// The size and date columns of the file list in Russian: Qt writes them in the language of
// the system (often English: "16 Dec 2026 00:02:42").
class FileColumnsDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const auto* model = qobject_cast<const QFileSystemModel*>(index.model());
    if (!model) return;
    if (index.column() == 1) {
      option->text = model->isDir(index) ? QString() : SizeText(model->size(index));
    } else if (index.column() == 3) {
      option->text = QLocale(QLocale::Russian, QLocale::Russia).toString(model->lastModified(index), "dd.MM.yyyy HH:mm");
    }
  }
};

// The program's own file dialog: Qt's widgets, never the desktop's dialog (a GTK or portal
// dialog speaks the language of the desktop and keeps its own sizes), with Qt's Russian
// texts, its columns and places as wide as what they show, and as wide as they need on the
// screen.
class FileDialog : public QFileDialog {
 public:
  FileDialog(QWidget* parent, const QString& title, const QString& start, const QString& filter)
      : QFileDialog(parent, title, start, filter) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setItemDelegate(new FileColumnsDelegate(this));
  }

 protected:
  void showEvent(QShowEvent* e) override {
    QFileDialog::showEvent(e);
    Fit();
    // The folder's entries are read after the dialog shows: fit them once they are there.
    if (auto* model = findChild<QFileSystemModel*>(); model && !watching_) {
      watching_ = true;
      connect(model, &QFileSystemModel::directoryLoaded, this, [this] { Fit(); });
    }
  }

 private:
  bool watching_ = false;
  // Columns (and the places at the left) as wide as their widest text, the dialog as wide
  // as they need within the screen.
  void Fit() {
    auto* tree = findChild<QTreeView*>("treeView");
    auto* places = findChild<QListView*>("sidebar");
    auto* split = findChild<QSplitter*>("splitter");
    if (!tree || !places || !split) return;
    QHeaderView* head = tree->header();
    const QFontMetrics fm(tree->font());
    const int pad = 3 * fm.averageCharWidth() + 2 * tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    // What the size and date columns can hold at most; the kind column, its texts.
    const int widths[] = {0, fm.horizontalAdvance(SizeText(1023 * 1024)), 0,
                          fm.horizontalAdvance(QLocale().toString(QDateTime(QDate(2088, 8, 28), QTime(8, 8)), "dd.MM.yyyy HH:mm"))};
    int columns = 0;
    QAbstractItemModel* model = tree->model();
    for (int c = 1; c < head->count(); ++c) {
      int w = std::max(widths[std::min(c, 3)], head->sectionSizeHint(c));
      if (c == 2) {
        for (int r = 0; model && r < model->rowCount(tree->rootIndex()); ++r)
          w = std::max(w, fm.horizontalAdvance(model->index(r, c, tree->rootIndex()).data().toString()));
      }
      w += pad;
      if (head->sectionSize(c) < w) head->resizeSection(c, w);
      if (!head->isSectionHidden(c)) columns += head->sectionSize(c);
    }
    int place = 0;
    for (int r = 0; r < places->model()->rowCount(); ++r) {
      const QModelIndex i = places->model()->index(r, 0);
      place = std::max(place, places->sizeHintForIndex(i).width());
    }
    place += 2 * places->frameWidth() + places->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QList<int> sizes = split->sizes();
    const int nameColumn = std::max(head->sectionSize(0), 20 * fm.averageCharWidth());
    if (sizes.size() == 2 && sizes[0] < place) {
      sizes[1] = std::max(sizes[1] - (place - sizes[0]), 0);
      sizes[0] = place;
    }
    const int want = place + nameColumn + columns + 2 * tree->frameWidth() +
                     tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + (width() - split->width()) + 8;
    const int most = InsideOfArea(AvailableArea(this), FrameMargins(this)).width();
    if (width() < want) resize(std::min(want, most), height());
    if (sizes.size() == 2) {
      sizes[1] = std::max(split->width() - sizes[0], 0);
      split->setSizes(sizes);
    }
  }
};

}  // namespace

QString ChooseFile(QWidget* parent, FileChoice kind, const QString& title, const QString& start, const QString& filter) {
  FileDialog dialog(parent, title, QString(), filter);
  switch (kind) {
    case FileChoice::Folder:
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly, true);
      if (!start.isEmpty()) dialog.setDirectory(start);
      break;
    case FileChoice::Open:
    case FileChoice::Save: {
      dialog.setFileMode(kind == FileChoice::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
      dialog.setAcceptMode(kind == FileChoice::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
      const QFileInfo at(start);
      if (start.isEmpty()) break;
      if (at.isDir()) {
        dialog.setDirectory(start);
      } else {
        dialog.setDirectory(at.absolutePath());
        dialog.selectFile(at.fileName());
      }
      break;
    }
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}

void QtBackend::MakeSplash() {
  if (splash_) return;
  auto* panel = new QFrame();
  panel->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  panel->setFrameShape(QFrame::Box);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(24, 24, 24, 24);
  splashText_ = new QLabel(panel);
  splashText_->setObjectName("SplashText");
  splashText_->setAlignment(Qt::AlignCenter);
  QFont f = splashText_->font();
  f.setBold(true);
  splashText_->setFont(f);
  column->addWidget(splashText_);
  splashCount_ = new QLabel(panel);
  splashCount_->setObjectName("SplashCount");
  splashCount_->setAlignment(Qt::AlignCenter);
  column->addWidget(splashCount_);
  auto* bar = new QProgressBar(panel);
  bar->setObjectName("SplashBar");
  bar->setTextVisible(false);
  column->addWidget(bar);
  splashBar_ = bar;
  splash_ = panel;
}

bool QtBackend::SplashInSight() const {
  return ActiveSplashes().size() > (asideAt_.empty() ? 0 : asideAt_.back());
}

void QtBackend::SplashChanged(const std::vector<std::string>& stack) {
  const bool ended = stack.size() < splashDepth_;
  splashDepth_ = stack.size();
  // Keys and clicks given during the work that ended, still waiting, are dropped once its
  // panel is gone: they must not reach the window that comes after it (not while an error
  // is on its way out).
  struct DropWaiting {
    QtBackend& b;
    bool drop;
    ~DropWaiting() {
      if (drop) b.RepaintWhileBusy();
    }
  } dropWaiting{*this, ended && std::uncaught_exceptions() == 0};
  if (stack.empty()) {
    if (splash_) splash_->hide();
    return;
  }
  MakeSplash();
  splashText_->setText(Q(stack.back()));
  // A new text: its work has no count yet.
  splashCount_->hide();
  splashCount_->setMinimumWidth(0);
  splashBar_->hide();
  splash_->adjustSize();
  CenterOnScreen(splash_);
  if (!SplashInSight()) {
    splash_->hide();
    return;
  }
  splash_->show();
  splash_->raise();
  splash_->repaint();
  if (!ended) RepaintWhileBusy();
}

void QtBackend::SplashProgress(std::int64_t done, std::int64_t total) {
  if (splash_ && !ActiveSplashes().empty()) {
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    // "Обработано 1 880 из 5 002", or in what the work counts: "Страница 12 из 5 001".
    const QString unit = Q(ActiveSplashUnit());
    const QString counted = unit.isEmpty() ? QString("Обработано %1 из %2") : unit + " %1 из %2";
    const QString count = total > 0 ? counted.arg(ru.toString(done), ru.toString(total))
                                    : (unit.isEmpty() ? QString("Обработано:") : unit) + " " + ru.toString(done);
    auto* bar = static_cast<QProgressBar*>(splashBar_.data());
    const bool first = splashCount_->isHidden() || bar->isHidden() != (total <= 0);
    splashCount_->setText(count);
    splashCount_->show();
    if (total > 0) {
      bar->setRange(0, static_cast<int>(std::min<std::int64_t>(total, INT_MAX)));
      bar->setValue(static_cast<int>(std::clamp<std::int64_t>(done, 0, bar->maximum())));
    }
    bar->setVisible(total > 0);
    if (first) {
      // As wide as the last count will be: the panel does not grow as the count does.
      const QString widest = total > 0 ? counted.arg(ru.toString(total), ru.toString(total))
                                       : QString("Обработано: %1").arg(ru.toString(Q_INT64_C(99999999)));
      splashCount_->setMinimumWidth(splashCount_->fontMetrics().horizontalAdvance(widest));
      splash_->adjustSize();
      CenterOnScreen(splash_);
    }
    if (SplashInSight() && !splash_->isVisible()) {
      splash_->show();
      splash_->raise();
    }
    if (splash_->isVisible()) splash_->repaint();
  }
  RepaintWhileBusy();
}

void QtBackend::StepAside(bool aside) {
  if (aside) {
    // A box or window that comes up while the windows repaint (a timer's, a window's
    // activation) runs a loop of its own: the person answers it with keys and clicks.
    heldBusy_.push_back(busy_);
    busy_ = 0;
    asideAt_.push_back(ActiveSplashes().size());
    if (splash_) splash_->hide();
  } else {
    if (!heldBusy_.empty()) {
      busy_ = heldBusy_.back();
      heldBusy_.pop_back();
    }
    if (!asideAt_.empty()) asideAt_.pop_back();
    if (splash_ && !ActiveSplashes().empty() && SplashInSight()) splash_->show();
  }
}

void QtBackend::RepaintWhileBusy() {
  ++busy_;
  struct Leave {
    int& n;
    ~Leave() { --n; }
  } leave{busy_};
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QWidget* QtBackend::SplashWindow() const { return splash_.data(); }

void QtBackend::Beep() { QApplication::beep(); }

void QtBackend::ProcessMessages() { QCoreApplication::processEvents(); }

void QtBackend::Run() {
  if (App().Terminated()) return;
  QApplication::exec();
}

void QtBackend::Quit() {
  for (auto& [form, loop] : loops_) {
    if (loop) loop->quit();
  }
  QCoreApplication::quit();
}

void QtBackend::ShellOpen(const std::string& target, std::function<void()> failed) {
  std::shared_ptr<const os::ProcessEnd> end = os::ShellOpen(target);
  if (!failed || !end) return;
  // xdg-open without a browser gives up within a second or two; one that found a browser
  // may run as long as the browser does, and is then left alone.
  auto* timer = new QTimer(qApp);
  timer->setInterval(100);
  const auto started = std::chrono::steady_clock::now();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, started, end, failed = std::move(failed)] {
    const std::optional<int> code = end->ExitCode();
    if (!code && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) return;
    timer->stop();
    timer->deleteLater();
    if (code && *code != 0) Safe([&] { Guarded(failed); });
  });
  timer->start();
}

// --- public entry points --------------------------------------------------------------------------------------

namespace {

// Texts of Qt that qtbase_ru.qm lacks: Qt 6 asks for the kind of a folder in the file
// dialog under a context that Qt 5 did not have (QAbstractFileIconProvider), and the
// Russian catalogue, made for the older one, says "Folder".
class MissingQtTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") == 0 || qstrcmp(context, "QFileIconProvider") == 0) {
      if (qstrcmp(source, "Folder") == 0) return QString::fromUtf8("Папка");
      if (qstrcmp(source, "Drive") == 0) return QString::fromUtf8("Диск");
    }
    return {};
  }
};

}  // namespace

std::filesystem::path InstallQtRussianTexts(const std::vector<std::filesystem::path>& folders) {
  for (const auto& folder : folders) {
    if (folder.empty()) continue;
    auto translator = std::make_unique<QTranslator>(qApp);
    if (!translator->load(Q((folder / "qtbase_ru.qm").string()))) continue;
    QCoreApplication::installTranslator(translator.release());
    QCoreApplication::installTranslator(new MissingQtTexts(qApp));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    return folder / "qtbase_ru.qm";
  }
  return {};
}

namespace {

// While the QApplication is made: a platform that cannot start is a fatal message of Qt,
// after which Qt aborts; the program says why and ends instead.
const std::function<void(const std::string&)>* g_cannotStart = nullptr;
QtMessageHandler g_startMessages = nullptr;

void StartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt's last warning names the cause ("could not connect to display", a plugin missing);
  // its fatal message only says that no platform started.
  static QString cause;
  if (type == QtWarningMsg || type == QtCriticalMsg) cause = text;
  if (type == QtFatalMsg && g_cannotStart && *g_cannotStart) {
    (*g_cannotStart)(S(cause.isEmpty() ? text : cause));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(2);
  }
  if (g_startMessages) {
    g_startMessages(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
}

}  // namespace

// The type the windows are laid out for.
constexpr qreal kWindowTypePoints = 9;

void InstallQtBackend(int& argc, char** argv, const std::function<void(const std::string&)>& cannotStart) {
  if (!qApp) {
    g_cannotStart = &cannotStart;
    g_startMessages = qInstallMessageHandler(&StartMessage);
    new QApplication(argc, argv);  // lives to the end of the program, as Qt wants
    ReleaseDisplayProbe();         // Qt's own connection holds the display now
    qInstallMessageHandler(g_startMessages);
    g_cannotStart = nullptr;
    // The windows keep the places their controls were drawn at, for that type: a desktop's
    // larger type would run their labels into the fields beside them.
    QFont type = QApplication::font();
    type.setPointSizeF(kWindowTypePoints);
    QApplication::setFont(type);
    // The desktop finds the menu entry (and its icon) of the running program by this name.
    QGuiApplication::setDesktopFileName("tolmarix");
    std::vector<std::filesystem::path> folders;
    if (auto share = os::ProgramShareDir(); !share.empty()) folders.push_back(share / "translations");
    folders.emplace_back(S(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    InstallQtRussianTexts(folders);
  }
  App().SetBackend(std::make_unique<QtBackend>());
}

void SaveScreenshot(Form& form, const std::filesystem::path& png) {
  QtBackend* b = Backend();
  if (!b) throw std::runtime_error("the Qt backend is not installed");
  b->Realize(form);
  auto* fp = dynamic_cast<FormPeer*>(form.GetPeer());
  QWidget* w = WidgetOf(form);
  if (!fp || !w) throw std::runtime_error("form " + form.Name() + " has no window");
  fp->RebuildMenus();
  bool wasVisible = w->isVisible();
  if (!wasVisible) w->show();
  QCoreApplication::processEvents();
  QPixmap pm = w->grab();
  if (!wasVisible) w->hide();
  if (pm.isNull()) throw std::runtime_error("form " + form.Name() + " could not be drawn");
  if (!pm.save(Q(png.string()), "PNG")) {
    throw std::runtime_error("cannot write " + png.string());
  }
}

std::vector<std::string> ScreenshotAllForms(const std::filesystem::path& folder) {
  std::vector<std::string> failures;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  auto forms = App().Forms();
  for (Form* f : forms) {
    try {
      SaveScreenshot(*f, folder / (f->Name() + ".png"));
    } catch (const std::exception& e) {
      failures.push_back(f->Name() + ": " + e.what());
    }
  }
  return failures;
}

}  // namespace vcl::qt
