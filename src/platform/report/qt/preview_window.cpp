#include "platform/report/qt/preview_window.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/report/csv_export.h"
#include "platform/report/preview.h"
#include "platform/report/qt/application.h"
#include "platform/report/qt/export_dialogs.h"
#include "platform/report/qt/image_export.h"
#include "platform/report/qt/painter.h"
#include "platform/report/qt/pdf_export.h"
#include "platform/report/value.h"
#include "platform/report/xlsx_export.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"

#ifdef TX_REPORT_PRINT
#include <QPrintDialog>
#include <QPrinter>
#endif

namespace report::qt {

namespace {
constexpr double kScreenDpi = 96.0;

// Saving, exporting or printing the pages: the wait panel shows the page it is at ("Страница
// 12 из 5 001") and the windows take no key or click meanwhile (vcl::ShowProgress), so none
// acts on the preview once the work is done.
class BusyWithPages {
 public:
  explicit BusyWithPages(const char* text)
      : splash_(text, "Страница"), pages_([](int page, int pages) { vcl::ShowProgress(page, pages); }) {}

 private:
  vcl::Splash splash_;
  PagesCounted pages_;
};
constexpr double kGap = 12;  // grey border around the sheet, pixels

// Asks for a file with the window layer's dialog (the program's own file dialog, in
// Russian). `filter` as Qt writes it: "PDF (*.pdf)", several joined by ";;".
QString AskFile(vcl::CommonDialog&& dialog, const QString& title, const QString& filter) {
  dialog.Title = title.toStdString();
  std::string vclFilter;
  for (const QString& f : filter.split(";;")) {
    const qsizetype open = f.lastIndexOf('(');
    const QString name = open > 0 ? f.left(open).trimmed() : f;
    const QString masks = open > 0 ? f.mid(open + 1).chopped(1).split(' ', Qt::SkipEmptyParts).join(';') : "*";
    vclFilter += (vclFilter.empty() ? "" : "|") + (name + "|" + masks).toStdString();
  }
  dialog.Filter = vclFilter;
  try {
    return dialog.Execute() ? QString::fromStdString(dialog.FileName) : QString();
  } catch (const std::exception&) {
    return {};  // no window layer that can ask (a run without windows): nothing chosen
  }
}
}  // namespace

class PageView : public QWidget {
 public:
  explicit PageView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

  void Show(const Page* page, double pixelsPerMm, int highlight) {
    page_ = page;
    scale_ = pixelsPerMm;
    highlight_ = highlight;
    if (page_) setFixedSize(static_cast<int>(page_->width * scale_ + 2 * kGap), static_cast<int>(page_->height * scale_ + 2 * kGap));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    if (!page_) return;
    PaintPage(p, *page_, QRectF(kGap, kGap, page_->width * scale_, page_->height * scale_), highlight_);
  }

 private:
  const Page* page_ = nullptr;
  double scale_ = 1;
  int highlight_ = -1;
};

PreviewWindow::PreviewWindow(PreparedReport report, QWidget* parent) : QDialog(parent), report_(std::move(report)) {
  setWindowTitle(QString::fromStdString("Просмотр: " + (report_.title.empty() ? report_.templateName : report_.title)));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  // As tall as a sheet wants, but never beyond the screen the user has.
  QSize want(900, 1000);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    want = want.boundedTo(QSize(area.width(), area.height() - 40));
    resize(want);
    move(area.center() - QPoint(want.width() / 2, want.height() / 2));
  } else {
    resize(want);
  }

