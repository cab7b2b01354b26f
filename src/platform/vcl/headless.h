#pragma once
// The headless backend: no windows; the answers of message boxes and modal dialogs come
// from queues that a test or a scenario fills, and every box and splash is recorded.
//
//   auto& h = vcl::App().UseHeadless();
//   h.QueueReply(vcl::IDYES);                              // next question box: Yes
//   h.QueueDialog("FormSpkMonth", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"}}));
//   Spisok_ls->N120->UserClick();
//   EXPECT_EQ(h.Boxes().back().text, "Неверный путь к файлу сброса!!");
//
// Message boxes: a box with a single OK button needs no reply (it takes a queued OK when
// one is first in the queue, else answers OK by itself); any other box takes the first
// queued reply, which must be one of its buttons. No reply, or one that does not fit,
// throws ScriptFailure naming the box's caption and text.
//
// Modal dialogs: ShowModal runs OnShow and OnActivate, then takes the first answer queued
// for that form name: it sets the listed controls as a user would (OnEnter, the change,
// OnChange, OnExit), then
//   Ok     presses the form's default button, else its first button with modal result OK,
//          else sets the modal result OK;
//   Cancel presses the cancel button, else the first button with modal result Cancel, else
//          closes the form as its title-bar button would (modal result Cancel);
//   Click  presses the named button (or clicks the named control; for a button edit, its
//          button);
//   None   only sets the controls (a following answer ends the dialog).
// A default or cancel button (or one with that modal result) that is hidden or disabled is
// not passed over: Ok or Cancel then throws ScriptFailure.
// When the form is still open afterwards (a handler refused), the next answer for the form
// is taken; with none left, ScriptFailure says so. Dialogs without any queued answer throw
// ScriptFailure with the form's name. Open/save/folder dialogs answer the same way by their
// component name (Ok with "FileName = ..." sets the choice).
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/backend.h"

namespace vcl {

struct DialogAnswer {
  enum class Kind { Ok, Cancel, Click, None };
  Kind kind = Kind::Ok;
  std::string button;  // Click: the control to click
  // "Control.Property" (or "Property" for the form itself) and the value, in order.
  std::vector<std::pair<std::string, std::string>> sets;

  static DialogAnswer Ok(std::vector<std::pair<std::string, std::string>> sets = {});
  static DialogAnswer Cancel(std::vector<std::pair<std::string, std::string>> sets = {});
  static DialogAnswer Click(std::string button,
                            std::vector<std::pair<std::string, std::string>> sets = {});
  // "ok", "cancel", "click Button1" followed by the sets, for messages.
  std::string Describe() const;
};

struct BoxRecord {
  std::string caption;
  std::string text;
  int flags = MB_OK;
  int answer = IDOK;
  bool exception = false;  // the standard error box of an exception
  // An error box: the box of an exception, or any box under the caption "Ошибка". A scenario
  // fails on one that no line of it expects.
  bool IsError() const { return exception || caption == "Ошибка"; }
};

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend() = default;
  std::string Name() const override { return "headless"; }

  // --- queues --------------------------------------------------------------------------------
  void QueueReply(int answer);
  void QueueDialog(const std::string& formName, DialogAnswer answer);
  // Answers not used yet, described one per entry ("reply Yes", "dialog FormX ok ...").
  std::vector<std::string> PendingAnswers() const;
  void ClearQueues();

  // --- records -------------------------------------------------------------------------------
  // The boxes shown so far; reading them marks them looked at.
  const std::vector<BoxRecord>& Boxes() const {
    boxesLookedAt_ = true;
    return boxes_;
  }
  void ClearBoxes() { boxes_.clear(); }
  // True once the boxes were read: a test that never reads them expects no error box.
  bool BoxesLookedAt() const { return boxesLookedAt_; }
  // Every splash text shown, in order.
  const std::vector<std::string>& SplashTexts() const { return splashes_; }
  // The counts of long work the splashes were given (ShowProgress), in order: the splash
  // showing then, and done of total.
  struct ProgressRecord {
    std::string splash;
    std::int64_t done = 0, total = 0;
  };
  const std::vector<ProgressRecord>& Progress() const { return progress_; }
  // What was handed to the desktop to open (files, addresses), in order; nothing is started.
  const std::vector<std::string>& ShellOpened() const { return shellOpened_; }
  // From now on every shell open fails as xdg-open does without a browser: the target is
  // recorded and its `failed` runs at once.
  void SetShellOpenFails(bool on) { shellOpenFails_ = on; }
  // Names of the forms shown modally, in order.
  const std::vector<std::string>& ModalForms() const { return modalForms_; }
  // Called for every box right after its answer is decided (the scenario runner prints).
  std::function<void(const BoxRecord&)> OnBox;

  // Every text a user sees is Russian. A check of every box any headless backend of the
  // process shows whose text or caption holds English words (tx::LatinWords), called with
  // those words; none by default. The test support installs one that fails the test that
  // showed the box; the scenario runner fails its run on such a box as well.
  using LanguageCheck = std::function<void(const BoxRecord&, const std::vector<std::string>& words)>;
  static void SetLanguageCheck(LanguageCheck check);

  // --- Backend ---------------------------------------------------------------------------------
  void ShowForm(Form& form) override;
  void HideForm(Form& form) override {}
  void RunModal(Form& form) override;
  int ShowMessageBox(const MessageBoxInfo& box) override;
  bool ExecuteDialog(CommonDialog& dialog) override;
  void SplashChanged(const std::vector<std::string>& stack) override;
  void SplashProgress(std::int64_t done, std::int64_t total) override {
    progress_.push_back({ActiveSplashes().empty() ? std::string() : ActiveSplashes().back(), done, total});
  }
  void ShellOpen(const std::string& target, std::function<void()> failed) override {
    shellOpened_.push_back(target);
    if (shellOpenFails_ && failed) Guarded(failed);
  }
  void Run() override {}

 private:
  void Apply(Form& form, const DialogAnswer& answer);
  std::deque<int> replies_;
  std::map<std::string, std::deque<DialogAnswer>> dialogs_;  // key: upper-case form name
  std::map<std::string, std::string> lastAnswer_;            // for the refusal message
  std::vector<BoxRecord> boxes_;
  mutable bool boxesLookedAt_ = false;
  std::vector<std::string> splashes_;
  std::vector<ProgressRecord> progress_;
  std::vector<std::string> modalForms_;
  std::vector<std::string> shellOpened_;
  bool shellOpenFails_ = false;
  std::size_t splashDepth_ = 0;
};

}  // namespace vcl
