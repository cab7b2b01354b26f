// Long work in the real windows shows how far it is and takes no key it would act on later:
// the exports and the saving of a large preview count its pages on the wait panel
// ("Страница 12 из 400"), also when the preview was opened by a command whose wait panel
// stepped aside for it, and an Esc pressed meanwhile (handled at once, or still waiting when
// the work ends) does not close the preview afterwards; the quarter's payroll import counts
// the rows of its export and drops the keys given meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/Forms.h"
#include "core/layouts.h"
#include "platform/dbf/table.h"
#include "platform/os/files.h"
#include "platform/report/preview.h"
#include "platform/report/qt/export_dialogs.h"
#include "platform/report/qt/preview_window.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_internal.h"
#include "qt_program.h"
#include "scenarios/staff_numbers.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Row;

// A report of `pages` pages, each with a title, a table of rows and a total.
report::PreparedReport ManyPages(int pages) {
  report::PreparedReport r;
  r.title = "Раздел 3";
  r.templateName = "ind2023.frf";
  for (int p = 0; p < pages; ++p) {
    report::Page page;
    for (int row = 0; row < 30; ++row) {
      report::PageItem it;
      it.x = 10;
      it.y = 10 + row * 8;
      it.w = 190;
      it.h = 7;
      it.text = tx::Format("Страница %i, строка %i: ВОСКРЕСЕНСКАЯ-ПЕТРОПАВЛОВСКАЯ Ёлкина & \"Ромашка\" 12 345,67", p + 1, row + 1);
      it.lines.push_back({10, 15 + row * 8.0, it.text});
      it.row = row;
      page.items.push_back(it);
    }
    r.AddPage(page);
  }
  return r;
}

// What the wait panel showed while the work ran, and the Esc keys given meanwhile.
class Watch {
 public:
  Watch(vcl::qt::QtBackend& backend, std::function<QWidget*()> target) : backend_(backend), target_(std::move(target)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }
  ~Watch() { timer_.stop(); }
  QStringList counts;
  QString text;
  int barMaximum = 0;

 private:
  void Look() {
    QWidget* panel = backend_.SplashWindow();
    auto* count = panel ? panel->findChild<QLabel*>("SplashCount") : nullptr;
    if (!panel || !panel->isVisible() || !count || !count->isVisible()) return;
    if (counts.isEmpty() || counts.back() != count->text()) counts << count->text();
    text = panel->findChild<QLabel*>("SplashText")->text();
    if (auto* bar = panel->findChild<QProgressBar*>("SplashBar"); bar && bar->isVisible()) barMaximum = bar->maximum();
    QWidget* w = target_();
    if (!w) return;
    // The person presses Esc while waiting: once as the key comes, and once more at what is
    // likely the last look, left waiting for whatever handles events next.
    if (counts.size() == 1 && !pressed_) {
      pressed_ = true;
      QTest::keyClick(w, Qt::Key_Escape);
    }
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
  }
  vcl::qt::QtBackend& backend_;
  std::function<QWidget*()> target_;
  QTimer timer_;
  bool pressed_ = false;
};

class QtLongWork : public qtdrive::QtProgram {
 protected:
  void SetUp() override {
    QtProgram::SetUp();
    if (IsSkipped()) return;
    backend_ = dynamic_cast<vcl::qt::QtBackend*>(&vcl::App().GetBackend());
    ASSERT_NE(backend_, nullptr);
  }
  vcl::qt::QtBackend* backend_ = nullptr;
};

constexpr int kPages = 400;

