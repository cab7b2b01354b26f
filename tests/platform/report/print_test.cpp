// The whole road of a print form: a DBF print table in a folder, the installed template,
// preparation, PDF (read back with pdftotext), the prepared file saved and reopened, the
// preview window. Needs the table engine and the Qt backend.
#if defined(TX_REPORT_DBF) && defined(TX_REPORT_QT)

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

#include <cstdlib>

#include "export_readers.h"

#include "platform/dbf/table.h"
#include "platform/report/font_metrics.h"
#include "platform/report/preview.h"
#include "platform/report/qt/application.h"
#include "platform/report/qt/export_dialogs.h"
#include "platform/report/qt/image_export.h"
#include "platform/report/qt/painter.h"
#include "platform/report/qt/pdf_export.h"
#include "platform/report/qt/preview_window.h"
#include "platform/report/report.h"
#include "platform/report/rtf_export.h"
#include "platform/report/table_dataset.h"
#include "platform/report/xlsx_export.h"
#include "platform/text/format.h"
#include "support/tempdir.h"

#ifdef TX_REPORT_PRINT
#include <QPrinter>
#endif

namespace {

namespace fs = std::filesystem;
using report::Value;

// Builds one known table of accounts, lays it out through the installed template and checks the
// outcome in PDF, xlsx, RTF, images and the preview window. MakePrintTable and Fam use the same
// formulas as the expectations, so a change to either moves the expected totals and names.
// PrintRoad prepares the report before the body of each of its tests, which then read that
// prepared form. The ReportQt tests need no table: they build pages by hand or from a short inline
// template to check damaged storage, page orientation, font widths and drawing. Modal windows
// block their caller, so the tests queue a timer that answers them before opening one.
const char* const kSurnames[] = {"Абрамов", "Борисова", "Васильев", "Григорьева", "Дмитриев",
                                 "Егорова",  "Жуков",    "Зайцева",  "Ильин",      "Ёлкина"};

// The surname changes after five accounts and comes round again after fifty: 1 to 5 give index 0,
// 6 gives index 1, 51 gives index 0 again, and 250 gives 249 / 5 = 49, 49 % 10 = 9. The
// three-digit number keeps the 250 names distinct, so finding one in a text proves that very row
// was printed.
std::string Fam(int i) { return tx::Format("%s-%03d", kSurnames[((i - 1) / 5) % 10], i); }

// spisok_ls.DBF with 250 accounts in five departments, stored out of department order.
void MakePrintTable(const fs::path& dir) {
  dbf::Table::CreateFile(dir / "spisok_ls.DBF",
                         {{"FAM", dbf::FieldType::Character, 40, 0},
                          {"IMA", dbf::FieldType::Character, 40, 0},
                          {"OTCH", dbf::FieldType::Character, 40, 0},
                          {"TN", dbf::FieldType::Character, 8, 0},
                          {"STR_NOM", dbf::FieldType::Character, 14, 0},
                          {"OTDEL", dbf::FieldType::Character, 8, 0}});
  dbf::Table t("Maker");
  t.SetDatabaseName(dir);
  t.SetTableName("spisok_ls.DBF");
  t.Open();
  for (int i = 1; i <= 250; ++i) {
    t.Append();
    t.FieldByName("FAM").SetAsString(Fam(i));
    t.FieldByName("IMA").SetAsString(i % 2 ? "Иван" : "Мария");
    // Accounts divisible by three get an empty patronymic, so the form is also laid out with a
    // blank field. Account 1 has one, which the check of the first page relies on.
    t.FieldByName("OTCH").SetAsString(i % 3 ? "Петрович" : "");
    // Right-aligned with spaces so that the character index sorts as numbers do: "      6" comes
    // before "     11", while unpadded "11" would come before "6".
    t.FieldByName("TN").SetAsString(tx::Format("%7d", i));
    // Fills the 14 characters of STR_NOM exactly: account 1 gives "001-002-003 01".
    t.FieldByName("STR_NOM").SetAsString(tx::Format("%03d-%03d-%03d %02d", i, i + 1, i + 2, i % 100));
    // Deals the accounts out in turn: 1 gives "01", 5 gives "05", 6 gives "01" again and 250 gives
    // "05". With 250 accounts each department gets 50, the subtotal the tests look for, and the
    // stored order differs from the order of the printed groups.
    t.FieldByName("OTDEL").SetAsString(tx::Format("%02d", (i - 1) % 5 + 1));
    t.Post();
  }
  // The fixture opens the same file through its own table object, so the writer lets go of it
  // first.
  t.Close();
}

// "-" sends the text to standard output, where RunCommand collects it, and -layout keeps the words
// of a printed line together. A failing command is recorded without stopping the test, and the
// caller gets whatever was output.
std::string PdfText(const fs::path& pdf) {
  auto r = testsupport::RunCommand("pdftotext -layout '" + pdf.string() + "' -");
  EXPECT_EQ(r.exitCode, 0) << pdf;
  return r.output;
}

// pdftotext ends each page with a form feed, so "A\fB\f" gives two pages and no empty third one.
// Text after the last form feed counts as one more page.
std::vector<std::string> PdfPages(const std::string& text) {
  std::vector<std::string> pages;
  std::size_t b = 0;
  for (std::size_t f; (f = text.find('\f', b)) != std::string::npos; b = f + 1) pages.push_back(text.substr(b, f - b));
  if (b < text.size() && !tx::Format("%s", text.substr(b)).empty()) pages.push_back(text.substr(b));
  return pages;
}

// A fixed place in the build tree, so the files can be opened by hand after a run. An existing
// folder is left as it is, which is why those who copy into it must allow overwriting.
fs::path ArtifactDir() {
  fs::path d = fs::path(TX_BINARY_DIR) / "test-artifacts";
  fs::create_directories(d);
  return d;
}

// Holds the table, the report bound to it and the folder of both. SetUp goes in a needed order:
// the date is pinned and the index chosen before Prepare, because the form prints the date and
// groups the rows as the index delivers them.
class PrintRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    report::qt::EnsureApplication();
    // Pins the print date so that the last page can be checked for "05.04.2021". TearDown lifts it
    // again, since the setting is static and would reach later tests.
    tx::Date::SetToday(tx::Date::YmdOrEmpty(2021, 4, 5));
    MakePrintTable(dir.path());
    inds.SetDatabaseName(dir.path());
    inds.SetTableName("spisok_ls.DBF");
    inds.Open();
    // Department first, then personnel number: the rows of a department come together and in
    // number order, so each group is opened and totalled once.
    inds.AddIndex({"tag_otd", "OTDEL+TN", "", false});
    inds.SetIndexName("tag_otd");
    report::BindTable(r, "IndsTable", inds);
    r.SetValueHandler([](const std::string& name, Value& v) {
      // Returning false says the program does not know the name. The handler answers just the
      // organisation's name.
      if (name != "name") return false;
      v = Value("ООО \"Тестовое предприятие\"");
      return true;
    });
    r.LoadFromFile(fs::path(TX_SOURCE_DIR) / "install/report/spisok_ls.frf");
    r.Prepare();
  }
  void TearDown() override { tx::Date::SetToday(std::nullopt); }

  // Declared first and so destroyed last: the report goes first, then the table open in this
  // folder, then the folder.
  testsupport::TempDir dir;
  dbf::Table inds{"IndsTable"};
  report::Report r{"frReport1"};
};

