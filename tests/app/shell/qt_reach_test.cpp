// Every window of the program on a laptop's screen of 1366×768, with and without a taskbar
// of 48 pixels (the common desktops' panel): each control a window shows lies inside the
// window, or in a scroll area that can scroll to it; the least size of the window fits the
// screen inside a window manager's frame; and no text is cut: labels (also none covered by
// another control), the titles of group boxes, tabs and grid columns, the captions of
// buttons and boxes, and the cells of a grid's rows, selected rows in bold included. Each
// window is shown as the program shows it (its own OnShow runs), each page of its tab
// widgets in turn.
//
// The walk takes every form the program creates (at start, at the opening of a year of
// each era of the contribution editors) and those made on demand; a form class found in
// the sources that the walk did not see fails the test, so a window added later is walked
// too.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "app/AboutBox.h"
#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "ledgers/PrchSum.h"
#include "packets/Chang_date.h"
#include "platform/report/qt/export_dialogs.h"
#include "platform/report/qt/preview_window.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_backend.h"
#include "platform/vcl/qt/qt_internal.h"
#include "reportout/FormExpXML.h"
#include "reportout/FormFnd.h"
#include "support_app/program_fixture.h"
#include "qt_driver.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;

std::string Str(const QString& s) { return s.toStdString(); }

QRect InWindow(QWidget* win, QWidget* w) { return QRect(w->mapTo(win, QPoint(0, 0)), w->size()); }

// What a reader of the message knows a widget by.
std::string Named(QWidget* w) {
  std::string name = w->metaObject()->className();
  QVariant v = w->property("vclComponent");
  if (v.isValid()) name += " " + reinterpret_cast<vcl::Component*>(v.value<quintptr>())->Name();
  else if (!w->objectName().isEmpty()) name += " " + Str(w->objectName());
  QString text;
  if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
  if (!text.isEmpty()) name += " \"" + Str(text) + "\"";
  return name;
}

// A control of a window: what a person reads, types into or clicks. The inner parts of
// such a control (the line of a combo box, the arrows of a tab bar, a view's scroll bars)
// belong to it.
bool IsControl(QWidget* w) {
  return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
         qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
         qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabBar*>(w) || qobject_cast<QTextEdit*>(w) ||
         qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QProgressBar*>(w) || qobject_cast<QGroupBox*>(w);
}
bool InsideAControl(QWidget* w, QWidget* win) {
  for (QWidget* p = w->parentWidget(); p && p != win; p = p->parentWidget()) {
    if (qobject_cast<QGroupBox*>(p)) continue;  // a group box holds controls of its own
    if (IsControl(p) || (p->inherits("QAbstractScrollArea") && !qobject_cast<QScrollArea*>(p))) return true;
  }
  return false;
}

// The innermost scroll area (not the control itself) whose content holds `w`.
QScrollArea* ScrollAreaOf(QWidget* w, QWidget* win) {
  for (QWidget* p = w->parentWidget(); p && p != win; p = p->parentWidget())
    if (auto* a = qobject_cast<QScrollArea*>(p); a && a->widget() && a->widget()->isAncestorOf(w)) return a;
  return nullptr;
}

// Where `w` cannot be reached: cut by its window or a parent, off the screen, or in a
// scroll area that is itself out of reach. Empty when it is in reach.
std::string OutOfReach(QWidget* win, QWidget* w) {
  const QRect r = InWindow(win, w);
  if (r.width() <= 0 || r.height() <= 0) return "has no room (" + std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
  QScrollArea* area = ScrollAreaOf(w, win);
  QWidget* top = area ? area->widget() : win;
  QRect seen = r;
  for (QWidget* p = w->parentWidget(); p && p != win; p = p->parentWidget()) {
    seen &= InWindow(win, p);
    if (p == top) break;
  }
  if (!area) seen &= win->rect();
  if (seen != r) {
    std::ostringstream s;
    s << "at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " is cut to " << seen.width()
      << "x" << seen.height() << (area ? " of its scroll area's content" : " by its window");
    return s.str();
  }
  if (area) {
    if (area->viewport()->height() < std::min(w->height(), 20) || area->viewport()->width() < std::min(w->width(), 20))
      return "lies in a scroll area with no room to show it";
    std::string viewport = OutOfReach(win, area->viewport());
    return viewport.empty() ? std::string() : "lies in a scroll area that " + viewport;
  }
  const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
  if (!win->screen()->availableGeometry().contains(global)) return "lies off the screen";
  return {};
}

