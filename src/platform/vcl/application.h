#pragma once
// The application object, the guard around every command, message boxes and the splash.
//
//   int main(int argc, char** argv) {
//     vcl::App().SetArgs(argc, argv);
//     vcl::qt::InstallQtBackend(argc, argv);       // or keep the headless default
//     vcl::App().CreateForm(Period);               // first form = main form
//     vcl::App().CreateForm(ItogStag);
//     return vcl::App().Run();
//   }
//
// Everything runs on one thread. The application keeps the forms made by CreateForm until
// DestroyForms (or the end of the program) and knows every live form by name.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/types.h"

namespace dbf {
struct TakenBack;
}

namespace vcl {

class Backend;
class Form;
class HeadlessBackend;

// Runs `fn` as one command of the user (a click, a menu item, a key, a show or close event).
// A C++ exception that leaves the outermost guard becomes the standard error box (caption
// "Ошибка", the exception's message, OK button) and the command ends there; the program goes
// on. Inside a command, nested guards let exceptions pass, so the whole command ends, as in
// the classic framework. ScriptFailure (types.h) is never caught. A modal dialog's own loop starts a
// fresh command level (its buttons are commands of their own).
void Guarded(const std::function<void()>& fn);
// True while a guarded command runs.
bool InCommand();
// Runs `fn` once the command running now has ended (its handlers, boxes and posts done),
// inside the guard; at once when no command runs. A modal window's own commands do not
// end the command that showed it.
void AfterCommand(std::function<void()> fn);

namespace detail {
// Saves the guard level and starts from zero (modal loops); restores it when destroyed.
class CommandLevelReset {
 public:
  CommandLevelReset();
  ~CommandLevelReset();
  CommandLevelReset(const CommandLevelReset&) = delete;
  CommandLevelReset& operator=(const CommandLevelReset&) = delete;

 private:
  int saved_;
};
}  // namespace detail

// --- message boxes -------------------------------------------------------------------------
struct MessageBoxInfo {
  std::string text;
  std::string caption;
  int flags = MB_OK;
  bool exception = false;  // the standard error box of an exception (ShowException)
  int Buttons() const { return flags & 0xF; }
};
// The answers a box with these flags offers, in button order (IDOK, IDCANCEL ...).
std::vector<int> AnswersOf(int flags);
// "OK", "OK/Cancel", "Yes/No" ... for records and messages.
std::string ButtonsText(int flags);

// Shows a message box and returns the answer (IDOK, IDCANCEL, IDYES, IDNO ...). Closing a
// box with its title-bar button answers IDCANCEL when the box has a Cancel button, else the
// only or last button. Headless: the answer comes from the reply queue (see headless.h).
int MessageBox(std::string_view text, std::string_view caption, int flags = MB_OK);
// A box with the text, no caption and an OK button.
void ShowMessage(std::string_view text);

// --- splash window ----------------------------------------------------------------------------
// Shows a small window with a text ("Подождите!Идет обработка Лицевых счетов!") while it
// lives; the window goes when the object goes out of scope, also by an exception. Splashes
// nest: the inner text shows until the inner object ends. Headless records the texts.
// `unit` names what the work counts when it is not persons: "Страница" shows the count as
// "Страница 12 из 5 001" instead of "Обработано 12 из 5 001". A splash made while a window
// of another layer stands over the splash (SplashAside) shows over that window: it is the
// work of that window.
class Splash {
 public:
  explicit Splash(std::string text, std::string unit = {});
  ~Splash();
  Splash(const Splash&) = delete;
  Splash& operator=(const Splash&) = delete;
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};
// Texts of the splashes showing now, outermost first.
const std::vector<std::string>& ActiveSplashes();
// What the innermost splash counts ("Страница"); empty for the persons of the program's walks
// ("Обработано").
const std::string& ActiveSplashUnit();

// Long work says how far it is: a walk over many persons calls this at each one (`done`
// of `total`; `total` 0 when not known). While a splash shows, the window layer shows the
// count in it and repaints the program's windows, a few times a second however often this
// is called. Keys and clicks that come meanwhile are dropped: the work cannot be stopped
// half way, and they must not reach the window that comes after it; those still waiting
// when a splash ends are dropped then. Under a splash whose walk gave a total, a step
// without one keeps that walk's count. Called from another thread than the program's
// first, it does nothing.
void ShowProgress(std::int64_t done, std::int64_t total = 0);

// While it lives, a window of another layer shown modally over long work (the report
// preview) is not covered by the splash: the splash steps aside as it does for message
// boxes and dialogs, and comes back after.
class SplashAside {
 public:
  SplashAside();
  ~SplashAside();
  SplashAside(const SplashAside&) = delete;
  SplashAside& operator=(const SplashAside&) = delete;
};

// --- the application ----------------------------------------------------------------------------
class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // --- backend ---------------------------------------------------------------------------
  // A headless backend is installed from the start. Installing another one drops the peers
  // of every live form (they are rebuilt by the new backend when a form next shows).
  void SetBackend(std::unique_ptr<Backend> backend);
  Backend& GetBackend();
  // Installs a fresh headless backend and returns it (tests, scenario runner).
  HeadlessBackend& UseHeadless();
  // The headless backend when it is the one installed, else null.
  HeadlessBackend* Headless();