TEST_F(PrintRoad, PdfOfTheAccountListCarriesHeaderRowsAndTotal) {
  const auto& prepared = r.Prepared();
  ASSERT_GE(prepared.PageCount(), 5);
  // The streamed message is evaluated just when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(r.Warnings().empty()) << r.Warnings().front();
  EXPECT_EQ(inds.RecNo(), 1);  // the cursor is back where it was

  report::qt::ExportPdf(prepared, dir / "list.pdf");
  fs::copy_file(dir / "list.pdf", ArtifactDir() / "report-account-list.pdf", fs::copy_options::overwrite_existing);
  const std::string text = PdfText(dir / "list.pdf");
  auto pages = PdfPages(text);
  // One PDF page for each prepared page. Together with the minimum of five pages this also makes
  // front() and back() below valid.
  ASSERT_EQ(static_cast<int>(pages.size()), prepared.PageCount());
  const std::string n = std::to_string(prepared.PageCount());

  const std::string& first = pages.front();
  EXPECT_NE(first.find("ООО \"Тестовое предприятие\""), std::string::npos) << first;
  EXPECT_NE(first.find("Лист 1 из " + n), std::string::npos) << first;
  EXPECT_NE(first.find("Список лицевых счетов"), std::string::npos);
  EXPECT_NE(first.find("Подразделение 01"), std::string::npos);
  // Department 01 holds accounts 1, 6, 11 ... in personnel-number order.
  std::size_t a = first.find(Fam(1)), b = first.find(Fam(6)), c = first.find(Fam(11));
  ASSERT_NE(a, std::string::npos) << first;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_NE(first.find("001-002-003 01"), std::string::npos);
  EXPECT_NE(first.find("Петрович"), std::string::npos);
  // The grand total belongs to the end of the report, so it must not show on the first page.
  EXPECT_EQ(first.find("Всего лицевых счетов"), std::string::npos);

  const std::string& last = pages.back();
  EXPECT_NE(last.find("Лист " + n + " из " + n), std::string::npos) << last;
  EXPECT_NE(last.find("Итого по подразделению 05: 50"), std::string::npos) << last;
  EXPECT_NE(last.find("Всего лицевых счетов: 250"), std::string::npos) << last;
  // Account 250 falls in department 05 and has its highest number, which makes it the last row of
  // the list.
  EXPECT_NE(last.find(Fam(250)), std::string::npos);
  EXPECT_NE(last.find("Дата печати 05.04.2021"), std::string::npos);
  // Searches the whole text, because the subtotals of the earlier departments fall on different
  // pages.
  for (int d = 1; d <= 5; ++d)
    EXPECT_NE(text.find(tx::Format("Итого по подразделению %02d: 50", d)), std::string::npos) << d;
  for (int i = 1; i <= 250; ++i) EXPECT_NE(text.find(Fam(i)), std::string::npos) << i;
}