// Where the text of a label is drawn, in its parent.
QRect LabelTextRect(QLabel* l) {
  const int flags = static_cast<int>(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
  return l->fontMetrics().boundingRect(l->contentsRect(), flags, l->text()).translated(l->pos());
}

int CellMargin(QWidget* view) { return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1; }

// The texts of `w` (a control of `win`) that are cut.
std::vector<std::string> CutTexts(QWidget* win, QWidget* w) {
  std::vector<std::string> out;
  if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && l->pixmap().isNull()) {
    const bool whole = l->wordWrap() ? l->heightForWidth(l->width()) <= l->height() : l->width() >= l->sizeHint().width();
    if (!whole) out.push_back("is cut (" + std::to_string(l->width()) + " of " + std::to_string(l->sizeHint().width()) + ")");
    // Another control laid over its text hides it.
    if (QWidget* parent = l->parentWidget()) {
      const QRect text = LabelTextRect(l);
      for (QObject* o : parent->children()) {
        auto* s = qobject_cast<QWidget*>(o);
        if (!s || s == l || s->isWindow() || !s->isVisibleTo(win) || qobject_cast<QGroupBox*>(s)) continue;
        if (s->geometry().intersects(text)) out.push_back("is covered by " + Named(s));
      }
    }
  }
  if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().trimmed().isEmpty()) {
    QStyleOptionGroupBox option;
    option.initFrom(g);
    option.text = g->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    const QRect title = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
    if (title.x() + g->fontMetrics().horizontalAdvance(g->title().trimmed()) > g->width()) out.push_back("its title is cut");
  }
  if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty() &&
                                                   (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b) ||
                                                    qobject_cast<QPushButton*>(b))) {
    if (b->width() < b->sizeHint().width())
      out.push_back("its caption is cut (" + std::to_string(b->width()) + " of " + std::to_string(b->sizeHint().width()) + ")");
  }
  if (auto* bar = qobject_cast<QTabBar*>(w)) {
    for (QToolButton* arrow : bar->findChildren<QToolButton*>())
      if (arrow->isVisibleTo(win)) {
        out.push_back("the tab row is cut at its arrows");
        break;
      }
    if (bar->sizeHint().width() > bar->width())
      out.push_back("the tabs need " + std::to_string(bar->sizeHint().width()) + " of " + std::to_string(bar->width()));
    for (int i = 0; i < bar->count(); ++i)
      if (bar->isTabVisible(i) && !bar->rect().contains(bar->tabRect(i)))
        out.push_back("the tab \"" + Str(bar->tabText(i)) + "\" is out of sight");
  }
  if (auto* view = qobject_cast<QTableView*>(w); view && view->model()) {
    QHeaderView* head = view->horizontalHeader();
    QAbstractItemModel* m = view->model();
    const int margin = CellMargin(view);
    const int firstRow = view->rowAt(0), lastRow = view->rowAt(view->viewport()->height() - 1);
    if (!head->isHidden() && head->sizeHint().height() > head->height())
      out.push_back("the titles of its columns are cut below (" + std::to_string(head->height()) + " of " +
                    std::to_string(head->sizeHint().height()) + ")");
    for (int c = 0; c < m->columnCount(); ++c) {
      if (view->isColumnHidden(c)) continue;
      const std::string title = Str(m->headerData(c, Qt::Horizontal).toString());
      if (!head->isHidden()) {
        const int need = head->sectionSizeHint(c);
        if (need > view->columnWidth(c))
          out.push_back("the title of column \"" + title + "\" is cut (" + std::to_string(view->columnWidth(c)) + " of " +
                        std::to_string(need) + ")");
      }
      if (firstRow < 0) continue;
      for (int r = firstRow; r <= (lastRow < 0 ? m->rowCount() - 1 : lastRow); ++r) {
        const QModelIndex i = m->index(r, c);
        const QString text = m->data(i, Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        const QVariant f = m->data(i, Qt::FontRole);
        QFont font = view->font();
        if (f.isValid()) font = f.value<QFont>().resolve(font);
        // Drawn inside the cell less its grid line, in type whose letters take parts of a
        // pixel: Qt elides a text whose exact width passes the room.
        const int need = static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 2 * margin;
        const int room = view->visualRect(i).width();
        if (need > room)
          out.push_back("the cell \"" + Str(text) + "\" of column \"" + title + "\" is cut (" +
                        std::to_string(room) + " of " + std::to_string(need) + ")");
      }
    }
  }
  return out;
}

