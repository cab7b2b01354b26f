#pragma once
// The interface between the window layer and what draws it (or pretends to). The program
// never calls a backend directly; forms, boxes and splashes do. Two implementations exist:
// the headless one (headless.h: queued answers, records) and the Qt one (qt/qt_backend.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/process.h"
#include "platform/vcl/application.h"

namespace vcl {

class Component;
class Form;
class CommonDialog;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::string Name() const = 0;

  // A form became visible (Show or the start of ShowModal) / was hidden.
  virtual void ShowForm(Form& form) = 0;
  virtual void HideForm(Form& form) = 0;
  // A component was added to a form after the form got its peers.
  virtual void ComponentAdded(Component& c) {}
  // The form is being destroyed; its peers go with it.
  virtual void FormDestroyed(Form& form) {}

  // One turn of a modal showing. Returns when the form's modal result is set (Qt: the user
  // closed it) or, headless, after one queued answer was applied, whether or not that set a
  // result. Throws ScriptFailure when headless has no answer for the form.
  virtual void RunModal(Form& form) = 0;
  // The modal result of a modal form was set: leave RunModal.
  virtual void EndModal(Form& form) {}

  virtual int ShowMessageBox(const MessageBoxInfo& box) = 0;
  // Open/save/folder dialogs; true when the user chose (the dialog's fields hold the choice).
  virtual bool ExecuteDialog(CommonDialog& dialog) = 0;

  // A splash came or went; `stack` holds the texts showing now, outermost first (the last
  // one is shown; empty: no splash).
  virtual void SplashChanged(const std::vector<std::string>& stack) = 0;
  // Long work is at `done` of `total` (0: not known); called a few times a second at most
  // (ShowProgress). A backend with windows shows the count and repaints them.
  virtual void SplashProgress(std::int64_t done, std::int64_t total) {}
  // A window of another layer comes over the splash (true) or has gone (false).
  virtual void StepAside(bool aside) {}

  // Hands a file or an address to the desktop's handler (xdg-open); throws as os::ShellOpen.
  // A backend with a message loop watches the handler and runs `failed` (inside the guard)
  // when it ends with an error; this one cannot wait for it and only starts it.
  virtual void ShellOpen(const std::string& target, std::function<void()> failed) {
    (void)failed;
    os::ShellOpen(target);
  }

  // A short sound: a key did nothing (a typed text no list row answers to).
  virtual void Beep() {}

  virtual void ProcessMessages() {}
  // The message loop; returns when Quit is called.
  virtual void Run() = 0;
  virtual void Quit() {}
};

}  // namespace vcl