  // Two tool bars, side by side where the window is wide enough for both, else one above
  // the other: no command hides behind the "»" of a bar too short for it.
  auto* bar = new QToolBar(this);
  bar->setObjectName("PagesBar");
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* commands = new QToolBar(this);
  commands->setObjectName("CommandsBar");
  commands->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QStyle* st = style();
  bar->addAction(st->standardIcon(QStyle::SP_MediaSkipBackward), "", this, [this] { SetPage(0); })->setToolTip("Первая страница");
  bar->addAction(st->standardIcon(QStyle::SP_MediaSeekBackward), "", this, [this] { SetPage(page_ - 1); })->setToolTip("Предыдущая страница");
  pageBox_ = new QSpinBox(bar);
  pageBox_->setRange(1, std::max(1, report_.PageCount()));
  bar->addWidget(pageBox_);
  pageCount_ = new QLabel(bar);
  bar->addWidget(pageCount_);
  bar->addAction(st->standardIcon(QStyle::SP_MediaSeekForward), "", this, [this] { SetPage(page_ + 1); })->setToolTip("Следующая страница");
  bar->addAction(st->standardIcon(QStyle::SP_MediaSkipForward), "", this, [this] { SetPage(report_.PageCount() - 1); })->setToolTip("Последняя страница");
  bar->addSeparator();
  zoomBox_ = new QComboBox(bar);
  zoomBox_->addItems({"По ширине", "Страница целиком", "50%", "75%", "100%", "150%", "200%"});
  bar->addWidget(zoomBox_);
  bar->addSeparator();
  findEdit_ = new QLineEdit(bar);
  findEdit_->setPlaceholderText("Найти");
  findEdit_->setMaximumWidth(160);
  bar->addWidget(findEdit_);
  bar->addAction("Найти", this, [this] {
    if (!Find(findEdit_->text())) QMessageBox::information(this, "Поиск", "Текст не найден");
  });
#ifdef TX_REPORT_PRINT
  commands->addAction("Печать", this, [this] { PrintWithDialog(); });
#endif
  auto* exportMenu = new QMenu(this);
  exportMenu->addAction("PDF…", this, [this] { ExportPdfWithDialog(); });
  exportMenu->addAction("Excel (xlsx)…", this, [this] { ExportXlsxWithDialog(); });
  exportMenu->addAction("Рисунки JPEG, PNG…", this, [this] { ExportImagesWithDialog(); });
  exportMenu->addAction("RTF: тексты на своих местах…", this, [this] { ExportRtfWithDialog(RtfLayout::Frames); });
  exportMenu->addAction("RTF: таблица…", this, [this] { ExportRtfWithDialog(RtfLayout::Table); });
  exportMenu->addAction("CSV (разделитель ;)…", this, [this] { ExportCsvWithDialog(); });
  auto* exportButton = new QToolButton(commands);
  exportButton->setText("Экспорт");
  exportButton->setToolTip("Сохранить в PDF, Excel, рисунки, RTF или CSV");
  exportButton->setMenu(exportMenu);
  exportButton->setPopupMode(QToolButton::InstantPopup);
  exportButton->setObjectName("exportButton");
  commands->addWidget(exportButton);
  commands->addAction(st->standardIcon(QStyle::SP_DialogSaveButton), "", this, [this] { SaveWithDialog(); })->setToolTip("Сохранить отчет");
  commands->addAction(st->standardIcon(QStyle::SP_DialogOpenButton), "", this, [this] { OpenWithDialog(); })->setToolTip("Открыть отчет");
  commands->addSeparator();
  commands->addAction("Помощь", this, [] { vcl::App().ShowHelp(0); })->setToolTip("Руководство пользователя (F1)");
  commands->addAction("Закрыть", this, [this] { accept(); });
  bars_ = new QBoxLayout(QBoxLayout::LeftToRight);
  bars_->setSpacing(0);
  bars_->addWidget(bar);
  bars_->addWidget(commands);

  scroll_ = new QScrollArea(this);
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_->setBackgroundRole(QPalette::Dark);
  view_ = new PageView(scroll_);
  scroll_->setWidget(view_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(bars_);
  layout->addWidget(scroll_, 1);

  connect(pageBox_, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) { SetPage(v - 1); });
  connect(zoomBox_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    static const double zooms[] = {0, 0, 0.5, 0.75, 1.0, 1.5, 2.0};
    if (i == 0) FitWidth();
    else if (i == 1) FitPage();
    else if (i > 1 && i < 7) {
      fit_ = Fit::None;
      zoom_ = zooms[i];
      Refresh();
    }
  });
  connect(findEdit_, &QLineEdit::returnPressed, this, [this] { Find(findEdit_->text()); });
  scroll_->viewport()->installEventFilter(this);
  Refresh();
  // As wide as both bars in one row where the screen allows (the page count widens them),
  // measured in the style they are drawn in.
  ensurePolished();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    const int both = BarsWidth();
    if (both > width() && width() < area.width()) {
      resize(std::min(both, area.width()), height());
      move(area.center().x() - width() / 2, y());
    }
  }
  PlaceBars();
}

PreviewWindow::~PreviewWindow() { scroll_->viewport()->removeEventFilter(this); }

void PreviewWindow::SetPage(int index) {
  int n = report_.PageCount();
  page_ = n == 0 ? 0 : std::clamp(index, 0, n - 1);
  Refresh();
}

