// Every window of the program fits a laptop screen of 1366×768: built by the Qt backend on
// an offscreen screen of that size, each window lies on the screen and each of its buttons
// is in sight (not below the screen's edge, not cut off by the window or a scroll area)
// and says what it does (no blank button).
// The windows of each era of contribution editors are built by opening a year of it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyleOptionGroupBox>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableView>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include <set>
#include <utility>

#include "app/AboutBox.h"
#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "ledgers/PrchSum.h"
#include "packets/Chang_date.h"
#include "platform/report/qt/export_dialogs.h"
#include "platform/report/qt/preview_window.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_backend.h"
#include "platform/vcl/qt/qt_internal.h"
#include "records/KadrPn.h"
#include "reportout/FormExpXML.h"
#include "reportout/FormFnd.h"
#include "support_app/program_fixture.h"
#include "qt_driver.h"

namespace {

using testsupport::ProgramFixture;
namespace fs = std::filesystem;

const QSize kLaptop(1366, 768);

// The window layer's button behind a Qt button, when there is one.
vcl::Button* VclButton(QWidget* b) {
  QVariant v = b->property("vclComponent");
  return v.isValid() ? dynamic_cast<vcl::Button*>(reinterpret_cast<vcl::Component*>(v.value<quintptr>())) : nullptr;
}

// A button that closes its window (OK, Cancel and the like).
bool Closes(QWidget* b) {
  vcl::Button* vb = VclButton(b);
  return vb && (vb->GetModalResult() != vcl::mrNone || vb->Default() || vb->Cancel());
}

// Where the pictures of the windows go: one folder per year of the walk.
fs::path& ShotFolder() {
  static fs::path folder = fs::path(TX_BINARY_DIR) / "test-artifacts" / "screenshots" / "fit";
  return folder;
}

// Where a window or its buttons are out of reach; empty when all are in reach. A button
// in a scroll area is in reach when the scroll area is in sight and can scroll to it;
// a button that closes its window must be in sight without scrolling.
std::vector<std::string> Misplaced(QWidget* w, const std::string& name) {
  std::vector<std::string> out;
  const QRect screen = w->screen()->availableGeometry();
  if (!screen.contains(w->frameGeometry())) {
    const QRect g = w->frameGeometry();
    out.push_back(name + ": the window " + std::to_string(g.width()) + "x" + std::to_string(g.height()) + " at " +
                  std::to_string(g.x()) + "," + std::to_string(g.y()) + " is not on the screen");
  }
  auto where = [&](QWidget* x) { return QRect(x->mapTo(w, QPoint(0, 0)), x->size()); };
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
    if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
    // Inner arrows of tab bars and the like belong to their widget, not to the form.
    if (!b->parentWidget() || qobject_cast<QAbstractButton*>(b->parentWidget())) continue;
    if (b->parentWidget()->inherits("QTabBar")) continue;
    // Also a button shown only at times says what it does.
    vcl::Button* vb = VclButton(b);
    if ((vb || b->isVisibleTo(w)) && b->text().trimmed().isEmpty() && b->icon().isNull())
      out.push_back(name + ": button " + (vb ? vb->Name() : b->objectName().toStdString()) + " has no caption");
    if (!b->isVisibleTo(w)) continue;
    const QRect r = where(b);
    // The innermost scroll area whose content holds the button.
    QScrollArea* area = nullptr;
    for (QWidget* p = b->parentWidget(); p && p != w && !area; p = p->parentWidget())
      if (auto* a = qobject_cast<QScrollArea*>(p); a && a->widget() && a->widget()->isAncestorOf(b)) area = a;
    // Cut by its parents up to the scroll area's content, or up to the window.
    QRect seen = r;
    QWidget* top = area ? area->widget() : w;
    for (QWidget* p = b->parentWidget(); p && p != w; p = p->parentWidget()) {
      seen &= where(p);
      if (p == top) break;
    }
    if (!area) seen &= w->rect();
    if (area) {
      const QRect viewport(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
      if (!screen.contains(viewport))
        out.push_back(name + ": the scroll area holding \"" + b->text().toStdString() + "\" is not on the screen");
      if (Closes(b) && (r & where(area->viewport())) != r)
        out.push_back(name + ": button \"" + b->text().toStdString() + "\" is seen only after scrolling");
    }
    const bool scrolled = area != nullptr;
    const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
    if (seen.size() != r.size() || (!scrolled && !screen.contains(global))) {
      out.push_back(name + ": button \"" + b->text().toStdString() + "\" at " + std::to_string(global.x()) + "," +
                    std::to_string(global.y()) + " is out of sight");
    }
  }
  // Every text whole: the title in the title bar, each label's text, each tool bar's
  // commands (none behind the "»" of a bar too short for them).
  if (vcl::qt::CaptionWidth(w->windowTitle()) > w->frameGeometry().width() &&
      w->frameGeometry().width() < screen.width())
    out.push_back(name + ": the title \"" + w->windowTitle().toStdString() + "\" is cut");
  for (QLabel* l : w->findChildren<QLabel*>()) {
    if (!l->isVisibleTo(w) || l->text().isEmpty() || !l->pixmap().isNull()) continue;
    const bool whole = l->wordWrap() ? l->heightForWidth(l->width()) <= l->height() : l->width() >= l->sizeHint().width();
    if (!whole)
      out.push_back(name + ": the label \"" + l->text().toStdString() + "\" is cut (" + std::to_string(l->width()) +
                    "x" + std::to_string(l->height()) + ")");
  }
  for (QGroupBox* g : w->findChildren<QGroupBox*>()) {
    if (!g->isVisibleTo(w) || g->title().trimmed().isEmpty()) continue;
    QStyleOptionGroupBox option;
    option.initFrom(g);
    option.text = g->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    const QRect title = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
    if (title.x() + g->fontMetrics().horizontalAdvance(g->title().trimmed()) > g->width())
      out.push_back(name + ": the group title \"" + g->title().toStdString() + "\" is cut");
  }
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(w) || b->text().isEmpty() || !(qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b) ||
                                                        qobject_cast<QPushButton*>(b)))
      continue;
    if (b->width() < b->sizeHint().width())
      out.push_back(name + ": the caption \"" + b->text().toStdString() + "\" is cut (" + std::to_string(b->width()) +
                    " of " + std::to_string(b->sizeHint().width()) + ")");
  }
  for (QToolBar* bar : w->findChildren<QToolBar*>()) {
    auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
    if (more && more->isVisibleTo(w)) out.push_back(name + ": the tool bar hides commands behind »");
  }
  // The window as it came out, for a reader to look at.
  fs::path shot = ShotFolder() / (name + ".png");
  fs::create_directories(shot.parent_path());
  w->grab().save(QString::fromStdString(shot.string()));
  return out;
}