TEST_F(PrintRoad, SavedAndReopenedReportExportsTheSameText) {
  r.SavePrepared(dir / "1.frp");
  report::Report again("frReport2");
  again.LoadPrepared(dir / "1.frp");
  // Compares the page contents themselves; the PDF comparison below then shows that both copies
  // are also drawn alike.
  EXPECT_EQ(again.Prepared(), r.Prepared());
  report::qt::ExportPdf(r.Prepared(), dir / "a.pdf");
  report::qt::ExportPdf(again.Prepared(), dir / "b.pdf");
  const std::string a = PdfText(dir / "a.pdf");
  // Without this, two exports with no text at all would count as equal.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, PdfText(dir / "b.pdf"));
}

TEST_F(PrintRoad, PreviewWindowShowsTheReport) {
  report::qt::PreviewWindow w(r.Prepared());
  w.resize(1000, 1200);
  w.show();
  // Showing and resizing take effect through events, so the sizes and pixels read below are
  // settled after this.
  QApplication::processEvents();
  // It opens at "По ширине": the sheet fills the width of the page area at once (not a
  // thumbnail drawn before the window had its size), and follows the window's width.
  auto* area = w.findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  for (int width : {1000, 700}) {
    w.resize(width, 900);
    QApplication::processEvents();
    const int sheet = area->widget()->width(), room = area->viewport()->width();
    // Two pixels either way are allowed for rounding. The check against 600 below rules out a
    // sheet and page area that agree because both are tiny.
    EXPECT_GE(sheet, room - 2) << "window " << width;
    EXPECT_LE(sheet, room + 2) << "window " << width;
    EXPECT_GT(sheet, 600) << "window " << width;
  }
  w.resize(1000, 1200);
  QApplication::processEvents();
  fs::path shot = ArtifactDir() / "report-preview.png";
  QImage img = w.grab().toImage();
  ASSERT_TRUE(img.save(QString::fromStdString(shot.string())));
  std::cout << "preview screenshot: " << shot.string() << "\n";
  // Something dark (text, frames) is drawn on the white sheet.
  int dark = 0;
  // Samples every second pixel both ways, a quarter of the picture, so the 500 dark samples asked
  // for stand for roughly 2000 dark pixels.
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2)
      if (qGray(img.pixel(x, y)) < 60) ++dark;
  EXPECT_GT(dark, 500);

  // Page indexes start at 0 and a request outside the form is clamped: 99 lands on the last page
  // and -3 on the first. The form must stay under 100 pages for the first of these to test
  // anything.
  w.SetPage(99);
  EXPECT_EQ(w.CurrentPage(), r.Prepared().PageCount() - 1);
  w.SetPage(-3);
  EXPECT_EQ(w.CurrentPage(), 0);
  // The search starts from page 0 and must move the window to the last page, where account 250 is
  // printed.
  EXPECT_TRUE(w.Find(QString::fromStdString(Fam(250))));
  EXPECT_EQ(w.CurrentPage(), r.Prepared().PageCount() - 1);
  EXPECT_FALSE(w.Find("нет такого текста"));
  w.close();
}