void PreviewWindow::SetZoom(double factor) {
  fit_ = Fit::None;
  zoom_ = std::clamp(factor, 0.1, 8.0);
  Refresh();
}

void PreviewWindow::FitWidth() {
  fit_ = Fit::Width;
  Refresh();
}

void PreviewWindow::FitPage() {
  fit_ = Fit::Page;
  Refresh();
}

void PreviewWindow::Refresh() {
  const Page* page = nullptr;
  try {
    if (!report_.Empty()) page = &pages_.Get(report_, page_);
  } catch (const Error& e) {
    // The temporary folder lost the form's file: say so once, and show no sheet rather
    // than end the program in the middle of a redraw (the box's own event loop may ask
    // for another redraw).
    view_->Show(nullptr, 1, -1);
    if (!readFault_) {
      readFault_ = true;
      ShowFault(QString::fromStdString(e.what()));
      readFault_ = false;
    }
  }
  if (page && fit_ != Fit::None) {
    const double mmToPx = kScreenDpi / 25.4;
    const QSize area = scroll_->viewport()->size();
    double zw = (area.width() - 2 * kGap) / (page->width * mmToPx);
    double zh = (area.height() - 2 * kGap) / (page->height * mmToPx);
    zoom_ = std::max(0.1, fit_ == Fit::Width ? zw : std::min(zw, zh));
  }
  view_->Show(page, zoom_ * kScreenDpi / 25.4, foundPage_ == page_ ? foundItem_ : -1);
  const QSignalBlocker block(pageBox_);
  pageBox_->setValue(page_ + 1);
  pageCount_->setText(QString(" из %1 ").arg(report_.PageCount()));
  if (bars_) PlaceBars();
}

bool PreviewWindow::Find(const QString& text) {
  if (text.isEmpty() || report_.Empty()) return false;
  if (text != lastFind_) foundPage_ = foundItem_ = -1;
  lastFind_ = text;
  int startPage = foundPage_ >= 0 ? foundPage_ : page_;
  int startItem = foundPage_ >= 0 ? foundItem_ + 1 : 0;
  const int n = report_.PageCount();
  for (int k = 0; k <= n; ++k) {
    int p = (startPage + k) % n;
    Page page;
    try {
      page = report_.PageAt(p);
    } catch (const Error& e) {
      foundPage_ = foundItem_ = -1;
      ShowFault(QString::fromStdString(e.what()));
      return false;
    }
    const auto& items = page.items;
    for (std::size_t i = k == 0 ? static_cast<std::size_t>(startItem) : 0; i < items.size(); ++i) {
      if (items[i].kind != PageItem::Kind::Text) continue;
      if (QString::fromStdString(items[i].text).contains(text, Qt::CaseInsensitive)) {
        foundPage_ = p;
        foundItem_ = static_cast<int>(i);
        SetPage(p);
        return true;
      }
    }
  }
  foundPage_ = foundItem_ = -1;
  Refresh();
  return false;
}

void PreviewWindow::ShowFault(const QString& text) { QMessageBox::warning(this, "Ошибка", text); }

void PreviewWindow::PrintWithDialog() {
#ifdef TX_REPORT_PRINT
  if (report_.Empty()) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(report_.title.empty() ? report_.templateName : report_.title));
  QPrintDialog dlg(&printer, this);
  dlg.setMinMax(1, report_.PageCount());
  dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
  if (dlg.exec() != QDialog::Accepted) return;
  if (printer.printRange() == QPrinter::CurrentPage) printer.setFromTo(page_ + 1, page_ + 1);
  try {
    BusyWithPages busy("Подождите!Идет печать отчета!");
    PrintReport(report_, printer);
  } catch (const Error& e) {
    ShowFault(QString::fromStdString(e.what()));
  }
#endif
}

void PreviewWindow::SaveAs(const QString& title, const QString& filter, const QString& ext,
                           const std::function<void(const std::filesystem::path&)>& write) {
  QString f = chooser_ ? chooser_(title, filter) : AskFile(vcl::SaveDialog(nullptr, "PreviewSave"), title, filter);
  if (f.isEmpty()) return;
  const bool jpeg = ext == ".jpg" && f.endsWith(".jpeg", Qt::CaseInsensitive);
  if (!f.endsWith(ext, Qt::CaseInsensitive) && !jpeg) f += ext;
  try {
    BusyWithPages busy("Подождите!Идет сохранение отчета!");
    write(f.toStdString());
  } catch (const Error& e) {
    ShowFault(QString::fromStdString(e.what()));
  }
}

