// A year end done in the real windows on a laptop screen of 1366×768: no typed value lost,
// no choice made for the user, long work that shows itself. A category box takes the code
// typed, not a longer one listed before it; a date typed right after "Добавить" in "Стаж"
// reaches the table; a long list's first line, a window's title and every command of the
// preview are whole; the file dialog speaks Russian; РСВ section 3 of a large staff shows
// its count while it works and the windows repaint.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "app/Forms.h"
#include "app/Spisok_ls.h"
#include "platform/os/files.h"
#include "platform/report/prepared.h"
#include "platform/report/qt/preview_window.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_backend.h"
#include "platform/vcl/qt/qt_internal.h"
#include "qt_driver.h"
#include "qt_program.h"
#include "scenarios/staff_numbers.h"

namespace {

namespace fs = std::filesystem;
using qtdrive::Menu;
using qtdrive::MenuOf;
using qtdrive::Press;
using qtdrive::QtDriver;
using qtdrive::Type;
using testsupport::Row;

// Whether a label shows its whole text: one line as wide as the text, or wrapped lines the
// label is tall enough for.
bool Whole(const QLabel& l) {
  if (l.wordWrap()) return l.heightForWidth(l.width()) <= l.height();
  return l.width() >= l.sizeHint().width();
}

class QtYearEnd : public qtdrive::QtProgram {
 protected:
  QtYearEnd() : QtProgram(Screen::Laptop) {}