TEST_F(PrintRoad, ThePreviewHandlerShowsAModalWindow) {
  // The log is shared by the process, so it is emptied for the count of one entry below to mean
  // this preview.
  report::ClearPreviewLog();
  report::qt::InstallPreviewHandler();
  int seenPages = -1;
  // Queued before ShowPreview, which blocks while the window is open; the callback runs inside the
  // window's own event loop and closes it. If no preview window is found, seenPages stays -1 and
  // the comparison below fails.
  QTimer::singleShot(0, [&] {
    auto* w = dynamic_cast<report::qt::PreviewWindow*>(QApplication::activeModalWidget());
    if (w) {
      seenPages = w->Report().PageCount();
      w->accept();
    }
  });
  r.ShowPreview();
  // The handler is global, so it is removed before other tests ask for a preview.
  report::SetPreviewHandler(nullptr);
  EXPECT_EQ(seenPages, r.Prepared().PageCount());
  ASSERT_EQ(report::PreviewLog().size(), 1u);
  // The log holds the file name of the template without its folder.
  EXPECT_EQ(report::PreviewLog()[0].templateName, "spisok_ls.frf");
}

TEST_F(PrintRoad, AccountListExportsToExcelRtfAndPictures) {
  const auto& prepared = r.Prepared();
  const int n = prepared.PageCount();
  report::ExportXlsx(prepared, dir / "list.xlsx");
  fs::copy_file(dir / "list.xlsx", ArtifactDir() / "report-account-list.xlsx", fs::copy_options::overwrite_existing);
  const auto book = exporttest::ReadXlsx(dir / "list.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  // The pages follow one another on a single sheet, so n pages need n - 1 breaks between them.
  EXPECT_EQ(book.sheets[0].breaks, n - 1);
  for (int d = 1; d <= 5; ++d) EXPECT_NE(book.Find(tx::Format("Итого по подразделению %02d: 50", d)), nullptr) << d;
  EXPECT_NE(book.Find("Всего лицевых счетов: 250"), nullptr);
  EXPECT_NE(book.Find(tx::Format("Лист %d из %d", n, n)), nullptr);
  for (int i = 1; i <= 250; ++i) {
    const auto* fam = book.Find(Fam(i));
    ASSERT_NE(fam, nullptr) << i;
    // In xlsx "s" marks a cell that refers to the shared strings, that is, a text cell and not a
    // number.
    EXPECT_EQ(fam->type, "s");
  }
  // The personnel numbers and insurance numbers are texts of the table: they stay texts.
  const auto* snils = book.Find("001-002-003 01");
  ASSERT_NE(snils, nullptr);
  // Fields of one table row must land in one sheet row, though the exporter starts from placed
  // page items.
  EXPECT_EQ(snils->row, book.Find(Fam(1))->row);

  // Both layouts must carry the same texts. They write to the same file name, so the second pass
  // replaces the first file.
  for (auto layout : {report::RtfLayout::Frames, report::RtfLayout::Table}) {
    report::RtfOptions o;
    o.layout = layout;
    report::ExportRtf(prepared, dir / "list.rtf", o);
    const std::string text = exporttest::UnrtfText(dir / "list.rtf");
    // Stops at the first name not found instead of reporting up to 250 failures, each with its own
    // message.
    for (int i = 1; i <= 250; ++i) ASSERT_NE(text.find(Fam(i)), std::string::npos) << i;
    EXPECT_NE(text.find("Всего лицевых счетов: 250"), std::string::npos);
    EXPECT_NE(text.find("ООО \"Тестовое предприятие\""), std::string::npos);
  }

  report::qt::ImageOptions png;
  png.dpi = 72;
  // The page range counts from 1, so n is the last page, while PageAt below counts from 0 and
  // needs PageCount() - 1.
  png.fromPage = png.toPage = n;
  const auto files = report::qt::ExportImages(prepared, dir / "list.png", png);
  // A single exported page keeps the file name as given; the number is added when several pages
  // are written, as the menu test shows with page_2.jpg.
  ASSERT_EQ(files, std::vector<fs::path>{dir / "list.png"});
  QImage img(QString::fromStdString(files[0].string()));
  // PNG loses nothing, so the saved picture can be compared pixel for pixel with a fresh drawing.
  // The conversion is needed because QImage treats pictures of different formats as unequal.
  EXPECT_TRUE(img.convertToFormat(QImage::Format_RGB32) == report::qt::RenderPage(prepared.PageAt(prepared.PageCount() - 1), 72));
}

// The preview's export menu, driven as a user would: the options dialog, then the file dialog.
TEST_F(PrintRoad, PreviewExportsThroughItsMenu) {
  report::qt::PreviewWindow w(r.Prepared());
  auto* button = w.findChild<QToolButton*>("exportButton");
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->menu(), nullptr);
  QStringList offered;
  for (QAction* a : button->menu()->actions()) offered << a->text();
  EXPECT_EQ(offered, (QStringList{"PDF…", "Excel (xlsx)…", "Рисунки JPEG, PNG…", "RTF: тексты на своих местах…",
                                  "RTF: таблица…", "CSV (разделитель ;)…"}));
  // Triggers one menu action and returns the "title | filter" its file dialog would have shown.
  // The options callback stands in for the user in the options dialog.
  auto run = [&](const QString& action, const fs::path& file, const std::function<void(QDialog*)>& options) {
    QStringList asked;
    // Takes the place of the system file dialog, which the test could not answer, and records what
    // was asked.
    w.SetFileChooser([&](const QString& title, const QString& filter) {
      asked << title + " | " + filter;
      return QString::fromStdString(file.string());
    });
    QTimer answer;
    // The timer repeats because trigger() blocks until the options dialog is closed and the moment
    // it opens is not known. It looks again after 20 ms until a dialog is there.
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // The preview window is a dialog too; accepting it would close the window under test instead
      // of the options.
      if (d && d != &w) {
        options(d);
        d->accept();
      }
    });
    answer.start();
    for (QAction* a : button->menu()->actions())
      if (a->text() == action) a->trigger();
    answer.stop();
    // The file must be asked for exactly once. The value(0) below gives an empty string if it was
    // not asked for at all, so a failure here does not become an index out of range.
    EXPECT_EQ(asked.size(), 1) << action.toStdString();
    return asked.value(0);
  };
  // ASSERT_NE inside the callback leaves just the callback; run() still accepts the dialog, so a
  // dialog of the wrong type fails the test without hanging it.
  EXPECT_EQ(run("Excel (xlsx)…", dir / "menu", [](QDialog* d) {
    auto* o = dynamic_cast<report::qt::XlsxOptionsDialog*>(d);
    ASSERT_NE(o, nullptr);
    o->sheetPerPage->setChecked(true);
    o->pageBands->setChecked(false);
  }),
            "Сохранить в Excel | Книга Excel (*.xlsx)");
  const auto book = exporttest::ReadXlsx(dir / "menu.xlsx");  // the extension is added
  EXPECT_EQ(static_cast<int>(book.sheets.size()), r.Prepared().PageCount());
  // With the page bands switched off, the "Лист 1 из N" line must be gone from the book.
  EXPECT_EQ(book.Find("Лист 1 из " + std::to_string(r.Prepared().PageCount())), nullptr);

  run("Рисунки JPEG, PNG…", dir / "page.jpg", [](QDialog* d) {
    auto* o = dynamic_cast<report::qt::ImageOptionsDialog*>(d);
    ASSERT_NE(o, nullptr);
    o->jpeg->setChecked(true);
    o->dpi->setValue(50);
    o->fromPage->setValue(2);
    o->toPage->setValue(3);
  });
  EXPECT_TRUE(fs::exists(dir / "page_2.jpg"));
  EXPECT_TRUE(fs::exists(dir / "page_3.jpg"));
  EXPECT_FALSE(fs::exists(dir / "page_1.jpg"));
  // An A4 sheet is 210 mm wide: 210 * 50 / 25.4 = 413.4, rounded to 413 pixels.
  EXPECT_EQ(QImage(QString::fromStdString((dir / "page_2.jpg").string())).width(), std::lround(210 * 50 / 25.4));

  // The callback runs just when a dialog opens, so it turns an unexpected options dialog into a
  // failure.
  run("RTF: таблица…", dir / "t.rtf", [](QDialog*) { ADD_FAILURE() << "RTF asks no options"; });
  EXPECT_NE(exporttest::UnrtfText(dir / "t.rtf").find(Fam(250)), std::string::npos);
}