// What is wrong with the window `win` as it shows now, each line naming `name`.
std::vector<std::string> Faults(QWidget* win, const std::string& name) {
  std::vector<std::string> out;
  const QRect screen = win->screen()->availableGeometry();
  if (!screen.contains(win->frameGeometry()))
    out.push_back(name + ": the window is not on the screen");
  // The least a window can be made must fit the screen inside the frame a window manager
  // draws around it (the offscreen platform draws next to none): what does not fit is cut
  // off at the screen's edge, even maximized.
  const QMargins drawn = vcl::qt::FrameMargins(win), common(8, 32, 8, 8);
  const QMargins frame(std::max(drawn.left(), common.left()), std::max(drawn.top(), common.top()),
                       std::max(drawn.right(), common.right()), std::max(drawn.bottom(), common.bottom()));
  const QSize inside = vcl::qt::InsideOfArea(screen, frame);
  const QSize least = win->minimumSizeHint().expandedTo(win->minimumSize());
  if (least.width() > inside.width() || least.height() > inside.height())
    out.push_back(name + ": the window needs at least " + std::to_string(least.width()) + "x" +
                  std::to_string(least.height()) + ", more than the screen holds inside a frame (" +
                  std::to_string(inside.width()) + "x" + std::to_string(inside.height()) + ")");
  for (QWidget* w : win->findChildren<QWidget*>()) {
    if (w->isWindow() || !w->isVisibleTo(win) || !IsControl(w) || InsideAControl(w, win)) continue;
    // A label with nothing to say takes no room.
    if (auto* l = qobject_cast<QLabel*>(w); l && l->text().isEmpty() && l->pixmap().isNull()) continue;
    if (const std::string where = OutOfReach(win, w); !where.empty()) out.push_back(name + ": " + Named(w) + " " + where);
    for (const std::string& cut : CutTexts(win, w)) out.push_back(name + ": " + Named(w) + " " + cut);
  }
  return out;
}

// Faults of the window with every page of its tab widgets shown in turn, the pages of a tab
// widget inside another's page too (the ledger editors' pages of working conditions).
void WalkTabs(QWidget* win, QWidget* under, const std::string& name, std::vector<std::string>& out) {
  for (QTabWidget* tabs : under->findChildren<QTabWidget*>()) {
    // The tab widgets of this level only: one inside another's page is walked with that page.
    bool direct = true;
    for (QWidget* p = tabs->parentWidget(); p && p != under; p = p->parentWidget())
      if (qobject_cast<QTabWidget*>(p)) direct = false;
    if (!direct || !tabs->isVisibleTo(win)) continue;
    const int was = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      if (!tabs->isTabVisible(i)) continue;
      tabs->setCurrentIndex(i);
      QCoreApplication::processEvents();
      const std::string page = name + " (" + Str(tabs->tabText(i)) + ")";
      for (std::string& f : Faults(win, page))
        if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(std::move(f));
      WalkTabs(win, tabs->widget(i), page, out);
    }
    tabs->setCurrentIndex(was);
    QCoreApplication::processEvents();
  }
}

std::vector<std::string> FaultsOnEveryPage(QWidget* win, const std::string& name) {
  std::vector<std::string> out = Faults(win, name);
  WalkTabs(win, win, name, out);
  return out;
}

// The names of the forms the sources define: the name a form's constructor hands to the
// class it derives from ("TFrmStg::TFrmStg() : AppForm("FrmStg", ...").
std::set<std::string> FormsOfTheSources() {
  static const QRegularExpression ctor(R"re(\bT(\w+)::T\1\s*\([^)]*\)\s*:\s*[\w:]+\s*\(\s*\{?\s*"(\w+)")re");
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(TX_SOURCE_DIR) / "src")) {
    if (e.path().extension() != ".cpp" || e.path().string().find("/platform/") != std::string::npos) continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    auto it = ctor.globalMatch(QString::fromStdString(text.str()));
    while (it.hasNext()) out.insert(Str(it.next().captured(2)));
  }
  return out;
}