// Every export of the preview (and its saving) counts the pages it writes; an Esc given
// meanwhile leaves the preview open.
TEST_F(QtLongWork, ThePreviewsExportsCountTheirPagesAndDropKeys) {
  const report::PreparedReport r = ManyPages(kPages);
  report::qt::PreviewWindow preview(r);
  preview.show();
  QCoreApplication::processEvents();
  const fs::path out = Dir() / "выгрузка";
  fs::create_directories(out);
  struct Case {
    const char* name;
    std::function<void()> run;
    fs::path file;
    bool counted;  // saving copies the form's file whole, in a moment
    int pages = kPages;
  };
  // The options of the Excel export, taken as they are; the pictures of the first 40 pages
  // at the least resolution.
  constexpr int kPictures = 40;
  QTimer options;
  options.setInterval(10);
  QObject::connect(&options, &QTimer::timeout, [] {
    if (auto* d = dynamic_cast<report::qt::XlsxOptionsDialog*>(QApplication::activeModalWidget())) d->accept();
    if (auto* d = dynamic_cast<report::qt::ImageOptionsDialog*>(QApplication::activeModalWidget())) {
      d->dpi->setValue(36);
      d->fromPage->setValue(1);
      d->toPage->setValue(kPictures);
      d->pageRange->setChecked(true);
      d->accept();
    }
  });
  options.start();
  const std::vector<Case> cases = {
      {"PDF", [&] { preview.ExportPdfWithDialog(); }, out / "отчет.pdf", true},
      {"Excel", [&] { preview.ExportXlsxWithDialog(); }, out / "отчет.xlsx", true},
      {"CSV", [&] { preview.ExportCsvWithDialog(); }, out / "отчет.csv", true},
      {"RTF", [&] { preview.ExportRtfWithDialog(report::RtfLayout::Table); }, out / "отчет.rtf", true},
      {"PNG", [&] { preview.ExportImagesWithDialog(); }, out / "рисунок_001.png", true, kPictures},
      {"frp", [&] { preview.SaveWithDialog(); }, out / "отчет.frp", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path chosen = c.name == std::string("PNG") ? out / "рисунок.png" : c.file;
    preview.SetFileChooser([&](const QString&, const QString&) { return QString::fromStdString(chosen.string()); });
    Watch watch(*backend_, [&] { return &preview; });
    c.run();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fs::exists(c.file));
    EXPECT_TRUE(preview.isVisible()) << "an Esc given during the work closed the preview";
    if (!c.counted) continue;
    ASSERT_FALSE(watch.counts.isEmpty()) << "the work showed no count";
    const QLocale ru(QLocale::Russian);
    EXPECT_TRUE(watch.counts.contains(QString("Страница %1 из %1").arg(ru.toString(c.pages))))
        << watch.counts.join(" | ").toStdString();
    for (const QString& count : watch.counts) EXPECT_TRUE(count.startsWith("Страница ")) << count.toStdString();
    EXPECT_EQ(watch.text, "Подождите!Идет сохранение отчета!");
    EXPECT_EQ(watch.barMaximum, c.pages);
    EXPECT_FALSE(backend_->SplashWindow()->isVisible());
  }
}

// A command's preview, over the command's wait panel that stepped aside for it: its export
// shows a wait panel of its own, and the command's comes back when the preview closes.
TEST_F(QtLongWork, AnExportFromACommandsPreviewShowsItsCount) {
  report::qt::InstallPreviewHandler();
  const report::PreparedReport r = ManyPages(kPages);
  const fs::path file = Dir() / "отчет.pdf";
  bool exported = false, stayed = false;
  std::unique_ptr<Watch> watch;
  QTimer drive;
  drive.setInterval(20);
  QObject::connect(&drive, &QTimer::timeout, [&] {
    auto* w = dynamic_cast<report::qt::PreviewWindow*>(QApplication::activeModalWidget());
    if (!w || exported) return;
    exported = true;
    EXPECT_FALSE(backend_->SplashWindow()->isVisible()) << "the command's wait panel covers its preview";
    w->SetFileChooser([&](const QString&, const QString&) { return QString::fromStdString(file.string()); });
    watch = std::make_unique<Watch>(*backend_, [w] { return w; });
    w->ExportPdfWithDialog();
    QCoreApplication::processEvents();
    stayed = w->isVisible();
    watch.reset();
    w->reject();
  });
  drive.start();
  {
    vcl::Splash command("Подождите!Идет обработка Лицевых счетов!");
    report::ShowPreview(r);
    drive.stop();
    EXPECT_TRUE(backend_->SplashWindow()->isVisible()) << "the command's wait panel did not come back";
  }
  ASSERT_TRUE(exported);
  EXPECT_TRUE(stayed) << "an Esc given during the export closed the preview";
  EXPECT_TRUE(fs::exists(file));
}

