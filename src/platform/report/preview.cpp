#include "platform/report/preview.h"

namespace report {

namespace {

struct Hooks {
  PreviewHandler preview;
  ErrorHandler error;
  std::vector<PreviewRecord> previews;
  std::vector<std::string> errors;
};

Hooks& State() {
  static Hooks h;
  return h;
}

}  // namespace

void SetPreviewHandler(PreviewHandler handler) { State().preview = std::move(handler); }

namespace {

PreviewsHeld*& InnermostHold() {
  static PreviewsHeld* hold = nullptr;
  return hold;
}

}  // namespace

PreviewsHeld::PreviewsHeld() : outer_(InnermostHold()) { InnermostHold() = this; }

PreviewsHeld::~PreviewsHeld() {
  if (!ended_) InnermostHold() = outer_;
}

void PreviewsHeld::Show() {
  if (ended_) return;
  ended_ = true;
  InnermostHold() = outer_;
  std::vector<PreparedReport> kept;
  kept.swap(kept_);
  for (PreparedReport& r : kept) {
    if (outer_)
      outer_->kept_.push_back(std::move(r));
    else
      ShowPreview(r);
  }
}

void ShowPreview(const PreparedReport& report) {
  if (PreviewsHeld* hold = InnermostHold()) {
    hold->kept_.push_back(report);
    return;
  }
  State().previews.push_back(PreviewRecord{report.templateName, report.title, report.PageCount()});
  // A copy of the handler: the handler may install another one while it runs.
  PreviewHandler h = State().preview;
  if (h) h(report);
}

const std::vector<PreviewRecord>& PreviewLog() { return State().previews; }
void ClearPreviewLog() { State().previews.clear(); }

void SetErrorHandler(ErrorHandler handler) { State().error = std::move(handler); }

void ReportError(const std::string& message) {
  State().errors.push_back(message);
  ErrorHandler h = State().error;
  if (h) h(message);
}

const std::vector<std::string>& ErrorLog() { return State().errors; }
void ClearErrorLog() { State().errors.clear(); }

}  // namespace report