#ifdef TX_REPORT_PRINT
TEST_F(PrintRoad, PrintsThePageRangeOfThePrinter) {
  QPrinter printer(QPrinter::HighResolution);
  // Output to a PDF file needs no real printer and lets the printed pages be read back as text.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString((dir / "printed.pdf").string()));
  printer.setFromTo(2, 3);
  report::qt::PrintReport(r.Prepared(), printer);
  auto pages = PdfPages(PdfText(dir / "printed.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  // The printed pages keep their numbers in the whole form: the first sheet out says 2, not 1.
  EXPECT_NE(pages[0].find("Лист 2 из"), std::string::npos);
  EXPECT_NE(pages[1].find("Лист 3 из"), std::string::npos);
}
#endif

// The preview reads pages back from the form's temporary file; when that file is cut short
// (the temporary folder full or cleaned), paging and finding show an "Ошибка" box naming
// the file and the reason, and the window stays.
TEST(ReportQt, PreviewSaysSoWhenItsPageFileIsDamaged) {
  testsupport::TempDir tmp;
  const char* oldTmp = std::getenv("TMPDIR");
  // Copied before setenv, which may change the storage getenv points to. The pointer itself is
  // used later just to tell an unset variable from an empty one.
  const std::string savedTmp = oldTmp ? oldTmp : "";
  // Sends the form's page file into the test's own folder, where it can be recognised among the
  // open files.
  setenv("TMPDIR", tmp.path().c_str(), 1);
  report::PreparedReport form;
  // Enough pages for the early ones to have left memory for the file; with a short form the cut
  // below would damage nothing.
  for (int i = 0; i < 3000; ++i) {
    report::Page p;
    for (int row = 0; row < 10; ++row) {
      report::PageItem it;
      it.x = 10, it.y = 10 + row * 5, it.w = 60, it.h = 5;
      it.row = row;
      it.text = "Ёлкина О'Нил & <Ко> " + std::to_string(i);
      it.lines.push_back(report::TextLine{10.5, it.y + 3, it.text});
      p.items.push_back(it);
    }
    form.AddPage(p);
  }
  // Restored once the form is built, so that other tests use the usual temporary folder. A
  // variable that was unset is unset again, not left empty.
  if (oldTmp) setenv("TMPDIR", savedTmp.c_str(), 1);
  else unsetenv("TMPDIR");

  report::qt::EnsureApplication();
  report::qt::PreviewWindow w(form);
  w.show();
  QApplication::processEvents();
  // Cut the form's file (the one open in the test's temporary folder) to nothing.
  int cut = 0;
  // Looks through the process's open descriptors rather than the folder, so the file is found even
  // if its name has been removed. The match is on the start of the path, which ignores a "
  // (deleted)" ending.
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    // A descriptor may be gone by the time its link is read; the error code lets the loop skip it
    // instead of throwing.
    std::error_code ec;
    const std::string target = fs::read_symlink(e.path(), ec).string();
    if (ec || target.rfind(tmp.path().string(), 0) != 0) continue;
    // Truncating through the descriptor's link reaches the open file itself, so the form keeps a
    // valid descriptor to a file that is now empty.
    if (::truncate(e.path().c_str(), 0) == 0) ++cut;
  }
  ASSERT_EQ(cut, 1);

  std::vector<std::pair<QString, QString>> boxes;
  // Must be called before each step that is expected to fail, because the box blocks that step
  // until it is accepted. The timer fires once, so one call answers one box.
  auto answerBoxes = [&] {
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.emplace_back(box->windowTitle(), box->text());
        box->accept();
      }
    });
  };
  answerBoxes();
  w.SetPage(1000);  // in the part of the form already written to the file
  // The window moves to the requested page even though its content could not be read.
  EXPECT_EQ(w.CurrentPage(), 1000);
  answerBoxes();
  EXPECT_FALSE(w.Find("нет такого текста"));
  // One box from paging and one from finding: a search that meets the damage must not raise a box
  // for each of the 3000 pages.
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& [title, text] : boxes) {
    EXPECT_EQ(title, "Ошибка");
    EXPECT_TRUE(text.contains(QString::fromStdString(tmp.path().string()))) << text.toStdString();
    EXPECT_TRUE(text.contains("короче")) << text.toStdString();
  }
  EXPECT_TRUE(w.isVisible());
  w.close();
}