// The quarter's payroll import of a large staff (seconds at 3 000 rows), started by "Принять" of the banner: the
// wait panel counts the rows of the export up to all of them, and the keys given meanwhile
// (Esc, F7 that adds an account, a request to close the main window) are dropped, not acted
// on once the import is done.
TEST_F(QtLongWork, TheQuartersImportCountsItsRowsAndDropsKeys) {
  constexpr int kRows = 3000;
  const fs::path import = Dir() / "import";
  fs::create_directories(import);
  WriteTable(Dir() / "spr", "TUNING.DBF",
             {{{"IMPORT", import.string()}, {"NOMER", std::string("123456")}, {"INN", std::string("7701234567")},
               {"OKATO", std::string("45286555000")}, {"KPP", std::string("770101001")}, {"N_NAL", std::string("7701")}}});
  {
    const core::TableLayout* layout = core::FindLayout("pf.dbf", 2024);
    ASSERT_NE(layout, nullptr);
    dbf::Table::CreateFile(import / "pf.dbf", layout->fields, tx::CodePage::Cp866);
    dbf::Table t("export");
    t.SetDatabaseName(import);
    t.SetTableName("pf.dbf");
    t.SetCodePage(tx::CodePage::Cp866);
    t.Open();
    for (int i = 1; i <= kRows; ++i) {
      t.Append();
      const Row row{{"YEAR", 2024.0}, {"KVRT", 2.0}, {"INNO", std::string("7701234567")},
                    {"TN", tx::Format("%7i", i)}, {"STR_NOM", scenariotest::InsuranceNumberOf(i)},
                    {"FAM", tx::Format("ЁЛКИНА-%i", i)}, {"IMA", std::string("иван")},
                    {"SEX", std::string("м")}, {"MON", std::string("РУБ")}, {"KAT_PAY", std::string("НР")},
                    {"SUM5", 40000.0}, {"NS5", 40000.0}};
      for (const auto& [name, value] : row)
        if (dbf::Field* f = t.FindField(name)) f->SetValue(value);
      t.Post();
    }
    t.Close();
    os::WriteFile(import / "pf.cdx", "cdx");
  }
  OpenInQt(2024);
  QWidget* main = vcl::qt::WidgetOf(*Spisok_ls);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(Spisok_ls->Button1->Visible()) << "the banner offers no import";

  QStringList counts;
  int barMaximum = 0;
  bool disturbed = false;
  QTimer look;
  look.setInterval(0);
  QObject::connect(&look, &QTimer::timeout, [&] {
    QWidget* panel = backend_->SplashWindow();
    auto* count = panel ? panel->findChild<QLabel*>("SplashCount") : nullptr;
    if (!panel || !panel->isVisible() || !count || !count->isVisible()) return;
    if (counts.isEmpty() || counts.back() != count->text()) counts << count->text();
    if (auto* bar = panel->findChild<QProgressBar*>("SplashBar"); bar && bar->isVisible()) barMaximum = bar->maximum();
    if (disturbed) return;
    // The user presses Esc and F7 and closes the main window while waiting; one F7 more is
    // left waiting for whatever handles events next.
    disturbed = true;
    QTest::keyClick(main, Qt::Key_Escape);
    QTest::keyClick(main, Qt::Key_F7);
    QCloseEvent close;
    QApplication::sendEvent(main, &close);
    QCoreApplication::postEvent(main, new QKeyEvent(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier));
    QCoreApplication::postEvent(main, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F7, Qt::NoModifier));
  });
  look.start();
  qtdrive::QtDriver d;
  d.OnBox("Принять данные для Персонифицированный учет РСВ за 2 квартал!");
  d.OnBox("Все записи стажа будут удалены");
  d.Run([] { qtdrive::QtDriver::Click(*Spisok_ls, "Button1"); });
  look.stop();
  // Whatever the keys would have brought up comes now, if they were kept (the card of F7
  // is an unexpected window).
  d.Run([] { QCoreApplication::processEvents(); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_TRUE(disturbed) << "the wait panel never showed a count";
  const QString all = QString("Обработано %1 из %1").arg(QLocale(QLocale::Russian).toString(kRows));
  EXPECT_TRUE(counts.contains(all)) << counts.join(" | ").toStdString();
  for (const QString& c : counts) EXPECT_TRUE(c.startsWith("Обработано ") && c.contains(" из ")) << c.toStdString();
  EXPECT_GE(barMaximum, kRows);
  EXPECT_FALSE(backend_->SplashWindow()->isVisible());
  EXPECT_TRUE(Spisok_ls->Visible()) << "the request to close the main window was taken";
  EXPECT_FALSE(fs::exists(import / "pf.dbf")) << "the export was not taken";
  EXPECT_EQ(Spisok_ls->AdsSpsLs->RecordCount(), kRows);
}

}  // namespace