// Words of Latin letters in what a window says to the user (titles, captions, column
// titles, menus, hints); a Russian program has none but for the names of file formats
// and the like.
std::vector<std::string> EnglishTexts(QWidget* w, const std::string& name) {
  static const QRegularExpression word(R"((?<![A-Za-z_.\\/%])[A-Za-z]{2,}(?![A-Za-z_.(\\/]))");
  static const QStringList allowed = {"XML", "PDF", "PNG", "JPEG", "RTF", "CSV", "Excel", "xlsx", "OK", "ID", "HTML"};
  // Texts the program's own description gives in Latin letters (the tool bar's help hint,
  // the old help file's kind, the old packet format, a column titled by its field, the
  // program's name).
  static const QStringList given = {"Help F1", "Использовать hlp", "txt до 2007", "PRZ", "Tolmarix"};
  std::vector<std::string> out;
  auto check = [&](const QString& where, QString text) {
    if (given.contains(text)) return;
    if (where == "menu") text = text.section('\t', 0, 0);  // key names of a shortcut ("Ctrl+F")
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
      const QString found = it.next().captured(0);
      if (!allowed.contains(found, Qt::CaseInsensitive))
        out.push_back(name + ": " + where.toStdString() + " \"" + text.toStdString() + "\"");
    }
  };
  check("title", w->windowTitle());
  for (QWidget* c : w->findChildren<QWidget*>()) {
    if (auto* l = qobject_cast<QLabel*>(c)) check("label", l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(c)) check("button", b->text());
    if (auto* g = qobject_cast<QGroupBox*>(c)) check("group", g->title());
    if (auto* t = qobject_cast<QTabBar*>(c))
      for (int i = 0; i < t->count(); ++i) check("tab", t->tabText(i));
    if (auto* v = qobject_cast<QTableView*>(c))
      for (int i = 0; i < v->model()->columnCount(); ++i)
        if (!v->isColumnHidden(i)) check("column", v->model()->headerData(i, Qt::Horizontal).toString());
    if (!c->toolTip().isEmpty()) check("hint", c->toolTip());
  }
  for (QAction* a : w->findChildren<QAction*>()) check("menu", a->text());
  return out;
}

std::vector<std::string> MisplacedWidget(QWidget* w, const std::string& name) {
  w->show();
  QCoreApplication::processEvents();
  auto out = Misplaced(w, name);
  w->hide();
  return out;
}