TEST(ReportQt, LandscapePagesAndAnEmptyReport) {
  testsupport::TempDir dir;
  report::Report r;
  r.LoadFromText("tolmarix-report 1\npage size=A4 orientation=landscape\nband ReportTitle height=10\n"
                 "  text x=0 y=0 w=200 h=10 size=14 \"Альбомный лист: ёжик, «кавычки», №5\"\n",
                 "l.frf");
  r.Prepare();
  report::qt::ExportPdf(r.Prepared(), dir / "l.pdf");
  auto info = testsupport::RunCommand("pdfinfo '" + (dir / "l.pdf").string() + "'");
  // A4 on its side in points: 297 / 25.4 * 72 = 841.9 and 210 / 25.4 * 72 = 595.3.
  EXPECT_NE(info.output.find("842 x 595 pts"), std::string::npos) << info.output;
  EXPECT_NE(PdfText(dir / "l.pdf").find("Альбомный лист: ёжик, «кавычки», №5"), std::string::npos);
  // A form without pages is refused with an error, and so is a target folder that does not exist:
  // the exporter does not create it.
  EXPECT_THROW(report::qt::ExportPdf(report::PreparedReport(), dir / "e.pdf"), report::Error);
  EXPECT_THROW(report::qt::ExportPdf(r.Prepared(), dir / "missing" / "x.pdf"), report::Error);
}