// The contribution editors of an era: made only for the years of their era.
bool MadeFor(const std::string& form, int year) {
  static const std::map<std::string, std::function<bool(int)>> eras = {
      {"Pens2010", [](int y) { return y < 2013; }},  {"Pens2011", [](int y) { return y < 2013; }},
      {"Pens2013", [](int y) { return y == 2013; }}, {"Pens2014", [](int y) { return y > 2013 && y <= 2016; }},
      {"Pens2017", [](int y) { return y > 2016; }},  {"Pens2020", [](int y) { return y >= 2020; }}};
  auto it = eras.find(form);
  return it == eras.end() || it->second(year);
}

class QtReach : public ProgramFixture, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    const int taskbar = std::get<1>(GetParam());
    qtdrive::InstallQt(qtdrive::LaptopScreenPlatform(taskbar));
    if (QGuiApplication::primaryScreen()->availableGeometry().size() != QSize(1366, 768 - taskbar))
      GTEST_SKIP() << "the application of this process was made with another screen; run this test alone";
  }
  void TearDown() override {
    vcl::App().DestroyForms();
    ProgramFixture::TearDown();
    vcl::App().UseHeadless();
  }
};

// A desktop whose type is larger than the windows are laid out for (11 points, as common
// desktops set it) does not change their type: the walks below hold whatever the desktop.
TEST(QtType, TheWindowsKeepTheTypeTheyAreLaidOutForWhateverTheDesktopSets) {
  if (qApp) GTEST_SKIP() << "the application of this process was made before; run this test alone";
  QFont desktop("DejaVu Sans");
  desktop.setPointSize(11);
  QApplication::setFont(desktop);
  qtdrive::InstallQt(qtdrive::LaptopScreenPlatform(48));
  EXPECT_EQ(QApplication::font().pointSizeF(), 9.0);
  EXPECT_EQ(QApplication::font().family(), desktop.family());
  vcl::App().UseHeadless();
}

TEST_P(QtReach, EveryControlOfEveryWindowIsInReachAndItsTextsWhole) {
  const int year = std::get<0>(GetParam());
  // Long surnames, selected ones in bold; a foreign employee's Latin name.
  WriteTable(YearFolder(year), "sps_ls.dbf",
             {Account("ВОСКРЕСЕНСКАЯ-ПЕТРОПАВЛОВСКАЯ", "      1", 0.01,
                      {{"IMA", std::string("АЛЕКСАНДРА")}, {"OTCH", std::string("КОНСТАНТИНОВНА")}, {"PRIZ", true}}),
              Account("ЩЕРБАКОВ-ЁЛКИН", "      2", 0.02, {{"IMA", std::string("ЁЖИК")}, {"PRIZ", true}}),
              Account("O'CONNOR-WILLIAMSON", "      3", 0.03, {{"IMA", std::string("MAXIMILIAN")}}),
              Account("ЛИ", "      4", 0.04, {{"IMA", std::string("ЕН")}})});
  CreateStartForms();
  Period->Show();
  OpenYear(year);
  ASSERT_NE(Spisok_ls, nullptr);
  auto* backend = dynamic_cast<vcl::qt::QtBackend*>(&vcl::App().GetBackend());
  ASSERT_NE(backend, nullptr);
  // The windows made on demand.
  auto about = vcl::MakeForm<TAboutBox>();
  auto dates = vcl::MakeForm<TChang_date>();
  auto xml = vcl::MakeForm<TFormExpXML>();
  auto find = vcl::MakeForm<TFormFnd>();
  auto sums = vcl::MakeForm<TPrchSum>();

  std::vector<std::string> faults;
  std::set<std::string> walked;
  const fs::path shots = fs::path(TX_BINARY_DIR) / "test-artifacts" / "screenshots" / "reach" /
                         tx::Format("%i-%i", year, std::get<1>(GetParam()));
  fs::create_directories(shots);
  for (vcl::Form* f : vcl::App().Forms()) {
    walked.insert(f->Name());
    // Shown as the program shows it; a window whose own showing needs a command's state
    // (a box, a dialog of its own) is shown without it.
    const bool wasVisible = f->Visible();
    if (!wasVisible) {
      try {
        f->Show();
      } catch (const std::exception&) {
        backend->ShowForm(*f);
      }
    }
    QCoreApplication::processEvents();
    QWidget* w = vcl::qt::WidgetOf(*f);
    if (!w) {
      faults.push_back(f->Name() + ": no window");
      continue;
    }
    // Painted once (a grid's columns grow to what their cells showed), then looked at.
    w->grab();
    QCoreApplication::processEvents();
    w->grab().save(QString::fromStdString((shots / (f->Name() + ".png")).string()));
    auto p = FaultsOnEveryPage(w, f->Name());
    faults.insert(faults.end(), p.begin(), p.end());
    if (!wasVisible) {
      try {
        f->Hide();
      } catch (const std::exception&) {
        backend->HideForm(*f);
      }
    }
  }

  // The report preview and the options of its exports.
  report::PreparedReport r;
  r.title = "Проба";
  r.AddPage(report::Page());
  report::qt::PreviewWindow preview(r);
  report::qt::XlsxOptionsDialog xlsxOptions(&preview);
  report::qt::ImageOptionsDialog images(3, 0, &preview);
  for (const auto& [w, name] : {std::pair<QWidget*, const char*>{&preview, "PreviewWindow"},
                                {&xlsxOptions, "XlsxOptionsDialog"}, {&images, "ImageOptionsDialog"}}) {
    w->show();
    QCoreApplication::processEvents();
    auto p = FaultsOnEveryPage(w, name);
    faults.insert(faults.end(), p.begin(), p.end());
    w->hide();
  }

  std::string all;
  for (const auto& s : faults) all += s + "\n";
  EXPECT_TRUE(faults.empty()) << all;

  // Every form of the sources was walked (those of this year's era of the editors).
  std::string missing;
  const std::set<std::string> sources = FormsOfTheSources();
  EXPECT_GE(sources.size(), 50u) << "the sources' forms were not found";
  for (const std::string& name : sources)
    if (MadeFor(name, year) && !walked.count(name)) missing += name + " ";
  EXPECT_TRUE(missing.empty()) << "forms the walk did not show: " << missing;
  EXPECT_GE(walked.size(), 50u);
}

