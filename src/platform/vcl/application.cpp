#include "platform/vcl/application.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <new>
#include <thread>

#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/messages.h"
#include "platform/text/strings.h"
#include "platform/vcl/backend.h"
#include "platform/vcl/form.h"
#include "platform/vcl/headless.h"

namespace vcl {

namespace {
int g_level = 0;
int g_modalDepth = 0;  // modal loops running (each starts a command level of its own)
std::vector<std::string> g_splashes;
std::vector<std::string> g_splashUnits;  // what each splash counts (ActiveSplashUnit)
// The splashes shown so far (a new one shows its count at once) and when a count was last
// handed to the backend.
std::uint64_t g_splashesShown = 0, g_progressSplash = 0;
std::int64_t g_progressAt = 0;
constexpr std::int64_t kProgressEveryMs = 100;
// The count last shown under the splash: a step without a total (a writer's person) under
// a splash whose walk gave one keeps showing that walk's count.
std::uint64_t g_countSplash = 0;
std::int64_t g_countDone = 0, g_countTotal = 0;
// Such a step has shown that count once already: the next ones (a writer's persons after a
// walk that reached its total) come a few times a second, not at every person.
bool g_countRepeated = false;
// Windows are drawn by the thread that started the program: other threads' steps show
// nothing.
const std::thread::id g_windowThread = std::this_thread::get_id();
struct Pending {
  int depth;
  std::function<void()> fn;
};
std::vector<Pending> g_after;

// The AfterCommand functions of the command that just ended at this modal depth.
void RunAfterCommand() {
  for (;;) {
    auto it = std::find_if(g_after.begin(), g_after.end(), [](const Pending& p) { return p.depth == g_modalDepth; });
    if (it == g_after.end()) return;
    std::function<void()> fn = std::move(it->fn);
    g_after.erase(it);
    Guarded(fn);
  }
}
}  // namespace

void Guarded(const std::function<void()>& fn) {
  if (g_level > 0) {
    fn();
    return;
  }
  ++g_level;
  struct Leave {
    ~Leave() { --g_level; }
  } leave;
  // A command that ends before writing into the folder it made leaves no empty folder.
  os::OutputFolderScope folders;
  // Every command sees what other programs wrote to the tables, and leaves its own writes
  // on disk when it ends. A command that fails, whatever the fault, leaves the tables as it
  // found them: what it wrote is put back before the box says so.
  bool begun = false;
  bool failed = false;
  const Application::CommandHooks& hooks = App().GetCommandHooks();
  auto ended = [&hooks](const dbf::TakenBack* back) {
    if (!hooks.ended) return;
    try {
      hooks.ended(back);
    } catch (...) {
      // The counts of a window: the command's own end is what the user is told.
    }
  };
  auto fail = [&](const std::exception& e) {
    failed = true;
    if (!begun) {
      App().ShowException(e);
      return;
    }
    const dbf::TakenBack back = dbf::FailCommand();
    ended(&back);
    App().ShowException(e, back);
  };
  try {
    dbf::BeginCommand();
    begun = true;
    if (hooks.begun) hooks.begun();
    fn();
  } catch (const ScriptFailure&) {
    try {
      if (begun) dbf::EndCommand();
    } catch (...) {
    }
    if (begun) ended(nullptr);
    throw;
  } catch (const std::exception& e) {
    fail(e);
  } catch (...) {
    fail(std::runtime_error("Неизвестная ошибка"));
  }
  if (begun && !failed) {
    try {
      dbf::EndCommand();
    } catch (const std::exception& e) {
      App().ShowException(e);
    }
    ended(nullptr);
  }
  if (g_level == 1) App().FlushReleased();
  if (g_level == 1 && !g_after.empty()) {
    --g_level;
    RunAfterCommand();
    ++g_level;
  }
}

bool InCommand() { return g_level > 0; }

void AfterCommand(std::function<void()> fn) {
  if (g_level == 0) {
    Guarded(fn);
    return;
  }
  g_after.push_back({g_modalDepth, std::move(fn)});
}

namespace detail {
CommandLevelReset::CommandLevelReset() : saved_(g_level) {
  g_level = 0;
  ++g_modalDepth;
}
CommandLevelReset::~CommandLevelReset() {
  g_level = saved_;
  --g_modalDepth;
}
}  // namespace detail

// --- message boxes ----------------------------------------------------------------------------

std::vector<int> AnswersOf(int flags) {
  switch (flags & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

std::string ButtonsText(int flags) {
  std::string out;
  for (int id : AnswersOf(flags)) out += (out.empty() ? "" : "/") + std::string(AnswerName(id));
  return out;
}

int MessageBox(std::string_view text, std::string_view caption, int flags) {
  MessageBoxInfo info{std::string(text), std::string(caption), flags};
  dbf::LetWalkLocksGo();
  return App().GetBackend().ShowMessageBox(info);
}

void ShowMessage(std::string_view text) { MessageBox(text, "", MB_OK); }

// --- splash -------------------------------------------------------------------------------------

Splash::Splash(std::string text, std::string unit) : text_(std::move(text)) {
  ++g_splashesShown;
  g_splashes.push_back(text_);
  g_splashUnits.push_back(std::move(unit));
  App().GetBackend().SplashChanged(g_splashes);
}

Splash::~Splash() {
  if (!g_splashes.empty()) g_splashes.pop_back();
  if (!g_splashUnits.empty()) g_splashUnits.pop_back();
  App().GetBackend().SplashChanged(g_splashes);
}

const std::vector<std::string>& ActiveSplashes() { return g_splashes; }

const std::string& ActiveSplashUnit() {
  static const std::string none;
  return g_splashUnits.empty() ? none : g_splashUnits.back();
}

void ShowProgress(std::int64_t done, std::int64_t total) {
  if (std::this_thread::get_id() != g_windowThread) return;
  bool repeated = false;
  if (total > 0) {
    g_countSplash = g_splashesShown;
    g_countDone = done;
    g_countTotal = total;
    g_countRepeated = false;
  } else if (g_countSplash == g_splashesShown && g_countTotal > 0) {
    done = g_countDone;
    total = g_countTotal;
    repeated = g_countRepeated;
    g_countRepeated = true;
  }
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  const bool last = total > 0 && done >= total && !repeated;
  if (g_progressSplash == g_splashesShown && now - g_progressAt < kProgressEveryMs && !last) return;
  g_progressSplash = g_splashesShown;
  g_progressAt = now;
  App().GetBackend().SplashProgress(done, total);
}

SplashAside::SplashAside() { App().GetBackend().StepAside(true); }

SplashAside::~SplashAside() { App().GetBackend().StepAside(false); }

// --- Application --------------------------------------------------------------------------------

Application::Application() : backend_(std::make_unique<HeadlessBackend>()) {}

Application::~Application() { DestroyForms(); }

Application& App() {
  static Application app;
  return app;
}

void Application::SetBackend(std::unique_ptr<Backend> backend) {
  if (backend_) {
    for (Form* f : forms_) backend_->FormDestroyed(*f);
  }
  backend_ = std::move(backend);
  if (!backend_) backend_ = std::make_unique<HeadlessBackend>();
}

Backend& Application::GetBackend() { return *backend_; }

void Application::ShowHelp(int topic) {
  if (help_) Guarded([&] { help_(topic); });
}

HeadlessBackend& Application::UseHeadless() {
  auto h = std::make_unique<HeadlessBackend>();
  HeadlessBackend* raw = h.get();
  SetBackend(std::move(h));
  return *raw;
}

HeadlessBackend* Application::Headless() { return dynamic_cast<HeadlessBackend*>(backend_.get()); }

void Application::SetArgs(std::vector<std::string> args) { args_ = std::move(args); }

void Application::SetArgs(int argc, char** argv) {
  args_.clear();
  for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i] ? argv[i] : "");
}

std::string Application::ParamStr(int i) const {
  if (i < 0 || i >= static_cast<int>(args_.size())) return "";
  return args_[i];
}

int Application::ParamCount() const {
  return args_.empty() ? 0 : static_cast<int>(args_.size()) - 1;
}

Form* Application::FindForm(std::string_view name) const {
  for (Form* f : forms_) {
    if (tx::EqualsNoCase(f->Name(), name)) return f;
  }
  return nullptr;
}

void Application::Adopt(std::unique_ptr<Form> form, std::function<void()> clearGlobal) {
  Form* f = form.get();
  owned_.push_back({std::move(form), std::move(clearGlobal)});
  if (!mainForm_) mainForm_ = f;
  f->DoCreate();
}

void Application::DestroyForms() {
  released_.clear();
  while (!owned_.empty()) {
    Owned o = std::move(owned_.back());
    owned_.pop_back();
    if (o.clearGlobal) o.clearGlobal();
    if (mainForm_ == o.form.get()) mainForm_ = nullptr;
    o.form.reset();
  }
  mainForm_ = nullptr;
  terminated_ = false;
}

void Application::ReleaseForm(Form* f) {
  bool owned = std::any_of(owned_.begin(), owned_.end(),
                           [f](const Owned& o) { return o.form.get() == f; });
  if (owned && std::find(released_.begin(), released_.end(), f) == released_.end()) {
    released_.push_back(f);
  }
}

void Application::FlushReleased() {
  auto list = std::move(released_);
  released_.clear();
  for (Form* f : list) {
    auto it = std::find_if(owned_.begin(), owned_.end(),
                           [f](const Owned& o) { return o.form.get() == f; });
    if (it == owned_.end() || f->Modal()) continue;
    Owned o = std::move(*it);
    owned_.erase(it);
    if (o.clearGlobal) o.clearGlobal();
    if (mainForm_ == f) mainForm_ = nullptr;
    o.form.reset();
  }
}

void Application::RegisterForm(Form* f) { forms_.push_back(f); }

void Application::UnregisterForm(Form* f) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
  released_.erase(std::remove(released_.begin(), released_.end(), f), released_.end());
  if (mainForm_ == f) mainForm_ = nullptr;
}