std::vector<std::string> MisplacedForm(vcl::Form& f, std::vector<std::string>* english = nullptr) {
  auto* backend = dynamic_cast<vcl::qt::QtBackend*>(&vcl::App().GetBackend());
  if (!backend) return {f.Name() + ": the Qt backend is not installed"};
  // Shown as the program shows a form (without running the form's own events).
  backend->ShowForm(f);
  QCoreApplication::processEvents();
  QWidget* w = vcl::qt::WidgetOf(f);
  if (!w) return {f.Name() + ": no window"};
  auto out = Misplaced(w, f.Name());
  // On a laptop's screen a window shows all it holds without scrolling, but for a few
  // long dialogs of one field a line (their buttons stay in sight below the scrolling part).
  static const std::set<std::string> tall = {"FormAddTrd", "FormCpStg", "Chang_date", "PrchSum"};
  if (auto* area = w->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
      !tall.count(f.Name()) && area &&
      (area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible()))
    out.push_back(f.Name() + ": the window scrolls");
  if (english) {
    auto e = EnglishTexts(w, f.Name());
    english->insert(english->end(), e.begin(), e.end());
  }
  backend->HideForm(f);
  return out;
}

class QtFit : public ProgramFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    // A screen of 1366×768 for the offscreen platform; used when this test makes the
    // application (ctest runs every test in a process of its own).
    qtdrive::InstallQt(qtdrive::LaptopScreenPlatform());
    if (QGuiApplication::primaryScreen()->availableGeometry().size() != kLaptop)
      GTEST_SKIP() << "the application of this process was made with another screen; run this test alone";
  }
  void TearDown() override {
    ProgramFixture::TearDown();
    vcl::App().UseHeadless();
  }
};

TEST_P(QtFit, EveryWindowAndItsButtonsAreOnTheScreen) {
  const int year = GetParam();
  ShotFolder() = fs::path(TX_BINARY_DIR) / "test-artifacts" / "screenshots" / "fit" / std::to_string(year);
  WriteTable(YearFolder(year), "sps_ls.dbf",
             {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}, {"PRIZ", true}}),
              Account("ПЕТРОВА", "      2", 0.02, {{"IMA", std::string("АННА")}})});
  CreateStartForms();
  Period->Show();
  OpenYear(year);
  ASSERT_NE(Spisok_ls, nullptr);
  ASSERT_NE(KadrPn, nullptr);
  // The windows made on demand.
  auto about = vcl::MakeForm<TAboutBox>();
  auto dates = vcl::MakeForm<TChang_date>();
  auto xml = vcl::MakeForm<TFormExpXML>();
  auto find = vcl::MakeForm<TFormFnd>();
  auto sums = vcl::MakeForm<TPrchSum>();

  std::vector<std::string> problems, english;
  int forms = 0;
  for (vcl::Form* f : vcl::App().Forms()) {
    auto p = MisplacedForm(*f, &english);
    problems.insert(problems.end(), p.begin(), p.end());
    ++forms;
  }
  EXPECT_GE(forms, 50);
  // The personnel card, taller than the screen, scrolls and keeps its buttons in sight.
  QWidget* card = vcl::qt::WidgetOf(*KadrPn);
  ASSERT_NE(card, nullptr);
  EXPECT_LE(card->frameGeometry().height(), kLaptop.height());
  EXPECT_GE(card->findChildren<QPushButton*>().size(), 2);

  // The report preview and the options of its exports.
  report::PreparedReport r;
  r.title = "Проба";
  r.AddPage(report::Page());
  report::qt::PreviewWindow preview(r);
  auto p = MisplacedWidget(&preview, "PreviewWindow");
  problems.insert(problems.end(), p.begin(), p.end());
  report::qt::XlsxOptionsDialog xlsx(&preview);
  p = MisplacedWidget(&xlsx, "XlsxOptionsDialog");
  problems.insert(problems.end(), p.begin(), p.end());
  report::qt::ImageOptionsDialog images(3, 0, &preview);
  p = MisplacedWidget(&images, "ImageOptionsDialog");
  problems.insert(problems.end(), p.begin(), p.end());
  // Their texts, the tool bar's hints and the export menu included, are Russian too.
  for (const auto& [w, name] : {std::pair<QWidget*, const char*>{&preview, "PreviewWindow"},
                                {&xlsx, "XlsxOptionsDialog"}, {&images, "ImageOptionsDialog"}}) {
    auto e = EnglishTexts(w, name);
    english.insert(english.end(), e.begin(), e.end());
  }

  std::string all;
  for (const auto& s : problems) all += s + "\n";
  EXPECT_TRUE(problems.empty()) << all;
  std::string words;
  for (const auto& s : english) words += s + "\n";
  EXPECT_TRUE(english.empty()) << words;
}

// Years of each era of the contribution editors (Pens2010/2011, Pens2013, Pens2014,
// Pens2017 with Pens2020).
INSTANTIATE_TEST_SUITE_P(Eras, QtFit, ::testing::Values(2012, 2013, 2015, 2024));

}  // namespace