// Started by the payroll program for its quarter, the main window shows the banner of its
// export and the work panel above the list: every control still in reach, every text whole.
TEST_P(QtReach, TheMainWindowWithTheBannerAndTheWorkPanelKeepsEveryControlInReach) {
  const int year = std::get<0>(GetParam());
  // The payroll program calls for 2014 and later only.
  if (year < 2014) return;
  WriteTable(Dir() / "spr", "TUNING.DBF", {{{"IMPORT", (Dir() / "import").string()}, {"NOMER", std::string("123456")}}});
  WriteTable(Dir() / "import", "pf.dbf", {{{"YEAR", static_cast<double>(year)}, {"KVRT", 2.0}}});
  WriteTable(Dir() / "import", "fr01.dbf", {{{"TN", std::string("      1")}}});
  WriteTable(YearFolder(year), "sps_ls.dbf",
             {Account("ВОСКРЕСЕНСКАЯ-ПЕТРОПАВЛОВСКАЯ", "      1", 0.01,
                      {{"IMA", std::string("АЛЕКСАНДРА")}, {"OTCH", std::string("КОНСТАНТИНОВНА")}, {"PRIZ", true}}),
              Account("O'CONNOR-WILLIAMSON", "      2", 0.02, {{"IMA", std::string("MAXIMILIAN")}})});
  vcl::App().SetArgs(std::vector<std::string>{"tolmarix", "", "1", "3", std::to_string(year)});
  CreateStartForms();
  Period->Show();
  OpenYear(year);
  ASSERT_NE(Spisok_ls, nullptr);
  ASSERT_TRUE(Spisok_ls->Panel1->Visible());
  ASSERT_TRUE(Spisok_ls->Panel4->Visible());
  QCoreApplication::processEvents();
  QWidget* w = vcl::qt::WidgetOf(*Spisok_ls);
  ASSERT_NE(w, nullptr);
  w->grab();
  QCoreApplication::processEvents();
  std::string all;
  for (const std::string& f : FaultsOnEveryPage(w, "Spisok_ls")) all += f + "\n";
  EXPECT_EQ(all, "");
}

// Years of each era of the contribution editors; the whole screen and one with a taskbar.
INSTANTIATE_TEST_SUITE_P(Eras, QtReach,
                         ::testing::Combine(::testing::Values(2012, 2013, 2015, 2024), ::testing::Values(0, 48)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& i) {
                           return std::to_string(std::get<0>(i.param)) +
                                  (std::get<1>(i.param) ? "_taskbar" : "_whole_screen");
                         });

}  // namespace