// The layout measures with compiled-in widths; Qt must draw the same faces at the same widths.
TEST(ReportQt, LayoutWidthsMatchTheFontsQtDraws) {
  // Qt's font classes need the application object to exist first.
  report::qt::EnsureApplication();
  QImage device(10, 10, QImage::Format_RGB32);
  device.setDotsPerMeterX(47244);  // 1200 dpi
  device.setDotsPerMeterY(47244);
  // About 47.24 pixels to a millimetre. At so fine a scale the rounding of glyph widths to whole
  // pixels hardly shows, so a difference points to the font itself.
  const double pxPerMm = 1200 / 25.4;
  const char* texts[] = {"Иванов Иван Иванович", "123-456-789 01", "Итого по подразделению: 1 234,50 ₽ №"};
  const char* families[] = {"DejaVu Sans", "Times New Roman", "Courier New"};
  for (const char* fam : families) {
    for (bool bold : {false, true}) {
      report::FontSpec spec{fam, 9, bold, false, false};
      QFont f = report::qt::MakeFont(spec, pxPerMm, 1200);
      QFontMetricsF fm(f, &device);
      // Qt silently substitutes a font it cannot find. Checking the family first tells a font that
      // is not installed from a wrong width table.
      EXPECT_EQ(QFontInfo(f).family(), QString(report::ConcreteFamily(report::ResolveFamily(fam))));
      for (const char* t : texts) {
        double qt = fm.horizontalAdvance(QString::fromUtf8(t)) / pxPerMm;
        double ours = report::TextWidthMm(spec, t);
        // One per cent of the width is allowed: a 40 mm text may differ by 0.4 mm.
        EXPECT_NEAR(qt, ours, ours * 0.01) << fam << (bold ? " bold: " : ": ") << t;
      }
    }
  }
}

