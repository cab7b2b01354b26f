#pragma once
// The preview window of a prepared report: pages with navigation and zoom, find, print
// through the system's print dialog, export (PDF, Excel, JPEG and PNG pictures, RTF with
// frames or as a table, CSV), save and open prepared reports (.frp); "Помощь" and F1 open
// the user's guide (vcl::Application::ShowHelp).
//
//   report::qt::InstallPreviewHandler();   // once, when the window program starts
//   ...
//   frReport1.ShowPreview();               // modal; returns when the window is closed
//
// The window owns a copy of the prepared report it shows ("Открыть" replaces it) and keeps
// only the few pages last shown in memory, reading a page from the report's file when the
// user pages on. Faults of its commands (a file that cannot be written or read) are shown
// in a message box and leave the window open.
#include <QDialog>

#include <filesystem>
#include <functional>

#include "platform/report/prepared.h"
#include "platform/report/rtf_export.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;

namespace report::qt {

class PageView;

class PreviewWindow : public QDialog {
 public:
  explicit PreviewWindow(PreparedReport report, QWidget* parent = nullptr);
  ~PreviewWindow() override;

  const PreparedReport& Report() const { return report_; }
  int CurrentPage() const { return page_; }  // 0-based
  // Shows a page (clamped to the range).
  void SetPage(int index);
  // 1.0 shows the sheet at its real size on a 96-dpi screen.
  void SetZoom(double factor);
  double Zoom() const { return zoom_; }
  void FitWidth();
  void FitPage();
  // Finds the next text holding `text` (any case) after the current find result, going
  // through the pages; shows its page and marks it. False when there is none.
  bool Find(const QString& text);

  // The commands of the tool bars; they ask for file names with the program's file dialog
  // (through the window layer) and print through the system's print dialog. The Excel and
  // picture exports first ask for their options (ExportOptionsDialog).
  void PrintWithDialog();
  void ExportPdfWithDialog();
  void ExportXlsxWithDialog();
  void ExportImagesWithDialog();
  void ExportRtfWithDialog(RtfLayout layout);
  void ExportCsvWithDialog();
  void SaveWithDialog();
  void OpenWithDialog();

  // Asks where to save: the program's save dialog unless another chooser was set (a test
  // answers without a dialog). An empty name cancels the command.
  using FileChooser = std::function<QString(const QString& title, const QString& filter)>;
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The fitting zooms follow the size of the page area, which is known only once the
  // window is laid out (not yet when it is built, nor at its own resize event).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  // The tool bars side by side when the window holds both, else one above the other.
  void PlaceBars();
  int BarsWidth() const;
  void ShowFault(const QString& text);
  // Asks where to save (adding `ext` when the name lacks it) and hands the path to `write`;
  // a failure is shown and the window stays.
  void SaveAs(const QString& title, const QString& filter, const QString& ext,
              const std::function<void(const std::filesystem::path&)>& write);

  PreparedReport report_;
  PageWindow pages_;  // the pages shown last, read back from the report's file
  FileChooser chooser_;
  int page_ = 0;
  double zoom_ = 1.0;
  enum class Fit { None, Width, Page } fit_ = Fit::Width;
  int foundPage_ = -1, foundItem_ = -1;
  bool readFault_ = false;  // a box about an unreadable page is showing
  QString lastFind_;

  QBoxLayout* bars_ = nullptr;
  PageView* view_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QSpinBox* pageBox_ = nullptr;
  QLabel* pageCount_ = nullptr;
  QComboBox* zoomBox_ = nullptr;
  QLineEdit* findEdit_ = nullptr;
};

// Makes report::ShowPreview (preview.h) open a modal PreviewWindow.
void InstallPreviewHandler();

}  // namespace report::qt