  // --- command line ------------------------------------------------------------------------
  // args[0] is the program; ParamStr(i) is "" for i outside 0..ParamCount().
  void SetArgs(std::vector<std::string> args);
  void SetArgs(int argc, char** argv);
  std::string ParamStr(int i) const;
  int ParamCount() const;

  // --- forms -------------------------------------------------------------------------------
  // Constructs T, stores it in `global`, runs its OnCreate, and keeps it until DestroyForms.
  // The first form made this way becomes the main form. An exception from the constructor
  // or OnCreate passes to the caller (a form that cannot be built is a fault of the build).
  template <class T>
  T* CreateForm(T*& global) {
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    global = raw;
    T** slot = &global;
    Adopt(std::move(owned), [slot, raw] {
      if (*slot == raw) *slot = nullptr;
    });
    return raw;
  }
  Form* MainForm() const { return mainForm_; }
  void SetMainForm(Form* f) { mainForm_ = f; }
  // Live forms (made by CreateForm, MakeForm or directly), in creation order.
  const std::vector<Form*>& Forms() const { return forms_; }
  // Case-insensitive; null when no live form has the name.
  Form* FindForm(std::string_view name) const;
  // Destroys the forms made by CreateForm, last first, and empties their global pointers;
  // forgets the main form and the terminated state (tests, the end of a run).
  void DestroyForms();

  // --- the run -----------------------------------------------------------------------------
  // Shows the main form and runs the message loop until Terminate (Qt). Headless: shows the
  // main form and returns at once; the scenario runner or the test drives from there.
  // Returns the program's exit code (0).
  int Run();
  // Ends the message loop; closing the main form does this.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Lets the backend handle pending window events (repaint during long loops).
  void ProcessMessages();

  // --- errors ------------------------------------------------------------------------------
  // The standard error box for an exception: caption "Ошибка", the message, OK.
  void ShowException(const std::exception& e);
  // The same for a command that failed, once what it wrote to the tables was put back
  // (dbf::FailCommand): the box also says that the command was not done, and whether the
  // tables are as they were before it.
  void ShowException(const std::exception& e, const dbf::TakenBack& back);

  // --- the ends of a command ------------------------------------------------------------------
  // What the program does around every command that Guarded runs (a modal window's too):
  // `begun` once the command started, `ended` once it ended, with null when it ran through
  // and, when it failed, what putting its table writes back came to (before its box). The
  // main window keeps its counts so: a command put back leaves them as they were.
  struct CommandHooks {
    std::function<void()> begun;
    std::function<void(const dbf::TakenBack* back)> ended;
  };
  void SetCommandHooks(CommandHooks hooks) { commandHooks_ = std::move(hooks); }
  const CommandHooks& GetCommandHooks() const { return commandHooks_; }

  // --- the user's guide ------------------------------------------------------------------------
  // Opens the guide at a help topic (0: its contents). F1 in any window asks for the
  // window's topic (Form::HelpTopic) unless the window takes F1 itself (a menu item or a
  // key handler); the program installs what opens the guide. Without a handler help does
  // nothing.
  using HelpHandler = std::function<void(int topic)>;
  void SetHelpHandler(HelpHandler handler) { help_ = std::move(handler); }
  void ShowHelp(int topic);

  // --- window positions ---------------------------------------------------------------------
  // The ini file in which forms that keep their placement store it (section = form name).
  void SetPlacementFile(std::filesystem::path ini) { placementFile_ = std::move(ini); }
  const std::filesystem::path& PlacementFile() const { return placementFile_; }

  // --- internal: used by Form ------------------------------------------------------------------
  void RegisterForm(Form* f);
  void UnregisterForm(Form* f);
  // caFree: destroys a form made by CreateForm once the current command has ended.
  void ReleaseForm(Form* f);
  void FlushReleased();

 private:
  void Adopt(std::unique_ptr<Form> form, std::function<void()> clearGlobal);

  struct Owned {
    std::unique_ptr<Form> form;
    std::function<void()> clearGlobal;
  };
  std::unique_ptr<Backend> backend_;
  std::vector<std::string> args_;
  std::vector<Form*> forms_;
  std::vector<Owned> owned_;
  std::vector<Form*> released_;
  Form* mainForm_ = nullptr;
  bool terminated_ = false;
  std::filesystem::path placementFile_;
  HelpHandler help_;
  CommandHooks commandHooks_;
};

// The one application object.
Application& App();

// Makes a form that the caller owns (dialogs created for one use and freed after it):
//   auto box = vcl::MakeForm<TAboutBox>(); box->ShowModal();
template <class T, class... A>
std::unique_ptr<T> MakeForm(A&&... args) {
  auto f = std::make_unique<T>(std::forward<A>(args)...);
  f->DoCreate();
  return f;
}

}  // namespace vcl