// At the resolutions of the screen and of pictures Qt rounds the glyph advances and would
// draw a line up to 4 % wider than the layout measured: a right-aligned amount ran into
// the border of its cell. Drawn to the measured width, it keeps a clear gap.
TEST(ReportQt, RightAlignedAmountsKeepClearOfTheBorder) {
  report::qt::EnsureApplication();
  for (double dpi : {96.0, 100.0, 150.0}) {
    SCOPED_TRACE(dpi);
    report::Page page;
    page.width = 60;
    page.height = 20;
    report::PageItem it;
    // The cell spans 5 to 30 mm across and 5 to 11 mm down, with a frame 0.2 mm thick.
    it.x = 5, it.y = 5, it.w = 25, it.h = 6;
    it.frame = {true, true, true, true, 0.2};
    it.font = report::FontSpec{"Times New Roman", 9, false, false, false};
    it.text = "1000000.00";
    it.align = report::HAlign::Right;
    const double inset = 0.5;
    // Places the line as measured, so that it ends 0.5 mm inside the right edge, at 29.5 mm. At 96
    // dpi that is pixel 111.5, while the border begins at 29.9 mm, pixel 113.
    it.lines.push_back({it.x + it.w - inset - report::TextWidthMm(it.font, it.text),
                        it.y + 1 + report::AscentMm(it.font), it.text});
    page.items.push_back(it);
    const QImage img = report::qt::RenderPage(page, dpi);
    const double s = dpi / 25.4;
    const int border = static_cast<int>((it.x + it.w - 0.1) * s);  // the first column of the right edge
    int ink = -1;
    // Starts half a millimetre inside the top, bottom and left edges and stops before the right
    // border, so the frame's own dark pixels are not taken for text.
    for (int y = static_cast<int>((it.y + 0.5) * s); y < static_cast<int>((it.y + it.h - 0.5) * s); ++y)
      for (int x = static_cast<int>((it.x + 0.5) * s); x < border; ++x)
        if (qGray(img.pixel(x, y)) < 128) ink = std::max(ink, x);
    // ink still at -1 would mean that no text was drawn, and the comparison below would then hold
    // for nothing.
    ASSERT_GE(ink, 0);
    // Leaves at least one clear column: with the border at 113 the last dark column may be 111 at
    // most.
    EXPECT_LT(ink, border - 1) << "ink " << ink << ", border " << border;
  }
}

}  // namespace

#endif
