#pragma once
// How a prepared report reaches the user, and how the engine reports its errors, without
// the engine knowing any window library.
//
// The window program installs handlers at start-up: the Qt backend's preview window
// (report::qt::InstallPreviewHandler) and the window layer's error message box. Without
// them (tests, the scenario runner, a headless run) showing a preview does nothing but
// record it, and an error is only recorded; tests assert on the records.
//
// Every call is recorded whether a handler is installed or not. All of it runs on the
// program's one user-interface thread.
#include <functional>
#include <string>
#include <vector>

#include "platform/report/prepared.h"

namespace report {

struct PreviewRecord {
  std::string templateName;
  std::string title;
  int pageCount = 0;
};

// Shows a prepared report and returns when the user closed the preview.
using PreviewHandler = std::function<void(const PreparedReport&)>;
// An empty handler restores the headless default.
void SetPreviewHandler(PreviewHandler handler);
void ShowPreview(const PreparedReport& report);
const std::vector<PreviewRecord>& PreviewLog();
void ClearPreviewLog();

// Previews held back until the work that made them is done (a file is shown in its preview
// only once it has its name). While a PreviewsHeld lives, ShowPreview keeps a copy of each
// report it is given (a copy shares the report's pages, so it costs a few bytes a page)
// instead of showing or recording it. Show() then shows them in the order they came (each
// recorded as it is shown), or hands them to the hold it lies inside when there is one;
// a hold that ends without Show() drops what it kept. Holds nest as scopes.
class PreviewsHeld {
 public:
  PreviewsHeld();
  ~PreviewsHeld();
  PreviewsHeld(const PreviewsHeld&) = delete;
  PreviewsHeld& operator=(const PreviewsHeld&) = delete;
  // Ends the hold and shows what it kept; later ShowPreview calls go on as before it.
  void Show();

 private:
  std::vector<PreparedReport> kept_;
  PreviewsHeld* outer_ = nullptr;
  bool ended_ = false;
  friend void ShowPreview(const PreparedReport& report);
};

// Shows an error message of the engine (a missing template, a template fault).
using ErrorHandler = std::function<void(const std::string& message)>;
void SetErrorHandler(ErrorHandler handler);
void ReportError(const std::string& message);
const std::vector<std::string>& ErrorLog();
void ClearErrorLog();

}  // namespace report