void PreviewWindow::ExportPdfWithDialog() {
  SaveAs("Сохранить в PDF", "PDF (*.pdf)", ".pdf", [this](const auto& f) { ExportPdf(report_, f); });
}

void PreviewWindow::ExportXlsxWithDialog() {
  if (report_.Empty()) return;
  XlsxOptionsDialog options(this);
  if (options.exec() != QDialog::Accepted) return;
  const XlsxOptions o = options.Options();
  SaveAs("Сохранить в Excel", "Книга Excel (*.xlsx)", ".xlsx", [this, o](const auto& f) { ExportXlsx(report_, f, o); });
}

void PreviewWindow::ExportImagesWithDialog() {
  if (report_.Empty()) return;
  ImageOptionsDialog options(report_.PageCount(), page_, this);
  if (options.exec() != QDialog::Accepted) return;
  const ImageOptions o = options.Options();
  if (o.format == ImageFormat::Jpeg) {
    SaveAs("Сохранить в рисунки JPEG", "Рисунок JPEG (*.jpg *.jpeg)", ".jpg",
           [this, o](const auto& f) { ExportImages(report_, f, o); });
  } else {
    SaveAs("Сохранить в рисунки PNG", "Рисунок PNG (*.png)", ".png", [this, o](const auto& f) { ExportImages(report_, f, o); });
  }
}

void PreviewWindow::ExportRtfWithDialog(RtfLayout layout) {
  if (report_.Empty()) return;
  RtfOptions o;
  o.layout = layout;
  SaveAs(layout == RtfLayout::Frames ? "Сохранить в RTF (тексты на своих местах)" : "Сохранить в RTF (таблица)",
         "Документ RTF (*.rtf)", ".rtf", [this, o](const auto& f) { ExportRtf(report_, f, o); });
}

void PreviewWindow::ExportCsvWithDialog() {
  SaveAs("Сохранить в CSV", "CSV (*.csv)", ".csv", [this](const auto& f) { ExportCsv(report_, f); });
}

void PreviewWindow::SaveWithDialog() {
  SaveAs("Сохранить отчет", "Отчет (*.frp)", ".frp", [this](const auto& f) { report_.Save(f); });
}

void PreviewWindow::OpenWithDialog() {
  QString f = AskFile(vcl::OpenDialog(nullptr, "PreviewOpen"), "Открыть отчет", "Отчет (*.frp)");
  if (f.isEmpty()) return;
  try {
    report_ = PreparedReport::Load(f.toStdString());
  } catch (const Error& e) {
    ShowFault(QString::fromStdString(e.what()));
    return;
  }
  pages_.Clear();
  foundPage_ = foundItem_ = -1;
  pageBox_->setRange(1, std::max(1, report_.PageCount()));
  SetPage(0);
}

void PreviewWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_PageDown) SetPage(page_ + 1);
  else if (e->key() == Qt::Key_PageUp) SetPage(page_ - 1);
  else if (e->key() == Qt::Key_Home && e->modifiers() & Qt::ControlModifier) SetPage(0);
  else if (e->key() == Qt::Key_End && e->modifiers() & Qt::ControlModifier) SetPage(report_.PageCount() - 1);
  else if (e->matches(QKeySequence::Find)) findEdit_->setFocus();
  else if (e->matches(QKeySequence::Print)) PrintWithDialog();
  // The guide has no section of its own for the preview: its contents.
  else if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) vcl::App().ShowHelp(0);
  else QDialog::keyPressEvent(e);
}

int PreviewWindow::BarsWidth() const {
  int both = 0;
  for (int i = 0; i < bars_->count(); ++i)
    if (QWidget* w = bars_->itemAt(i)->widget()) both += w->sizeHint().width();
  return both;
}

void PreviewWindow::PlaceBars() {
  const auto direction = BarsWidth() <= width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  if (bars_->direction() != direction) bars_->setDirection(direction);
}

void PreviewWindow::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  PlaceBars();
  if (fit_ != Fit::None) Refresh();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == scroll_->viewport() && e->type() == QEvent::Resize && fit_ != Fit::None) Refresh();
  return QDialog::eventFilter(watched, e);
}

void InstallPreviewHandler() {
  SetPreviewHandler([](const PreparedReport& r) {
    EnsureApplication();
    // A command's wait panel does not cover the pages it shows.
    vcl::SplashAside aside;
    PreviewWindow w(r);
    w.exec();
  });
}

}  // namespace report::qt