int Application::Run() {
  terminated_ = false;
  if (mainForm_) Guarded([this] { mainForm_->Show(); });
  if (terminated_ || !mainForm_) return 0;
  backend_->Run();
  return 0;
}

void Application::Terminate() {
  terminated_ = true;
  backend_->Quit();
}

void Application::ProcessMessages() { backend_->ProcessMessages(); }

namespace {

// The box's text for an exception. The faults of the standard library speak English: the
// box says them in Russian.
std::string ExceptionText(const std::exception& e) {
  std::string text = e.what();
  if (dynamic_cast<const std::bad_alloc*>(&e)) {
    text = "Недостаточно памяти для этого действия. Закройте другие программы и повторите.";
  } else if (const auto* fe = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
    text = "Ошибка работы с файлом";
    for (const auto* p : {&fe->path1(), &fe->path2()})
      if (!p->empty()) text += " " + p->string();
    text += ": " + tx::SystemReason(fe->code()) + ".";
  }
  if (text.empty()) text = "Неизвестная ошибка";
  return text;
}

}  // namespace

void Application::ShowException(const std::exception& e) {
  MessageBoxInfo info{ExceptionText(e), "Ошибка", MB_OK | MB_ICONERROR, true};
  dbf::LetWalkLocksGo();
  GetBackend().ShowMessageBox(info);
}

void Application::ShowException(const std::exception& e, const dbf::TakenBack& back) {
  std::string text = ExceptionText(e);
  if (back.wrote) {
    text += back.whole ? "\n\nДействие не выполнено, данные не изменены."
                       : "\n\nДействие не выполнено. " + back.fault;
  }
  MessageBoxInfo info{text, "Ошибка", MB_OK | MB_ICONERROR, true};
  dbf::LetWalkLocksGo();
  GetBackend().ShowMessageBox(info);
}

}  // namespace vcl