  std::string Stored(int year, const std::string& file, const std::string& field, std::size_t row = 0) {
    const auto rows = ReadRows(YearFolder(year), file, {field});
    if (row >= rows.size()) return "<no row " + std::to_string(row) + ">";
    const dbf::Value& v = rows[row].at(field);
    if (auto* s = std::get_if<std::string>(&v)) return tx::Trim(*s);
    if (auto* d = std::get_if<tx::Date>(&v)) return d->ToDmy();
    return "?";
  }
};

// The category of a month in "Суммы ПФ" is picked by typing its code: "НР" is "НР" even
// where "НРИВ" is listed before it; a code that only begins a longer one picks that one.
TEST_F(QtYearEnd, ACategoryBoxTakesTheCodeTypedNotALongerOne) {
  WriteTable(YearFolder(2019), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}})});
  WriteTable(YearFolder(2019), "PAY.dbf",
             {{{"KOD", std::string("НРИВ")}, {"PR", std::string("0")}},
              {{"KOD", std::string("НР")}, {"PR", std::string("0")}},
              {{"KOD", std::string("ВЖНР")}, {"PR", std::string("0")}}});
  WriteTable(YearFolder(2019), "bs2017.dbf", {{{"IDENT", 0.01}, {"NS1", 120000.0}}});
  OpenInQt(2019);

  QtDriver d;
  d.OnForm("Pens2017", [&](vcl::Form& f) {
    auto box = [&](int month) -> QComboBox* {
      vcl::Component* c = f.FindComponent("ComboTp" + std::to_string(month));
      return c ? qobject_cast<QComboBox*>(vcl::qt::WidgetOf(*c)) : nullptr;
    };
    for (int m = 1; m <= 3; ++m) ASSERT_NE(box(m), nullptr) << m;
    // January, key by key as a person types.
    box(1)->setFocus(Qt::TabFocusReason);
    Type("н");
    EXPECT_EQ(box(1)->currentText(), "НРИВ") << "no code is \"Н\": the first that begins with it";
    Type("р");
    EXPECT_EQ(box(1)->currentText(), "НР");
    // February: the longer code typed whole.
    box(2)->setFocus(Qt::TabFocusReason);
    Type("НРИВ");
    EXPECT_EQ(box(2)->currentText(), "НРИВ");
    // March: typed into the open list, taken with Enter.
    box(3)->setFocus(Qt::TabFocusReason);
    box(3)->showPopup();
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    for (QChar ch : QString("НР")) {
      QWidget* w = QApplication::focusWidget();
      ASSERT_NE(w, nullptr);
      QTest::sendKeyEvent(QTest::Click, w, static_cast<Qt::Key>(ch.unicode()), QString(ch), Qt::NoModifier);
    }
    EXPECT_EQ(box(3)->view()->currentIndex().data().toString(), "НР");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(box(3)->currentText(), "НР");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QtDriver::Click(f, "Button5");  // "Сохранить"
  });
  d.Run([] { Menu("Лицевой счет/Суммы/Суммы ПФ"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(Stored(2019, "bs2017.dbf", "TP1"), "НР");
  EXPECT_EQ(Stored(2019, "bs2017.dbf", "TP2"), "НРИВ");
  EXPECT_EQ(Stored(2019, "bs2017.dbf", "TP3"), "НР");
}

// A service period added in "Стаж" (on opening an empty list, or with "Добавить") takes
// the cursor in its first field: the dates typed right after reach the table.
TEST_F(QtYearEnd, ADateTypedRightAfterAddingAServicePeriodIsKept) {
  WriteTable(YearFolder(2019), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}})});
  OpenInQt(2019);

  QtDriver d;
  d.OnBox("Список стажа пуст! Добавить запись?", "OK");
  d.OnForm("FrmStg", [&](vcl::Form& f) {
    Type("01012019");
    Press(Qt::Key_Tab);
    Type("31032019");
    Press(Qt::Key_Tab);
    MenuOf(f, "Добавить");
    Type("01042019");
    Press(Qt::Key_Tab);
    Type("30062019");
    QtDriver::Click(f, "Button5");  // "Сохранить"
  });
  d.Run([] { Menu("Лицевой счет/Стаж"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  const auto rows = ReadRows(YearFolder(2019), "SPS_STG.DBF", {"POZ", "DATA_N", "DATA_E"});
  ASSERT_EQ(rows.size(), 2u);
  auto date = [](const dbf::Value& v) {
    const tx::Date* d = std::get_if<tx::Date>(&v);
    return d ? d->ToDmy() : std::string("<none>");
  };
  std::vector<std::string> dates;
  for (const Row& r : rows) dates.push_back(date(r.at("DATA_N")) + "-" + date(r.at("DATA_E")));
  EXPECT_EQ(dates, (std::vector<std::string>{"01.01.2019-31.03.2019", "01.04.2019-30.06.2019"}));
}

// A period deleted in "Стаж" through the window's menu and its question: the period after
// it becomes the first, and the account counts one period, all in one change.
TEST_F(QtYearEnd, AServicePeriodDeletedThroughTheMenuLeavesTheNextNumberedFirst) {
  WriteTable(YearFolder(2019), "sps_ls.dbf",
             {Account("Ёлкин-О'Брайен", "      1", 0.01, {{"IMA", std::string("ПЁТР")}, {"COUNT_STG", 2.0}})});
  WriteTable(YearFolder(2019), "SPS_STG.DBF",
             {{{"IDENT", 0.01}, {"POZ", 1.0}, {"DATA_N", *tx::Date::FromYmd(2019, 1, 1)},
               {"DATA_E", *tx::Date::FromYmd(2019, 3, 31)}},
              {{"IDENT", 0.01}, {"POZ", 2.0}, {"DATA_N", *tx::Date::FromYmd(2019, 4, 1)},
               {"DATA_E", *tx::Date::FromYmd(2019, 12, 31)}}});
  OpenInQt(2019);

  QtDriver d;
  d.OnBox("Вы действительно хотите удалить запись о стаже?", "OK");
  d.OnForm("FrmStg", [&](vcl::Form& f) {
    MenuOf(f, "Удалить");
    QtDriver::Click(f, "Button5");  // "Сохранить"
  });
  d.Run([] { Menu("Лицевой счет/Стаж"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  const auto rows = ReadRows(YearFolder(2019), "SPS_STG.DBF", {"POZ", "DATA_N"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::get<double>(rows[0].at("POZ")), 1.0);
  EXPECT_EQ(std::get<tx::Date>(rows[0].at("DATA_N")).ToDmy(), "01.04.2019");
  EXPECT_EQ(std::get<double>(ReadRows(YearFolder(2019), "sps_ls.dbf", {"COUNT_STG"})[0].at("COUNT_STG")), 1.0);
}

// The preview keeps every command in sight on a laptop's screen, whatever the count of
// pages widens its page box to: nothing hides behind the "»" of a tool bar.
TEST_F(QtYearEnd, ThePreviewShowsEveryCommandWhateverThePageCount) {
  for (int pages : {1, 703, 66667}) {
    SCOPED_TRACE(pages);
    report::PreparedReport r;
    r.title = "РСВ раздел 3";
    const report::Page page;
    for (int i = 0; i < pages; ++i) r.AddPage(page);
    report::qt::PreviewWindow w(r);
    w.show();
    QCoreApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(w.frameGeometry().width(), screen.width());
    const auto bars = w.findChildren<QToolBar*>();
    ASSERT_FALSE(bars.isEmpty());
    QStringList seen;
    for (QToolBar* bar : bars) {
      auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
      EXPECT_TRUE(!more || !more->isVisible()) << bar->objectName().toStdString() << " hides commands behind »: "
                                               << bar->width() << " of " << bar->sizeHint().width() << " in "
                                               << w.width();
      for (QAction* a : bar->actions()) {
        QWidget* shown = bar->widgetForAction(a);
        if (a->isSeparator() || !shown) continue;
        const QRect at(shown->mapTo(&w, QPoint(0, 0)), shown->size());
        EXPECT_TRUE(shown->isVisible() && w.rect().contains(at))
            << "\"" << a->text().toStdString() << a->toolTip().toStdString() << "\" is out of sight";
        if (shown->isVisible()) seen << a->text();
      }
    }
    EXPECT_TRUE(seen.contains("Закрыть"));
    EXPECT_TRUE(seen.contains("Помощь"));
    auto* number = w.findChild<QSpinBox*>();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->maximum(), pages);
    for (QLabel* l : w.findChildren<QLabel*>())
      if (l->isVisible()) {
        EXPECT_TRUE(Whole(*l)) << l->text().toStdString();
      }
  }
}

// The file dialog is the program's own, in Russian: a folder's kind is "Папка", dates and
// sizes are written the Russian way, and no column or place is cut.
TEST_F(QtYearEnd, TheFileDialogSpeaksRussianAndCutsNoColumn) {
  const fs::path folder = Dir() / "Отчеты";
  fs::create_directories(folder / "Архив 2019");
  os::WriteFile(folder / "ПФР_087-001-012345.XML", std::string(5000, 'x'));
  bool looked = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no file dialog came";
    // The folder's entries are read in the background.
    auto* tree = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(tree, nullptr) << "the desktop's dialog came, not the program's";
    QElapsedTimer clock;
    clock.start();
    while (tree->model()->rowCount(tree->rootIndex()) < 2 && clock.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    looked = true;
    QAbstractItemModel* model = tree->model();
    ASSERT_EQ(model->rowCount(tree->rootIndex()), 2);
    QHeaderView* head = tree->header();
    for (int c = 0; c < 4; ++c) {
      const QString title = model->headerData(c, Qt::Horizontal).toString();
      EXPECT_FALSE(title.contains(QRegularExpression("[A-Za-z]"))) << title.toStdString();
    }
    const QFontMetrics fm(tree->font());
    for (int r = 0; r < 2; ++r) {
      const QModelIndex name = model->index(r, 0, tree->rootIndex());
      const bool isFolder = name.data().toString() == "Архив 2019";
      for (int c = 1; c < 4; ++c) {
        const QModelIndex cell = model->index(r, c, tree->rootIndex());
        QStyleOptionViewItem option;
        option.initFrom(tree);
        const int need = tree->itemDelegateForIndex(cell)->sizeHint(option, cell).width();
        EXPECT_GE(head->sectionSize(c), need) << "column " << c << " of " << name.data().toString().toStdString();
        // What the cell shows (the delegate's text), read from the picture's source: the view.
        const QRect rect = tree->visualRect(cell);
        EXPECT_GE(rect.width(), std::min(need, head->sectionSize(c)));
      }
      const QString kind = model->index(r, 2, tree->rootIndex()).data().toString();
      if (isFolder) {
        EXPECT_EQ(kind, "Папка");
      }
      EXPECT_FALSE(kind.contains(QRegularExpression("^[A-Za-z ]+$"))) << kind.toStdString();
    }
    // The places at the left: each name whole.
    auto* places = dialog->findChild<QListView*>("sidebar");
    ASSERT_NE(places, nullptr);
    for (int r = 0; r < places->model()->rowCount(); ++r) {
      const QModelIndex i = places->model()->index(r, 0);
      EXPECT_GE(places->visualRect(i).width(), places->sizeHintForIndex(i).width()) << i.data().toString().toStdString();
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(dialog->frameGeometry()));
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
      if (b->isVisible()) {
        EXPECT_FALSE(b->text().contains(QRegularExpression("[A-Za-z]{2,}"))) << b->text().toStdString();
      }
    // Its labels, the hints of its tool buttons and the commands of its context menu too.
    const QRegularExpression latin("[A-Za-z]{2,}");
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
      EXPECT_FALSE(w->toolTip().contains(latin)) << w->toolTip().toStdString();
      if (auto* l = qobject_cast<QLabel*>(w)) {
        EXPECT_FALSE(l->text().contains(latin)) << l->text().toStdString();
      }
    }
    for (QAction* a : dialog->findChildren<QAction*>())
      EXPECT_FALSE(a->text().contains(latin)) << a->text().toStdString();
    dialog->reject();
  });
  const QString chosen = vcl::qt::ChooseFile(nullptr, vcl::qt::FileChoice::Open, "Выберите файл",
                                             QString::fromStdString(folder.string()), "Файлы XML (*.xml *.XML)");
  EXPECT_TRUE(looked);
  EXPECT_TRUE(chosen.isEmpty());
}

// РСВ section 3 of a large staff: the question that lists the persons left out shows its
// first line whole; then the work shows the wait panel with the count of persons, the
// windows repaint meanwhile, and a key or a request to close a window is dropped, not
// kept for the windows that come after.
TEST_F(QtYearEnd, LongWorkShowsItsCountAndRepaints) {
  constexpr int kPersons = 3000, kWithoutNumber = 25;
  WriteTable(Dir() / "spr", "TUNING.DBF",
             {{{"NAME", std::string("ООО \"Ромашка\"")}, {"INN", std::string("7701234567")},
               {"KPP", std::string("770101001")}, {"N_NAL", std::string("7701")},
               {"OKATO", std::string("45286575")}}});
  for (const char* t : {"ind20172.frf", "sps2017.frf"})
    fs::copy_file(fs::path(TX_SOURCE_DIR) / "install/report" / t, Dir() / "report" / t,
                  fs::copy_options::overwrite_existing);
  std::vector<Row> accounts, bases;
  for (int i = 1; i <= kPersons; ++i) {
    const double ident = i / 100.0;
    accounts.push_back(Account(tx::Format("ФАМИЛИЯ-%i", i), tx::Format("%7i", i), ident,
                               {{"IMA", std::string("Иван")}, {"PRIZ", true}, {"DAT_BORN", *tx::Date::FromYmd(1980, 5, 17)},
                                {"GRAGD", 643.0}, {"TYPE_DOC", std::string("21")}, {"SERIA", std::string("45 01")},
                                {"NOMER", std::string("123456")}, {"SEX", true},
                                {"STR_NOM", i <= kWithoutNumber ? std::string() : scenariotest::InsuranceNumberOf(i)}}));
    bases.push_back({{"IDENT", ident}, {"TP1", std::string("НР")}, {"NS1", 10000.0}, {"SUM1", 10000.0}});
  }
  WriteTable(YearFolder(2019), "sps_ls.dbf", accounts);
  WriteTable(YearFolder(2019), "bs2017.dbf", bases);
  OpenInQt(2019);
  QWidget* main = vcl::qt::WidgetOf(*Spisok_ls);
  ASSERT_NE(main, nullptr);
  auto* backend = dynamic_cast<vcl::qt::QtBackend*>(&vcl::App().GetBackend());
  ASSERT_NE(backend, nullptr);

  // What the windows show while the command runs, looked at whenever events are handled.
  struct Seen {
    QStringList counts;
    int paintsAtWork = 0;  // of the main window, while the panel shows a count
    bool repaintAsked = false, disturbed = false;
  } seen;
  auto atWork = [&] {
    QWidget* panel = backend->SplashWindow();
    auto* count = panel ? panel->findChild<QLabel*>("SplashCount") : nullptr;
    return panel && panel->isVisible() && count && count->isVisible() ? count : nullptr;
  };
  class PaintWatch : public QObject {
   public:
    explicit PaintWatch(std::function<void()> fn) : fn_(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) fn_();
      return false;
    }

   private:
    std::function<void()> fn_;
  } watch([&] {
    if (atWork()) ++seen.paintsAtWork;
  });
  main->installEventFilter(&watch);
  QTimer look;
  look.setInterval(0);
  QObject::connect(&look, &QTimer::timeout, [&] {
    QLabel* count = atWork();
    if (!count) return;
    if (seen.counts.isEmpty() || seen.counts.back() != count->text()) seen.counts << count->text();
    auto* panel = backend->SplashWindow();
    auto* bar = panel->findChild<QProgressBar*>("SplashBar");
    EXPECT_TRUE(bar && bar->isVisible() && bar->maximum() == kPersons);
    EXPECT_EQ(panel->findChild<QLabel*>("SplashText")->text(), "Подождите!Идет обработка Лицевых счетов!");
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(panel->frameGeometry()));
    if (!seen.repaintAsked) {
      // As the window system asks when a box that covered the window has gone.
      seen.repaintAsked = true;
      main->update();
    }
    if (!seen.disturbed) {
      // The user presses Esc and closes the main window while waiting.
      seen.disturbed = true;
      QTest::keyClick(main, Qt::Key_Escape);
      QCloseEvent close;
      QApplication::sendEvent(main, &close);
    }
  });
  look.start();

  QtDriver d;
  d.OnForm("FormSpkRsv", [](vcl::Form& f) { QtDriver::Click(f, "Button5"); });
  d.OnForm("FormSpkStr", [](vcl::Form& f) {
    QWidget* w = vcl::qt::WidgetOf(f);
    EXPECT_GE(w->width(), vcl::qt::CaptionWidth(w->windowTitle())) << "the title is cut";
    QtDriver::Click(f, "Button1");
  });
  bool asked = false;
  d.OnBox("В данных есть ошибки", "Да", [&](QMessageBox& box) {
    asked = true;
    auto* first = box.findChild<QLabel*>("MessageHead");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "В данных есть ошибки, с ними файл РСВ (раздел 3) не будет принят!");
    EXPECT_TRUE(Whole(*first)) << "the first line is cut: " << first->width() << " of " << first->sizeHint().width();
    for (QLabel* l : box.findChildren<QLabel*>())
      if (l->isVisible() && !l->text().isEmpty()) {
        EXPECT_TRUE(Whole(*l)) << l->text().toStdString();
      }
    EXPECT_GE(box.width(), vcl::qt::CaptionWidth(box.windowTitle()));
  });
  d.OnBox("Сформированы файлы:");
  d.OnBox("Архив данных года сохранен");
  d.Run([] { Menu("Отчеты/Сопровождаемые сбросом в файл/Раздел 3 (ИФНС)"); });
  look.stop();
  main->removeEventFilter(&watch);
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_TRUE(asked);
  // The check of the data and the file each counted the persons up to all of them.
  ASSERT_FALSE(seen.counts.isEmpty()) << "the work showed no count";
  const QString all = QString("Обработано %1 из %1").arg(QLocale(QLocale::Russian).toString(kPersons));
  EXPECT_TRUE(seen.counts.contains(all)) << seen.counts.join(" | ").toStdString();
  EXPECT_TRUE(seen.counts.front().startsWith("Обработано ")) << seen.counts.front().toStdString();
  EXPECT_GT(seen.paintsAtWork, 0) << "the main window was not repainted during the work";
  EXPECT_FALSE(backend->SplashWindow()->isVisible());
  EXPECT_TRUE(Spisok_ls->Visible()) << "the request to close the main window was taken";
  // The file holds every person with an insurance number.
  const std::string file = os::ReadFile(Dir() / "exp_rsv" / "01-2019.tmp");
  std::size_t blocks = 0;
  const std::string closing = tx::ToCp1251("</ПерсСвСтрахЛиц>");  // the file is in windows-1251
  for (std::size_t at = 0; (at = file.find(closing, at)) != std::string::npos; ++at) ++blocks;
  EXPECT_EQ(blocks, static_cast<std::size_t>(kPersons - kWithoutNumber));
}

}  // namespace
